// krvctl in-process on the virtual clock, its port a real pseudo-terminal with the simulated adapter and
// transmitter behind it: each command, each exit code with what reached the line, the pauses the
// transmitter needs, batch over several transmitters, and the service log after every write.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <limits>
#include <memory>
#include <numeric>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/krvctl.h"
#include "cli/stop_signals.h"
#include "line.h"
#include "pty.h"
#include "serial/serial_backend.h"
#include "platform/workstation.h"
#include "storage/files.h"
#include "storage/history.h"
#include "storage/recording.h"
#include "storage/ini_settings_file.h"
#include "storage/service_log.h"
#include "storage/transmitter_settings_file.h"
#include "support/blocks.h"
#include "support/log_entries.h"
#include "support/special_files.h"
#include "support/temp_folder.h"
#include "support/virtual_clock.h"

namespace krv::test {
namespace {

using Bytes = std::vector<uint8_t>;
namespace code = exit_code;

// Three bytes for each command letter: 00, 21 and the letter, so Frame('f') is {0x00, 0x21, 'f'}.
// The expected wire bytes below are built from these frames, and DataBytesSent looks for the
// write's start by searching for Frame('f').
Bytes Frame(char letter) { return {0x00, 0x21, static_cast<uint8_t>(letter)}; }
// Joins the parts in the order given, so an expected exchange can be written phase by phase:
// Cat({Handshake(), LinkAndRead()}) is 2 + 9 = 11 bytes.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// The two bytes sent to the adapter. The "no adapter" case expects only '?' on the wire and the
// "wrong adapter answer" case expects both, so '#' goes out only once '?' has been answered.
Bytes Handshake() { return {'?', '#'}; }
// Every command that reads the transmitter sends these 9 bytes after the handshake: the C, m and T
// frames.
Bytes LinkAndRead() { return Cat({Frame('C'), Frame('m'), Frame('T')}); }
// The block goes out as its raw bytes between the "f" frame and the read-back's m and T frames.
// For a 64-byte block that is 3 + 3 + 64 + 3 + 3 = 76 bytes.
Bytes WriteAndVerify(const SettingsBlock& b) {
  return Cat({Frame('m'), Frame('f'), Bytes(b.bytes.begin(), b.bytes.end()), Frame('m'), Frame('T')});
}
// n copies of one pause in milliseconds. Repeat(20, 3) is {20, 20, 20}, the three 20 ms pauses
// that a frame's three bytes take in the expected clock.pauses.
std::vector<int> Repeat(int pause, int n) { return std::vector<int>(static_cast<std::size_t>(n), pause); }
// Joins the pause lists in order, so an expected clock.pauses reads as the sequence of phases that
// krvctl goes through.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// What the settings file asks for: the simulator's block with other range values and tag.
SettingsBlock Prepared() {
  // Starting from the simulator's own block keeps the differences to the lower range, upper range
  // and tag only. The write test's differences listing names exactly these three.
  SettingsBlock b = sim::Options::DefaultBlock();
  b.SetRangeLow(-80);
  b.SetRangeHigh(10);
  const char tag[] = "LINIA-2";
  // sizeof counts the literal's terminating null, so subtracting one passes the 7 visible
  // characters of "LINIA-2".
  b.SetTagBytes(reinterpret_cast<const uint8_t*>(tag), sizeof tag - 1);
  return b;
}

// Enter presses on the production line: before press i, `attach(i)` puts the next transmitter on.
class Presses final : public std::streambuf {
 public:
  // A streambuf that hands krvctl one line at a time. attach may be empty, which gives plain
  // answers with no transmitter swapped in.
  Presses(std::vector<std::string> lines, std::function<void(std::size_t)> attach)
      : lines_(std::move(lines)), attach_(std::move(attach)) {}

 protected:
  // The istream calls this whenever its get area runs dry. Each refill runs attach with the index
  // of the line about to be given, so the next transmitter goes on exactly when krvctl waits for a
  // press and not earlier. With lines {"", "q"}: the first refill runs attach(0) and gives "\n",
  // the second runs attach(1) and gives "q\n", and the third gives eof.
  int_type underflow() override {
    // A character that is still unread is returned without being consumed, because underflow must
    // not advance the get pointer.
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (next_ >= lines_.size()) return traits_type::eof();
    if (attach_) attach_(next_);
    // The newline lets getline see a whole answer. current_ is a member because setg points into
    // its storage, which must outlive this call until the next refill.
    current_ = lines_[next_++] + "\n";
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::vector<std::string> lines_;
  std::function<void(std::size_t)> attach_;
  // The index of the next line to give, which is also the index passed to attach; once it reaches
  // lines_.size() every later read is eof.
  std::size_t next_ = 0;
  std::string current_;
};

// Runs krvctl in this process with a CliWorld built from the fixture's members: input, the out and
// err string streams, the terminal flag, the virtual clock, a real serial backend, listPorts and
// K-config.ini. The simulator has no life of its own here: it moves only when krvctl pauses and
// the clock's onSleep pumps it.
class Krvctl : public ::testing::Test {
 protected:
  // Replaces any earlier simulator, points the clock's sleeps at the new one, and stores its
  // pseudo-terminal as the remembered port, so commands without --port reach it. Sim()
  // dereferences sim_, so this must come first.
  sim::SimServer& StartSim(sim::Options options = {}) {
    sim_ = std::make_unique<sim::SimServer>(std::move(options));
    // Every virtual pause lets the simulated adapter and transmitter take what was sent and
    // answer; without this hook no reply would ever arrive.
    clock.onSleep = [this] { sim_->Pump(); };
    settings.WritePort(sim_->SlavePath());
    return *sim_;
  }
  sim::SimServer& Sim() { return *sim_; }
  // Runs `act` once, after the pump, at the first pause where `when` holds.
  void AtMoment(std::function<bool()> when, std::function<void()> act) {
    // Replaces onSleep, StartSim's hook included, so it must be called after StartSim. Pumping
    // before asking `when` lets the condition see the bytes up to this pause. The mutable `done`
    // makes act run once even while `when` keeps holding.
    clock.onSleep = [this, when = std::move(when), act = std::move(act), done = false]() mutable {
      sim_->Pump();
      if (!done && when()) {
        done = true;
        act();
      }
    };
  }
  // The bytes of the block that went out after the write's "f" frame.
  std::size_t DataBytesSent() const {
    // Counts from the first "f" frame to the end of the wire, less the frame's own 3 bytes. With
    // 27 bytes after 00 21 66, end - at is 30 and the result is 27. Once the block is out this
    // count also takes in the read-back's m and T frames, 64 + 6 = 70.
    const Bytes wire = Wire(), f = Frame('f');
    const auto at = std::search(wire.begin(), wire.end(), f.begin(), f.end());
    // With no "f" frame on the wire the count is 0, which is what the stop tests expect when a
    // stop came before the write.
    return at == wire.end() ? 0 : static_cast<std::size_t>(wire.end() - at) - 3;
  }

  // Uses the fixture's own K-config.ini; the overload below takes another ini file for the
  // special-file test.
  int Run(const std::vector<std::string>& args, std::istream& in) { return Run(args, in, settings); }
  int Run(const std::vector<std::string>& args, std::istream& in, SettingsFile& iniFile) {
    // Both streams are emptied first, so each call's assertions see only that run's output.
    out.str("");
    err.str("");
    // The backend factory makes the real system serial backend, so krvctl opens the simulator's
    // pseudo-terminal as it would open any port. listPorts stays an empty function unless a test
    // sets it.
    CliWorld world{in, out, err, terminal, clock, [] { return MakeSystemSerialBackend(); }, listPorts, iniFile};
    // Asked each time krvctl checks for an interruption; an empty interruptWhen means it is never
    // interrupted.
    world.interrupted = [this] { return interruptWhen && interruptWhen(); };
    // A fixed time keeps log lines and printed times the same on every run. The tests build their
    // expected text with Iso8601Local of this same value.
    world.now = [] { return std::time_t{1797322987}; };
    // Used only by the station command; KrvctlStation::SetUp sets it, and it stays empty
    // elsewhere.
    world.slotClock = slotClock;
    return RunKrvctl(args, world);
  }
  // Each "\n" in input ends one answer to a prompt, as "y\n" does for the write confirmation.
  int Run(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    return Run(args, in);
  }

  // Writes the block under name in the temp folder, replacing any file written earlier under the
  // same name. A failed write marks the test failed but still returns the path.
  std::string SettingsFileWith(const SettingsBlock& block, const std::string& name = "set.krv") {
    const std::string path = folder.File(name);
    std::string error;
    EXPECT_TRUE(WriteTransmitterSettingsFile(path, block, error)) << error;
    return path;
  }
  // Everything the tool sent to the simulator since it started or since ClearLog. With no
  // simulator it is empty, so tests that never start one can still compare it with Bytes{}.
  Bytes Wire() const { return sim_ ? sim_->BytesFromTool() : Bytes{}; }
  // The fingerprints of the service log's lines, in order: what each write prints as its anchor.
  std::vector<std::string> Fingerprints() const {
    std::vector<std::string> prints;
    ServiceLogContent content;
    // The parse is asserted as well, so a log that stops parsing shows up here and not as a
    // shorter list.
    EXPECT_TRUE(ParseServiceLog(TempFolder::Read(ServiceLogPath(settings)), content));
    for (const LoggedWrite& w : content.writes) prints.push_back(w.fingerprint);
    return prints;
  }
  // The service log's lines after the header, each cut after its first seven fields (the write's own;
  // who, where and the chain follow) and ending in its "\r".
  std::vector<std::string> LogLines() const {
    // The log path is derived from K-config.ini's location, so the lines read here are those of
    // whichever run used the fixture's settings.
    std::vector<std::string> lines;
    const std::string text = TempFolder::Read(ServiceLogPath(settings));
    // No log at all when nothing was written; an empty one would not verify.
    if (!text.empty()) {
      EXPECT_EQ(VerifyServiceLog(text).fault, ChainFault::None);
    }
    std::istringstream log(text);
    std::string line;
    // The first line is the header and is dropped.
    std::getline(log, line);
    while (std::getline(log, line)) {
      std::size_t comma = 0;
      // Stops at the seventh comma. For "t,s,d,m,b,w,r,x,..." the cut keeps "t,s,d,m,b,w,r" and
      // puts the "\r" back. A line with fewer than seven commas is kept whole, and it still ends
      // in the "\r" that getline leaves before the '\n'.
      for (int i = 0; i < 7 && comma != std::string::npos; ++i) comma = line.find(',', comma + 1);
      lines.push_back(comma == std::string::npos ? line : line.substr(0, comma) + "\r");
    }
    return lines;
  }
  // How often a letter went out.
  long Sent(uint8_t letter) const {
    // Counts the byte value anywhere on the wire, the block's data included, and not only as the
    // letter of a frame.
    const Bytes wire = Wire();
    return std::count(wire.begin(), wire.end(), letter);
  }
  // The total of all virtual pauses taken on this clock since it was last replaced.
  int VirtualMs() const { return std::accumulate(clock.pauses.begin(), clock.pauses.end(), 0); }

  TempFolder folder;
  // K-config.ini in the temp folder. ServiceLogPath derives the log's place from it, so every
  // test's log is its own.
  IniSettingsFile settings{folder.File("K-config.ini")};
  VirtualClock clock;
  std::ostringstream out, err;
  // False unless a test sets it, which keeps the progress bar off the error stream, as the first
  // read test checks.
  bool terminal = false;
  std::function<bool(std::vector<std::string>&)> listPorts;
  std::function<bool()> interruptWhen;
  // Maps a station slot's port to the clock that slot runs on.
  std::function<std::unique_ptr<Clock>(const std::string&)> slotClock;  // station: each slot's

 private:
  std::unique_ptr<sim::SimServer> sim_;
};

// A plain read: the exact English panel on stdout, nothing on stderr, the exact bytes sent, and
// the exact pauses, which prove that the reply is taken as soon as it stops growing and not after
// a fixed wait.
TEST_F(Krvctl, ReadShowsTheDevicePanelInEnglishTakingTheReplyAsSoonAsItIsThere) {
  StartSim();
  ASSERT_EQ(Run({"read"}), code::kOk) << err.str();
  EXPECT_EQ(out.str(),
            "Device Name: KRV-61 (13024)\nSerial Number: 61001\nOutput Quantity: Dew Point [°C]\n"
            "Lower Range Value: -60 [°Cdp]\nUpper Range Value: 20 [°Cdp]\nOutput Signal: 4 .. 20 [mA]\n"
            "Failure Indication: 23 [mA]\nTag: KRV-TEST\nFilter Constant for C: 16 [s]\n"
            "Filter Constant for R: 16 [s]\nFilter Range for C: 500\nFilter Range for R: 500\n"
            "Mode after Reset: Normal\nTemperature compens.: On\n");
  EXPECT_EQ(err.str(), "") << "no progress bar where the error stream is no terminal";
  EXPECT_EQ(Wire(), Cat({Handshake(), LinkAndRead()}));
  // The handshake (settle, two answer waits), the port opened again, "C", the 1 s before the stop frame,
  // "m", "T", then one look at the queue: the reply is taken once its count has stopped growing.
  EXPECT_EQ(clock.pauses, Join({{500, 50, 50, 500}, Repeat(20, 3), {1000}, Repeat(20, 6), {20}}));
  // The read leaves the transmitter out of monitoring.
  EXPECT_FALSE(Sim().Dev().Monitoring());
}

TEST_F(Krvctl, ReadAsJsonAndWithAProgressBarOnATerminal) {
  StartSim();
  // Setting terminal makes krvctl draw the progress bar on err, which the last two checks look
  // for.
  terminal = true;
  ASSERT_EQ(Run({"read", "--json"}), code::kOk) << err.str();
  // Numbers are JSON numbers, the lists of numbers included; texts are strings.
  for (const char* part : {"\"deviceType\": 13024,", "\"model\": \"KRV-61\"", "\"serialNumber\": 61001,",
                           "\"lowerRange\": -60,", "\"pressure\": 1013.25,", "\"outputSignal\": \"4 .. 20\"",
                           "\"failureIndication\": 23,", "\"tag\": \"KRV-TEST\"", "\"timeConstantC\": 16,",
                           "\"filterRangeC\": 500,", "\"block\": \"01020000000070C2"}) {
    // Each part is searched on its own, so the order of the JSON keys is not pinned down.
    EXPECT_NE(out.str().find(part), std::string::npos) << part << " in " << out.str();
  }
  // The bar redraws itself with carriage returns and ends with one that clears its line.
  EXPECT_NE(err.str().find("\rReading data ... ["), std::string::npos) << err.str();
  EXPECT_EQ(err.str().back(), '\r') << "the bar's line is cleared at the end";
}

TEST_F(Krvctl, ReadAsJsonGivesNullForANumberTheBlockHoldsNoneOf) {
  SettingsBlock block = StartSim().Dev().Block();
  // A lower range that is no number comes out as JSON null, not as "nan".
  block.SetRangeLow(std::numeric_limits<float>::quiet_NaN());
  block.SetTimeConstR(9);  // no entry of the list
  // With this bit off the failure indication reads 3.5 instead of the default 23.
  block.SetConfigBit(bits::FailureHigh, false);
  // The float closest to 0.1 must be printed as 0.1, not with the float's trailing digits.
  block.SetRangeHigh(0.1f);
  Sim().Dev().MutableOptions().block = block;
  ASSERT_EQ(Run({"read", "--json"}), code::kOk) << err.str();
  for (const char* part : {"\"lowerRange\": null,", "\"timeConstantR\": null,", "\"failureIndication\": 3.5,",
                           "\"upperRange\": 0.1,"}) {
    EXPECT_NE(out.str().find(part), std::string::npos) << part << " in " << out.str();
  }
}

TEST_F(Krvctl, ReadSaysWhenTheUnitWasChangedSinceItsLastLoggedWrite) {
  StartSim();
  // This write leaves a logged write whose block the later reads compare the unit with.
  ASSERT_EQ(Run({"write", SettingsFileWith(Prepared()), "--yes"}), code::kOk) << err.str();
  ASSERT_EQ(Run({"read"}), code::kOk) << err.str();
  EXPECT_EQ(out.str().find("changed since"), std::string::npos) << "it holds what was written: " << out.str();
  ASSERT_EQ(Run({"read", "--json"}), code::kOk) << err.str();
  // The key is present and null when the unit still holds what was last written.
  EXPECT_TRUE(out.str().ends_with(",\n  \"changedSinceLastWrite\": null\n}\n")) << out.str();

  // Another tag, and the upper range, set behind our back.
  SettingsBlock changed = WithTag(Sim().Dev().Block(), "<OBCY>");
  changed.SetRangeHigh(30);
  Sim().Dev().MutableOptions().block = changed;
  // The heading names the logged write's time, as History prints it, and the computer it was made
  // on.
  const std::string heading = "changed since its last write on " + HistoryTime(Iso8601Local(1797322987)) + " at " +
                              ComputerName() + ":";
  ASSERT_EQ(Run({"read"}), code::kOk) << err.str();
  EXPECT_TRUE(out.str().ends_with("Temperature compens.: On\n61001 (KRV-61): " + heading +
                                  "\n  Upper Range Value: 10 [°Cdp] -> 30 [°Cdp]\n  Tag: \"LINIA-2\" -> \"<OBCY>\"\n"))
      << out.str();
  ASSERT_EQ(Run({"read", "--json"}), code::kOk) << err.str();
  EXPECT_TRUE(out.str().ends_with(",\n  \"changedSinceLastWrite\": {\"heading\": \"" + heading +
                                  "\", \"fields\": [\"Upper Range Value: 10 [°Cdp] -> 30 [°Cdp]\", "
                                  "\"Tag: \\\"LINIA-2\\\" -> \\\"<OBCY>\\\"\"]}\n}\n"))
      << out.str();

  // The finding is logged once, in the chain, and is no write; the review lists it once, also when the
  // unit is written again over what was found.
  std::vector<std::string> lines = LogLines();
  // The header is dropped, so two lines are the write and the finding.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].ends_with(",changed since its last write\r")) << lines[1];
  ASSERT_EQ(Run({"history", "61001"}), code::kOk) << err.str();
  // Still one write: the finding is logged but not counted as a write.
  EXPECT_NE(out.str().find("61001: 1 write, newest first"), std::string::npos) << out.str();
  ASSERT_EQ(Run({"write", SettingsFileWith(Prepared()), "--yes"}), code::kOk) << err.str();
  // The second write adds a third line; the finding is not logged again.
  EXPECT_EQ(LogLines().size(), 3u);
  ASSERT_EQ(Run({"review"}), code::kOk) << err.str();
  EXPECT_NE(out.str().find(" | 61001 | changed since its last write | " + ComputerName() + " | line 3\n  found " +
                           heading + "\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find(" | 61001 | written more than once | "), std::string::npos) << out.str();
  // Two exceptions: the finding, and 61001 written more than once.
  EXPECT_TRUE(out.str().ends_with("2 exceptions.\n")) << out.str();
}

TEST_F(Krvctl, SaveWritesTheDevicesBlockAsASettingsFile) {
  StartSim().Dev().MutableOptions().block = Prepared();
  const std::string path = folder.File("from-device.krv");
  ASSERT_EQ(Run({"save", path}), code::kOk) << err.str();
  // save prints where it saved and nothing else on stdout.
  EXPECT_EQ(out.str(), "61001 (KRV-61): saved to " + path + "\n");
  std::string error;
  const auto saved = ReadTransmitterSettingsFile(path, error);
  ASSERT_TRUE(saved) << error;
  // Compared as hex, so a difference shows the offending bytes in the failure message.
  EXPECT_EQ(BlockHex(*saved), BlockHex(Prepared()));
}

TEST_F(Krvctl, WriteShowsTheDifferencesWritesVerifiesAndLogs) {
  const SettingsBlock device = StartSim().Dev().Block();
  const std::string path = SettingsFileWith(Prepared());
  // "y\n" answers the confirmation prompt, which appears because --yes is not given.
  ASSERT_EQ(Run({"write", path}, "y\n"), code::kOk) << err.str();
  EXPECT_EQ(out.str(),
            "Transmitter 61001 (KRV-61)\nDifferences, transmitter -> file:\n"
            "  Lower Range Value: -60 [°Cdp] -> -80 [°Cdp]\n  Upper Range Value: 20 [°Cdp] -> 10 [°Cdp]\n"
            "  Tag: \"KRV-TEST\" -> \"LINIA-2\"\n61001 (KRV-61): written and verified\n"
            "61001 (KRV-61): logged, fingerprint " + Fingerprints().at(0) + "\n");
  // The prompt goes to err, which keeps stdout to results only.
  EXPECT_EQ(err.str(), "Write these settings to the transmitter? [y/N] ");
  EXPECT_EQ(BlockHex(Sim().Dev().Block()), BlockHex(Prepared()));
  EXPECT_EQ(Wire(), Cat({Handshake(), LinkAndRead(), WriteAndVerify(Prepared())}));
  // After the read: 1 s and the stop frame, 1 s, "f" with its 1 s, 64 bytes at 20 ms, the verification read.
  const std::vector<int> afterRead(clock.pauses.begin() + 15, clock.pauses.end());
  // The 64 bytes of data at 20 ms each take 1280 ms. The read-back at the end has the same shape
  // as a plain read: C is not sent again, only m and T, and then one look.
  EXPECT_EQ(afterRead, Join({{1000}, Repeat(20, 3), {1000, 20, 20, 1000}, Repeat(20, 64), {1000}, Repeat(20, 6),
                             {20}}));
  // Time, serial number, device type, model, the block found and the block written, then the
  // result, which LogLines cuts after.
  EXPECT_EQ(LogLines(), std::vector<std::string>{Iso8601Local(1797322987) + ",61001,13024,KRV-61," +
                                                 BlockHex(device) + "," + BlockHex(Prepared()) + ",verified\r"});
}

TEST_F(Krvctl, CompareSaysSameOrDiffersFieldByFieldAndNeverCountsThePreservedBytes) {
  const SettingsBlock device = StartSim().Dev().Block();
  SettingsBlock oneField = device;
  oneField.SetRangeHigh(10);
  SettingsBlock preservedOnly = device;
  // XOR with 0xA5 changes every byte, since x ^ 0xA5 equals x for no x, so each preserved byte
  // differs while every other byte is left as it was.
  for (std::size_t i = offs::Preserved1; i < offs::PreservedEnd; ++i) preservedOnly.bytes[i] ^= 0xA5;
  struct Case {
    const char* name;
    SettingsBlock file;
    std::vector<std::string> options;
    // The expected exit code: kOk when equal, kDiffers when a field differs.
    int exit;
    std::string lines;  // after the transmitter and the file
  };
  const Case cases[] = {
      {"equal", device, {}, code::kOk, "No differences: the transmitter holds these settings already.\n"},
      {"one field", oneField, {}, code::kDiffers,
       "Differences, transmitter -> file:\n  Upper Range Value: 20 [°Cdp] -> 10 [°Cdp]\n"},
      {"one field, in Polish", oneField, {"--lang", "pl"}, code::kDiffers,
       "Różnice, przetwornik -> plik:\n  Góra zakresu: 20 [°Cdp] -> 10 [°Cdp]\n"},
      {"only the preserved bytes", preservedOnly, {"--lang=en"}, code::kOk,
       "No differences: the transmitter holds these settings already.\n(Bytes 40 to 49 differ: they are the "
       "transmitter's own and never count as a difference.)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared each case, so the wire check sees only this compare's read.
    Sim().ClearLog();
    const std::string path = SettingsFileWith(c.file);
    std::vector<std::string> args{"compare", path};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(Run(args), c.exit) << err.str();
    // Only the case whose first option is "--lang" is Polish; "--lang=en" is one argument and does
    // not match.
    const bool polish = !c.options.empty() && c.options[0] == "--lang";
    EXPECT_EQ(out.str(), std::string(polish ? "Przetwornik " : "Transmitter ") + "61001 (KRV-61)\n" +
                             (polish ? "Plik: " : "File: ") + path + "\n" + c.lines);
    EXPECT_EQ(err.str(), "");
    // compare reads and never writes, so only the handshake and the read are on the wire.
    EXPECT_EQ(Wire(), Cat({Handshake(), LinkAndRead()})) << "read, nothing written";
  }
  // compare never adds to the service log.
  EXPECT_TRUE(LogLines().empty());

  Sim().ClearLog();
  // The file is checked before the port, so nothing at all is sent.
  EXPECT_EQ(Run({"compare", folder.File("none.krv")}), code::kBadFile);
  EXPECT_EQ(Wire(), Bytes{}) << "a file that cannot be read is refused before the line is opened";
  // The option is checked before the port is opened, and the message names the value that was
  // refused.
  EXPECT_EQ(Run({"compare", SettingsFileWith(device), "--lang", "de"}), code::kUsage);
  EXPECT_EQ(err.str(), "krvctl: --lang takes pl or en, not \"de\" (krvctl --help lists the commands)\n");
  Sim().Dev().MutableOptions().transmitterSilent = true;
  // A silent transmitter ends compare with the no-reply code, as read does.
  EXPECT_EQ(Run({"compare", SettingsFileWith(device)}), code::kNoReply);
}

TEST_F(Krvctl, ReportMakesThePageOfTheLastLoggedWriteWithoutTouchingTheLine) {
  // Before StartSim there is no log, and report needs no port to say so.
  EXPECT_EQ(Run({"report"}), code::kNotLogged);
  EXPECT_EQ(err.str(), "krvctl: the service log " + ServiceLogPath(settings) + " holds no write\n");
  StartSim();
  SettingsBlock first = Prepared();
  // The first write leaves 15, so the last write's "as found" column must show 15, not the
  // simulator's 20.
  first.SetRangeHigh(15);
  ASSERT_EQ(Run({"write", SettingsFileWith(first, "first.krv"), "--yes"}), code::kOk) << err.str();
  ASSERT_EQ(Run({"write", SettingsFileWith(Prepared()), "--yes"}), code::kOk) << err.str();
  // Cleared so that the later empty-wire check proves report sent nothing.
  Sim().ClearLog();

  ASSERT_EQ(Run({"report"}), code::kOk) << err.str();
  EXPECT_TRUE(out.str().starts_with("<!DOCTYPE html>\n<html lang=\"en\">")) << out.str().substr(0, 60);
  EXPECT_NE(out.str().find("<tr class=\"changed\"><td>Upper Range Value</td><td>15 [°Cdp]</td><td>10 [°Cdp]</td>"),
            std::string::npos)
      << "the last write: as found is what the first one left";
  const std::string path = folder.File("record.html");
  // -o writes to the path and prints one line saying where; --lang pl changes the page's field
  // names.
  ASSERT_EQ(Run({"report", "61001", "-o", path, "--lang", "pl"}), code::kOk) << err.str();
  EXPECT_EQ(out.str(), "61001: the record of the write of " + Iso8601Local(1797322987) + " is in " + path + "\n");
  EXPECT_NE(TempFolder::Read(path).find("<td>Góra zakresu</td><td>15 [°Cdp]</td><td>10 [°Cdp]</td>"),
            std::string::npos);
  EXPECT_EQ(Wire(), Bytes{});

  EXPECT_EQ(Run({"report", "62001"}), code::kNotLogged);
  EXPECT_EQ(err.str(), "krvctl: the service log " + ServiceLogPath(settings) +
                           " holds no write to the transmitter 62001\n");
  // A serial must be a whole number, report takes one at most, and it has no --json.
  EXPECT_EQ(Run({"report", "61x"}), code::kUsage);
  EXPECT_EQ(Run({"report", "1", "2"}), code::kUsage);
  EXPECT_EQ(Run({"report", "--json"}), code::kUsage);
  // A folder that does not exist cannot take the page, which is a failure and not a usage error.
  EXPECT_EQ(Run({"report", "-o", folder.File("none/record.html")}), code::kFailed);
}

TEST_F(Krvctl, WriteDeclinedOrInterruptedSendsNothingAfterTheRead) {
  StartSim();
  const std::string path = SettingsFileWith(Prepared());
  // Declining is a failure exit, and nothing is sent after the read.
  EXPECT_EQ(Run({"write", path}, "n\n"), code::kFailed);
  EXPECT_NE(err.str().find("krvctl: nothing written"), std::string::npos);
  EXPECT_EQ(Wire(), Cat({Handshake(), LinkAndRead()}));

  // Ctrl+C once the read is done: the transmitter keeps its settings and the port is closed.
  Sim().ClearLog();
  // The interruption is seen once the read's T frame is out, before the write's first frame.
  interruptWhen = [this] { return Sent('T') > 0; };
  EXPECT_EQ(Run({"write", path, "--yes"}), code::kInterrupted);
  EXPECT_EQ(Wire(), Cat({Handshake(), LinkAndRead()}));
  EXPECT_NE(err.str().find("interrupted"), std::string::npos);
  // The transmitter still holds the simulator's default block.
  EXPECT_EQ(BlockHex(Sim().Dev().Block()), BlockHex(sim::Options::DefaultBlock()));
  // A write stopped before its data leaves no log line.
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(Krvctl, ExitCodesTellWhatFailedAndBadFilesSendNothing) {
  SettingsBlock outside = Prepared();
  outside.SetRangeLow(-150);
  SettingsBlock narrow = Prepared();
  narrow.SetConfigWord(static_cast<uint16_t>((narrow.ConfigWord() & ~bits::QuantityCodeMask) | 8));  // %RH
  // 60 to 70 spans only 10, narrower than the 20 the expected message requires.
  narrow.SetRangeLow(60);
  narrow.SetRangeHigh(70);
  struct Case {
    const char* name;
    std::function<void(sim::Options&)> fault;
    // "FILE" stands for the prepared settings file, "OUTSIDE" for one outside the limits, "NARROW" for one
    // whose range is too narrow, "NOPORT" for a device that does not exist
    std::vector<std::string> args;
    int exit;
    const char* message;
    std::function<Bytes()> wire;
    const char* logged;  // the outcome in the service log, or nullptr for no line
  };
  const Case cases[] = {
      {"no adapter", [](sim::Options& o) { o.adapterPresent = false; }, {"read"}, code::kNoAdapter,
       "krvctl: no answer from the SB-7740R on ", [] { return Bytes{'?'}; }, nullptr},
      {"a port that does not exist", nullptr, {"--port", "NOPORT", "read"}, code::kNoAdapter,
       "krvctl: no such port: NOPORT (krvctl ports lists the candidates", [] { return Bytes{}; }, nullptr},
      {"wrong adapter answer", [](sim::Options& o) { o.adapterAnswer2 = 'X'; }, {"read"}, code::kNoAdapter,
       "krvctl: no answer from the SB-7740R on ", [] { return Handshake(); }, nullptr},
      {"silent transmitter", [](sim::Options& o) { o.transmitterSilent = true; }, {"read"}, code::kNoReply,
       "krvctl: no reply from the transmitter", [] { return Cat({Handshake(), LinkAndRead()}); }, nullptr},
      {"half a reply", [](sim::Options& o) { o.shortReply = 10; }, {"save", "out.krv"}, code::kNoReply,
       "krvctl: no reply from the transmitter", [] { return Cat({Handshake(), LinkAndRead()}); }, nullptr},
      {"junk ahead of the reply", [](sim::Options& o) { o.garbageBeforeReply = {1, 2, 3}; }, {"read"},
       code::kNoReply, "krvctl: no reply from the transmitter", [] { return Cat({Handshake(), LinkAndRead()}); },
       nullptr},
      {"verification differs", [](sim::Options& o) { o.alterVerification = true; }, {"write", "FILE", "--yes"},
       code::kVerifyFailed, "krvctl: 61001 (KRV-61): the settings read back differ from those written",
       [] { return Cat({Handshake(), LinkAndRead(), WriteAndVerify(Prepared())}); }, "verification differed"},
      {"no reply to the verification", [](sim::Options& o) { o.silentAfterWrite = true; },
       {"write", "FILE", "--yes"}, code::kNoReply, "krvctl: 61001 (KRV-61): no reply to the verification read",
       [] { return Cat({Handshake(), LinkAndRead(), WriteAndVerify(Prepared())}); }, "no reply"},
      {"bad file", nullptr, {"write", "K-config.ini", "--yes"}, code::kBadFile,
       "krvctl: K-config.ini:1: not a KRV-config settings file", [] { return Bytes{}; }, nullptr},
      {"missing file", nullptr, {"batch", "none.krv"}, code::kBadFile, "krvctl: none.krv: No such file",
       [] { return Bytes{}; }, nullptr},
      {"file outside the limits", nullptr, {"write", "OUTSIDE", "--yes"}, code::kBadFile,
       "krvctl: OUTSIDE: Lower Range Value -150 [°Cdp] is outside -120 .. 0 [°Cdp]; correct the file, or use "
       "--clamp",
       [] { return Bytes{}; }, nullptr},
      {"range narrower than the quantity's span", nullptr, {"write", "NARROW", "--yes"}, code::kBadFile,
       "krvctl: NARROW: Upper Range Value 70 [%RH]: the range must span at least 20 [%RH]; correct the file, or "
       "use --clamp",
       [] { return Bytes{}; }, nullptr},
      {"no command", nullptr, {}, code::kUsage, "krvctl: no command given (krvctl --help", [] { return Bytes{}; },
       nullptr},
      {"option of another command", nullptr, {"read", "--yes"}, code::kUsage, "krvctl: read takes no --yes",
       [] { return Bytes{}; }, nullptr},
      {"write without a file", nullptr, {"write"}, code::kUsage, "krvctl: write needs a settings file",
       [] { return Bytes{}; }, nullptr},
      {"count that is no number", nullptr, {"monitor", "--count", "x"}, code::kUsage,
       "krvctl: --count needs a whole number", [] { return Bytes{}; }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh clock for each case, so each case's pauses start from none.
    clock = VirtualClock{};
    sim::Options options;
    if (c.fault) c.fault(options);
    // Each case gets a new simulator with its fault applied to the default options.
    StartSim(options);
    // All three files are written in every case, so any placeholder can be substituted.
    const std::string file = SettingsFileWith(Prepared());
    const std::string outsideFile = SettingsFileWith(outside, "outside.krv");
    const std::string narrowFile = SettingsFileWith(narrow, "narrow.krv");
    std::vector<std::string> args;
    std::string message = c.message;
    // Each argument is taken by value, so substituting a placeholder changes only this run's copy.
    for (std::string a : c.args) {
      if (a == "FILE") a = file;
      if (a == "OUTSIDE") a = outsideFile;
      if (a == "NARROW") a = narrowFile;
      if (a == "NOPORT") a = folder.File("ttyUSB7");
      if (a.ends_with(".krv") || a.ends_with(".ini")) {
        // The bare names are placed in the temp folder; any other .krv or .ini argument is left as
        // given.
        if (a == "none.krv" || a == "K-config.ini" || a == "out.krv") a = folder.File(a);
      }
      args.push_back(a);
    }
    // Each placeholder in the message is replaced by the same path as in the arguments. The
    // lengths 7, 6, 6, 12 and 8 are those of "OUTSIDE", "NARROW", "NOPORT", "K-config.ini" and
    // "none.krv".
    if (auto at = message.find("OUTSIDE"); at != std::string::npos) message.replace(at, 7, outsideFile);
    if (auto at = message.find("NARROW"); at != std::string::npos) message.replace(at, 6, narrowFile);
    if (auto at = message.find("NOPORT"); at != std::string::npos) message.replace(at, 6, folder.File("ttyUSB7"));
    if (auto at = message.find("K-config.ini"); at != std::string::npos) message.replace(at, 12, settings.Path());
    if (auto at = message.find("none.krv"); at != std::string::npos) message.replace(at, 8, folder.File("none.krv"));
    EXPECT_EQ(Run(args), c.exit);
    const std::string error = err.str();
    // Only the message's start is compared, because some messages go on with text that depends on
    // the port or the run.
    EXPECT_EQ(error.substr(0, message.size()), message);
    // Every failure is reported on exactly one line.
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << "one line: " << error;
    EXPECT_EQ(Wire(), c.wire());
    const auto log = LogLines();
    if (c.logged) {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_TRUE(log[0].ends_with(std::string(",") + c.logged + "\r")) << log[0];
    } else {
      EXPECT_EQ(log, std::vector<std::string>{});
    }
    // Removed so that the next case starts with no log.
    std::filesystem::remove(ServiceLogPath(settings));
  }
}

TEST_F(Krvctl, SilentTransmitterIsWaitedForNoLongerThanTheWindowWould) {
  sim::Options options;
  options.transmitterSilent = true;
  StartSim(options);
  // With no reply the read ends with the no-reply code; the pauses it took are checked below.
  ASSERT_EQ(Run({"read"}), code::kNoReply);
  // Everything after "T"'s own 20 ms: the looks at the queue, together at most the window's 6 s.
  const int afterLetter = VirtualMs() - (500 + 50 + 50 + 500 + 60 + 1060 + 60);
  // Together the two bounds leave a single 20 ms look of slack around the 6 s window.
  EXPECT_LE(afterLetter + 20, 6000);
  EXPECT_GE(afterLetter + 20, 5980);
}

TEST_F(Krvctl, NoRememberedPortAndPortsThatDoNotAnswer) {
  StartSim();
  // An empty remembered port leaves krvctl with no port to try.
  settings.WritePort("");
  EXPECT_EQ(Run({"read"}), code::kNoAdapter);
  EXPECT_NE(err.str().find("no port remembered in " + settings.Path() + ": name the adapter's port with --port"),
            std::string::npos)
      << err.str();
  // Without a port nothing is sent.
  EXPECT_EQ(Wire(), Bytes{});
  // --port works without a remembered port.
  ASSERT_EQ(Run({"--port", Sim().SlavePath(), "read"}), code::kOk) << err.str();

  // One path that does not exist and the simulator's, so the listing shows both outcomes.
  listPorts = [this](std::vector<std::string>& list) {
    list = {folder.File("ttyUSB9"), Sim().SlavePath()};
    return true;
  };
  settings.WritePort(Sim().SlavePath());
  ASSERT_EQ(Run({"ports"}), code::kOk) << err.str();
  // The remembered port comes first although it is second in the list, and each line says what
  // happened on that port.
  EXPECT_EQ(out.str(), Sim().SlavePath() + "\tSB-7740R answers\t(remembered)\n" + folder.File("ttyUSB9") +
                           "\tno such port\n");
  Sim().Dev().MutableOptions().adapterPresent = false;
  // When no listed port answers, ports fails with the no-adapter code.
  EXPECT_EQ(Run({"ports"}), code::kNoAdapter);
  EXPECT_EQ(err.str(), "krvctl: the SB-7740R answers on none of these ports\n");
}

TEST_F(Krvctl, ClampForcesTheFileAsTheEditorDoesAndSaysWhat) {
  StartSim();
  SettingsBlock outside = Prepared();
  outside.SetRangeLow(-150);
  outside.SetFilterRangeC(3);
  const std::string path = SettingsFileWith(outside);
  ASSERT_EQ(Run({"write", path, "--yes", "--clamp"}), code::kOk) << err.str();
  // Each forced value gets a line on err, prefixed with the file's path, in the order the fields
  // were checked.
  EXPECT_EQ(err.str(), path + ": Lower Range Value -150 [°Cdp] forced to -120 [°Cdp]\n" + path +
                           ": Filter Range for C 3 forced to 10\n");
  // The block written carries the forced values, not those of the file.
  EXPECT_EQ(Sim().Dev().Block().RangeLow(), -120.0f);
  EXPECT_EQ(Sim().Dev().Block().FilterRangeC(), 10);
}

TEST_F(Krvctl, MonitorPollsEveryThreeSecondsAndSwitchesMonitoringOff) {
  StartSim();
  ASSERT_EQ(Run({"monitor", "--count", "2", "--csv"}), code::kOk) << err.str();
  const std::string when = Iso8601Local(1797322987);
  // The fixed now gives each row the same time. The value, unit, serial and model come from the
  // simulator.
  EXPECT_EQ(out.str(), "time,value,unit,serial number,device type\n" + when + ",-4.6,[°Cdp],61001,KRV-61\n" + when +
                           ",-4.6,[°Cdp],61001,KRV-61\n");
  // The window's reader takes what the command line wrote.
  const Recording recorded = ParseRecording(out.str());
  EXPECT_TRUE(recorded.problems.empty());
  EXPECT_EQ(recorded.samples.size(), 2u);
  // M starts monitoring, an A frame fetches each value, and m ends monitoring.
  EXPECT_EQ(Wire(), Cat({Handshake(), LinkAndRead(), Frame('M'), Frame('A'), Frame('A'), Frame('m')}));
  EXPECT_FALSE(Sim().Dev().Monitoring());
  // From "M" on: each value 3 s after the one before, then 1 s before the stop frame.
  const std::vector<int> fromM(clock.pauses.begin() + 15, clock.pauses.end());
  // 1940 + 60 + 1000 is 3000 ms, so each value comes exactly 3 s after the one before.
  const std::vector<int> poll = Join({{1940}, Repeat(20, 3), {1000}});
  // M's three bytes, the two polls, then 1 s and the m frame.
  EXPECT_EQ(fromM, Join({Repeat(20, 3), poll, poll, {1000}, Repeat(20, 3)}));

  // Ctrl+C while monitoring: the transmitter's monitoring goes off before the port closes.
  Sim().ClearLog();
  // Stopped after the third A, with no --count given.
  interruptWhen = [this] { return Sent('A') >= 3; };
  EXPECT_EQ(Run({"monitor"}), code::kInterrupted);
  // At least one value was printed before the stop, and its line starts with the time.
  EXPECT_EQ(out.str().substr(0, out.str().find(' ')), when);
  const Bytes wire = Wire();
  // The stop still sends m, so the transmitter leaves monitoring.
  EXPECT_EQ(Bytes(wire.end() - 3, wire.end()), Frame('m'));
  EXPECT_FALSE(Sim().Dev().Monitoring());
}

TEST_F(Krvctl, BatchWritesOneTransmitterAfterAnotherAndLogsEach) {
  StartSim();
  const std::string path = SettingsFileWith(Prepared());
  const int32_t serials[] = {62001, 62002, 62003};
  std::vector<std::size_t> loggedBeforePress;
  // Before each press the next transmitter is attached: the simulator restarted with another serial number
  // (the second one a KRV-62 whose write does not verify).
  Presses presses({"", "", "", "q"}, [&](std::size_t i) {
    // The log's size is noted before each swap. {0, 1, 2, 3} shows that each write was logged
    // before the next press was read.
    loggedBeforePress.push_back(LogLines().size());
    // The press for "q" attaches nothing new.
    if (i >= 3) return;
    sim::Options next;
    next.serialNumber = serials[i];
    next.deviceType = i == 1 ? kTypeKrv62 : kTypeKrv61;
    next.alterVerification = i == 1;
    // The whole simulated device is replaced, so the next unit starts from the default block.
    Sim().Dev() = sim::Device(next);
  });
  std::istream in(&presses);
  // One write that did not verify makes the batch end with kFailed.
  EXPECT_EQ(Run({"batch", path}, in), code::kFailed);
  EXPECT_EQ(out.str(),
            "62001 (KRV-61): writing " + path + "\n62001 (KRV-61): written and verified\n" +
            "62001 (KRV-61): logged, fingerprint " + Fingerprints().at(0) + "\n" +
            "62002 (KRV-62): writing " + path + "\n62002 (KRV-62): logged, fingerprint " + Fingerprints().at(1) +
            "\n62003 (KRV-61): writing " + path + "\n62003 (KRV-61): written and verified\n" +
            "62003 (KRV-61): logged, fingerprint " + Fingerprints().at(2) + "\n" +
            "Written and verified: 2 (62001, 62003)\nFailed: 1 (62002: verification differed)\n");
  EXPECT_EQ(loggedBeforePress, (std::vector<std::size_t>{0, 1, 2, 3}));
  const auto log = LogLines();
  ASSERT_EQ(log.size(), 3u);
  // The two device type codes match the two models that the log names.
  const char* const expected[] = {",62001,13024,KRV-61,", ",62002,13025,KRV-62,", ",62003,13024,KRV-61,"};
  const char* const outcomes[] = {",verified\r", ",verification differed\r", ",verified\r"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(log[i].find(expected[i]), std::string::npos) << log[i];
    EXPECT_TRUE(log[i].ends_with(outcomes[i])) << log[i];
  }
  const Bytes round = Cat({Handshake(), LinkAndRead(), WriteAndVerify(Prepared())});
  // Each unit goes through the full handshake, read and write.
  EXPECT_EQ(Wire(), Cat({round, round, round}));
  // The last unit holds the file's block.
  EXPECT_EQ(BlockHex(Sim().Dev().Block()), BlockHex(Prepared()));
}

TEST_F(Krvctl, HelpAndVersion) {
  EXPECT_EQ(Run({"--help"}), code::kOk);
  for (const char* part : {"ports", "read [--json]", "save FILE", "write FILE [--yes] [--clamp]",
                           "monitor [--count N] [--csv]", "batch FILE", "compare FILE", "report [SERIAL]",
                           "--port PORT", "Exit codes"}) {
    EXPECT_NE(out.str().find(part), std::string::npos) << part;
  }
  EXPECT_EQ(Run({"--version"}), code::kOk);
  // Only the major part of the version is pinned.
  EXPECT_TRUE(out.str().starts_with("krvctl 1.")) << out.str();
}

// Settings that differ from the simulator's in the upper range value only.
SettingsBlock WithUpper(float upper) {
  // Only the upper range differs from the simulator's block, so each write's history shows one
  // field.
  SettingsBlock b = sim::Options::DefaultBlock();
  b.SetRangeHigh(upper);
  return b;
}

// Three writes to transmitter 61001 (upper range 10, then 5, then 0) and one to 61002 (Prepared()).
class KrvctlHistory : public Krvctl {
 protected:
  void WriteFour() {
    StartSim();
    for (int upper : {10, 5, 0}) {
      ASSERT_EQ(Run({"write", SettingsFileWith(WithUpper(static_cast<float>(upper))), "--yes"}), code::kOk) << err.str();
    }
    sim::Options other;
    other.serialNumber = 61002;
    // A new device with default options except its serial number, so it starts from the
    // simulator's block.
    Sim().Dev() = sim::Device(other);
    ASSERT_EQ(Run({"write", SettingsFileWith(Prepared()), "--yes"}), code::kOk) << err.str();
  }
};

TEST_F(KrvctlHistory, ListsTheWritesToOneTransmitterNewestFirst) {
  WriteFour();
  // Position 10 of an ISO 8601 local time is the 'T' between date and time, which history shows as
  // a space.
  const std::string heading = Iso8601Local(1797322987).replace(10, 1, " ") + " | " + ComputerName() + " | " +
                              UserName() + " | verified\n";
  Sim().ClearLog();
  ASSERT_EQ(Run({"history", "61001"}), code::kOk) << err.str();
  EXPECT_EQ(out.str(), "History of transmitter 61001: 3 writes, newest first (when | computer | user | result)\n" +
                           heading + "  Upper Range Value: 5 [°Cdp] -> 0 [°Cdp]\n" +
                           heading + "  Upper Range Value: 10 [°Cdp] -> 5 [°Cdp]\n" +
                           heading + "  Upper Range Value: 20 [°Cdp] -> 10 [°Cdp]\n");
  // Given a serial number, history needs only the log.
  EXPECT_EQ(Wire(), Bytes{}) << "a serial number given: the transmitter is not asked";

  // Without one: the linked transmitter's (61002 now).
  ASSERT_EQ(Run({"history"}), code::kOk) << err.str();
  EXPECT_EQ(out.str(), "History of transmitter 61002: 1 write, newest first (when | computer | user | result)\n" +
                           heading + "  Lower Range Value: -60 [°Cdp] -> -80 [°Cdp]\n" +
                           "  Upper Range Value: 20 [°Cdp] -> 10 [°Cdp]\n  Tag: \"KRV-TEST\" -> \"LINIA-2\"\n");

  ASSERT_EQ(Run({"history", "61001", "--json"}), code::kOk) << err.str();
  const std::string json = out.str();
  EXPECT_EQ(json.front(), '[');
  std::vector<std::string> lines;
  // Each entry's line number is one character here, since the log's lines run 2 to 5.
  for (std::size_t at = 0; (at = json.find("{\"line\": ", at)) != std::string::npos; ++at) {
    lines.push_back(json.substr(at + 9, 1));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"4", "3", "2"}));
  EXPECT_NE(json.find("\"changes\": [{\"field\": \"Upper Range Value\", \"from\": \"5 [°Cdp]\", \"to\": \"0 [°Cdp]\"}]"),
            std::string::npos)
      << json;
  // Every line here was written with the chain, so none is marked as coming before it.
  EXPECT_NE(json.find("\"beforeChain\": false"), std::string::npos);

  ASSERT_EQ(Run({"history", "5"}), code::kOk);
  // A serial with no writes is still a success, with one line saying so.
  EXPECT_EQ(out.str(), "The service log holds no writes to transmitter 5.\n");
  EXPECT_EQ(Run({"history", "61x"}), code::kUsage);
}

TEST_F(KrvctlHistory, LogVerifySaysWholeOrNamesTheLine) {
  WriteFour();
  const std::string path = ServiceLogPath(settings);
  ASSERT_EQ(Run({"log", "verify"}), code::kOk) << err.str();
  const std::string log = TempFolder::Read(path);
  // The fingerprint is each line's last 64 characters before its "\r\n", so the last line's starts
  // 66 characters from the end.
  const std::string last = log.substr(log.size() - 66, 64);
  EXPECT_EQ(out.str(), path + ": The service log is whole: 4 lines in the chain.\nLast fingerprint: " + last +
                           " (line 5)\n");
  // The anchor: a fingerprint kept elsewhere, which a log rewritten whole no longer holds.
  const std::string line3 = log.substr(log.rfind("\r\n", log.rfind("\r\n", log.size() - 3) - 1) - 64, 64);
  ASSERT_EQ(Run({"log", "verify", "--head", line3}), code::kOk) << err.str();
  EXPECT_NE(out.str().find("The fingerprint given is line 3's; 2 lines follow it\n"), std::string::npos) << out.str();
  // A fingerprint of the right length that no line has is a failed check, not a usage error.
  EXPECT_EQ(Run({"log", "verify", "--head", std::string(64, 'a')}), code::kFailed);
  EXPECT_NE(out.str().find("No line of the chain has the fingerprint " + std::string(64, 'a')), std::string::npos);
  // A --head value that is not 64 characters long is refused as usage.
  EXPECT_EQ(Run({"log", "verify", "--head", "abc"}), code::kUsage);
  // An empty log is no log: it has no header.
  TempFolder::Write(folder.File("empty.csv"), "");
  EXPECT_EQ(Run({"log", "verify", folder.File("empty.csv")}), code::kFailed);

  std::string text = TempFolder::Read(path);
  const std::size_t third = text.find("\r\n", text.find("\r\n", text.find("\r\n") + 2) + 2) + 2;  // line 4
  text.erase(third, text.find("\r\n", third) + 2 - third);
  const std::string copy = folder.File("copy.csv");
  TempFolder::Write(copy, text);
  // The verdict goes to stdout, whole or broken, so a log verified into a file keeps it; stderr is for a
  // check that could not run.
  EXPECT_EQ(Run({"log", "verify", copy}), code::kFailed);
  EXPECT_EQ(out.str(), copy + ": A line was removed before line 4: line 4 does not follow the line before "
                       "it (or that line was replaced whole).\n");
  EXPECT_EQ(err.str(), "");
  // A missing log is a failed check, reported on err since the check could not run.
  EXPECT_EQ(Run({"log", "verify", folder.File("none.csv")}), code::kFailed);
  EXPECT_EQ(err.str(), "krvctl: there is no service log at " + folder.File("none.csv") + "\n");
  // log needs a known subcommand.
  EXPECT_EQ(Run({"log"}), code::kUsage);
  EXPECT_EQ(Run({"log", "check"}), code::kUsage);
}

// Years of writes make a log of megabytes: krvctl still verifies it and reads its history.
TEST_F(KrvctlHistory, ALogOfMegabytesVerifiesAndGivesItsHistory) {
  WriteFour();
  const std::string path = ServiceLogPath(settings);
  std::string text = TempFolder::Read(path);
  // The last line's fingerprint, so that the first line added chains onto it.
  std::string previous = text.substr(text.size() - 66, 64);
  std::size_t lines = 4;
  // One entry for serial 70000, added again and again, so 61001's and 61002's writes stay as they
  // were.
  ServiceLogEntry other = WriteEntry(1797322987, MakeImage(Prepared(), kTypeKrv61, 70000), Prepared(),
                                     WriteOutcome::Verified);
  // Keeps adding until the log is over kMaxStoredFileSize by more than 4096 bytes. lines counts
  // the chain from the 4 it already held.
  for (; text.size() <= kMaxStoredFileSize + 4096; ++lines) {
    const std::string line = ServiceLogLine(other, previous);
    // Each added line's fingerprint becomes the one the next line chains onto.
    previous = line.substr(line.size() - 66, 64);
    text += line;
  }
  TempFolder::Write(path, text);
  ASSERT_EQ(Run({"log", "verify"}), code::kOk) << err.str();
  EXPECT_TRUE(out.str().starts_with(path + ": The service log is whole: " + std::to_string(lines) +
                                    " lines in the chain.\nLast fingerprint: "));
  ASSERT_EQ(Run({"history", "61001"}), code::kOk) << err.str();
  // Among the thousands of added lines, 61001 still has exactly its 3 writes.
  EXPECT_TRUE(out.str().starts_with("History of transmitter 61001: 3 writes")) << out.str();
  ASSERT_EQ(Run({"report", "61002", "-o", folder.File("record.html")}), code::kOk) << err.str();
}

// A write that could not be logged is not made: the log is checked before anything is sent.
TEST_F(Krvctl, ALogThatIsNotOursIsLeftAloneAndNothingIsSent) {
  StartSim();
  // A CSV with a header of its own, not the service log's.
  const std::string foreign = "name;amount\r\nflour;2\r\n";
  TempFolder::Write(ServiceLogPath(settings), foreign);
  // The log is checked before the port is opened, so a log that is not ours stops the write with
  // nothing sent.
  EXPECT_EQ(Run({"write", SettingsFileWith(Prepared()), "--yes"}), code::kFailed);
  EXPECT_EQ(BlockHex(Sim().Dev().Block()), BlockHex(sim::Options::DefaultBlock())) << "nothing was written";
  EXPECT_EQ(Wire(), Bytes{});
  EXPECT_NE(err.str().find("is not a service log of this program"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("; nothing was sent"), std::string::npos) << err.str();
  // The foreign file is left byte for byte as it was.
  EXPECT_EQ(TempFolder::Read(ServiceLogPath(settings)), foreign);
}

TEST_F(Krvctl, BatchAsksBeforeWritingATransmitterAgain) {
  StartSim();
  // The log says 62001 was given other settings before this batch.
  sim::Options first;
  first.serialNumber = 62001;
  Sim().Dev() = sim::Device(first);
  // The logged write to 62001 with another upper range is what the first case's warning compares
  // against.
  ASSERT_EQ(Run({"write", SettingsFileWith(WithUpper(5), "old.krv"), "--yes"}), code::kOk) << err.str();
  const std::string path = SettingsFileWith(Prepared());

  struct Case {
    const char* name;
    std::vector<std::string> presses;  // Enter, or the answer to the question
    std::vector<int32_t> attached;     // the transmitter on the adapter at each press
    bool yes;
    int exit;
    std::vector<const char*> said;  // in this order in the output
    // Counted with Sent('f'), after ClearLog for each case.
    long writes;                    // "f" frames on the line
    int32_t faulty = 0;             // its writes do not verify until it is attached again
  };
  const std::vector<Case> cases = {
      // Not written at the technician's word: no failure.
      {"declined: the log's other settings", {"", "n", "q"}, {62001, 62001, 62001}, false, code::kOk,
       {"62001 (KRV-61) was written before with other settings (",
        " | verified); from those to these:\n  Lower Range Value: -60 [°Cdp] -> -80 [°Cdp]\n"
        "  Upper Range Value: 5 [°Cdp] -> 10 [°Cdp]\n  Tag: \"KRV-TEST\" -> \"LINIA-2\"\n",
        "62001 (KRV-61): not written\n", "Written and verified: 0\nFailed: 0\nNot written after a warning: 1 (62001)\n"},
       0},
      {"twice in one batch, yes the second time", {"", "", "y", "q"}, {62002, 62002, 62002, 62002}, false, code::kOk,
       {"62002 (KRV-61): written and verified\n", "62002 (KRV-61) was written in this batch already\n",
        "Written and verified: 1 (62002: written again after a warning)\nFailed: 0\n"},
       2},
      {"--yes goes on and counts it", {"", "", "q"}, {62003, 62003, 62003}, true, code::kOk,
       {"62003 (KRV-61) was written in this batch already\n",
        "Written and verified: 1 (62003: written again after a warning)\nFailed: 0\n"},
       2},
      // Each unit once, under how it ended last.
      {"verified, then a repeat declined", {"", "", "n", "q"}, {62004, 62004, 62004, 62004}, false, code::kOk,
       {"62004 (KRV-61) was written in this batch already\n", "62004 (KRV-61): not written\n",
        "Written and verified: 1 (62004)\nFailed: 0\n"},
       1},
      {"differed, then written again and verified", {"", "", "", "y", "q"}, {62005, 62006, 62005, 62005, 62005},
       false, code::kOk,
       {"62006 (KRV-61): written and verified\n", "62005 (KRV-61) was written in this batch already\n",
        "Written and verified: 2 (62005: written again after a warning, 62006)\nFailed: 0\n"},
       3, 62005},
      {"differed, then a repeat declined", {"", "", "n", "q"}, {62007, 62007, 62007, 62007}, false, code::kFailed,
       {"62007 (KRV-61): not written\n", "Written and verified: 0\nFailed: 1 (62007: verification differed)\n"}, 1,
       62007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Presses presses(c.presses, [&](std::size_t i) {
      // The same unit stays on, keeping what it was written and whether its verification is
      // altered.
      if (i > 0 && c.attached[i] == c.attached[i - 1]) return;  // the same transmitter stays on
      sim::Options next;
      next.serialNumber = c.attached[i];
      // Only the faulty unit's first attachment alters verification. For {62005, 62006, 62005,
      // ...}, press 0 alters; at press 2 one earlier 62005 is counted, so it verifies.
      next.alterVerification =
          c.attached[i] == c.faulty && std::count(c.attached.begin(), c.attached.begin() + i, c.faulty) == 0;
      Sim().Dev() = sim::Device(next);
    });
    std::istream in(&presses);
    // Cleared each case, so Sent('f') counts only this batch's writes.
    Sim().ClearLog();
    std::vector<std::string> args{"batch", path};
    if (c.yes) args.push_back("--yes");
    EXPECT_EQ(Run(args, in), c.exit);
    std::size_t at = 0;
    // Each part is searched from where the one before was found, so the output must hold them in
    // this order.
    for (const char* part : c.said) {
      const std::size_t found = out.str().find(part, at);
      EXPECT_NE(found, std::string::npos) << part << "\nin:\n" << out.str();
      if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(Sent('f'), c.writes);
    // The question is asked unless --yes is given.
    EXPECT_EQ(err.str().find("Write it again? [y/N]") != std::string::npos, !c.yes);
  }
}

// A hang-up (a closed terminal, a dropped SSH session), quit and a closed output pipe stop krvctl as
// Ctrl+C does: before the data the transmitter keeps its settings; once the data began the whole block
// goes out, is verified and logged.
TEST_F(Krvctl, StopRequestsNeverCutABlockThatHasBegun) {
  struct Moment {
    const char* name;
    std::function<bool()> when;
    bool written;
  } const moments[] = {
      {"at 0.5 s", [this] { return VirtualMs() >= 500; }, false},
      {"just before the write command", [this] { return Sent('m') >= 2; }, false},
      {"in the middle of the data", [this] { return DataBytesSent() >= 27; }, true},
      {"during the verification", [this] { return Sent('T') >= 2; }, true},
  };
  const SettingsBlock old = sim::Options::DefaultBlock();
  // Three signals at four moments each make twelve runs.
  for (const int signal : {SIGHUP, SIGQUIT, SIGPIPE}) {
    for (const Moment& m : moments) {
      SCOPED_TRACE(std::string(m.name) + ", signal " + std::to_string(signal));
      const StopSignals stop;
      // Caught is read through the class, so whatever an earlier run caught is cleared first.
      StopSignals::ResetForTest();
      clock = VirtualClock{};
      StartSim();
      const std::string path = SettingsFileWith(Prepared());
      // Each run starts without a log, so a written run has exactly its own line.
      std::filesystem::remove(ServiceLogPath(settings));
      // The signal is raised from within the clock's pump, so it arrives at the chosen pause of
      // krvctl's exchange.
      AtMoment(m.when, [signal] { ::raise(signal); });
      // krvctl sees the stop through CliWorld's interrupted, which here reads the caught signal.
      interruptWhen = [] { return StopSignals::Caught() != 0; };
      EXPECT_EQ(Run({"write", path, "--yes"}), code::kInterrupted);
      EXPECT_EQ(StopSignals::Caught(), signal);
      // The exit code follows the shell's convention of 128 plus the signal's number.
      EXPECT_EQ(StopSignals::ExitCode(), 128 + signal);
      if (m.written) {
        EXPECT_EQ(Wire(), Cat({Handshake(), LinkAndRead(), WriteAndVerify(Prepared())}));
        EXPECT_EQ(BlockHex(Sim().Dev().Block()), BlockHex(Prepared()));
        const auto log = LogLines();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].ends_with("," + BlockHex(old) + "," + BlockHex(Prepared()) + ",verified\r")) << log[0];
        EXPECT_NE(out.str().find("written and verified"), std::string::npos);
        EXPECT_NE(err.str().find("stopped: the write had begun, so it was finished, verified and logged first"),
                  std::string::npos);
      } else {
        EXPECT_EQ(DataBytesSent(), 0u);
        EXPECT_EQ(Sent('f'), 0u) << "no write command";
        EXPECT_EQ(BlockHex(Sim().Dev().Block()), BlockHex(old));
        EXPECT_TRUE(LogLines().empty());
        EXPECT_NE(err.str().find("interrupted; the transmitter keeps the settings it had"), std::string::npos);
      }
    }
  }
  // Cleared again so later tests do not see this test's last signal.
  StopSignals::ResetForTest();
}

// A hang-up stops monitoring as Ctrl+C does; a port that fails ends it with the no-reply code, while a
// transmitter that is only silent keeps being asked.
TEST_F(Krvctl, MonitorEndsOnAHangUpAndOnAFailedPort) {
  {
    const StopSignals stop;
    StopSignals::ResetForTest();
    StartSim();
    // The hang-up comes after the second value is asked for.
    AtMoment([this] { return Sent('A') >= 2; }, [] { ::raise(SIGHUP); });
    interruptWhen = [] { return StopSignals::Caught() != 0; };
    EXPECT_EQ(Run({"monitor"}), code::kInterrupted);
    const Bytes wire = Wire();
    // As with Ctrl+C, the last frame sent is m.
    EXPECT_EQ(Bytes(wire.end() - 3, wire.end()), Frame('m'));
    EXPECT_FALSE(Sim().Dev().Monitoring());
    StopSignals::ResetForTest();
    // Cleared so the runs below are not stopped.
    interruptWhen = nullptr;
  }
  clock = VirtualClock{};
  StartSim();
  // The line drops after the second A. A port that fails ends monitoring with the no-reply code.
  AtMoment([this] { return Sent('A') >= 2; }, [this] { Sim().DropLine(); });
  EXPECT_EQ(Run({"monitor"}), code::kNoReply);
  EXPECT_NE(err.str().find("krvctl: the port " + Sim().SlavePath() + " failed"), std::string::npos) << err.str();
  // It ends within 10 s of virtual time, not after many more polls.
  EXPECT_LT(VirtualMs(), 10000);

  clock = VirtualClock{};
  StartSim();
  // The transmitter goes silent after the first A, but monitoring keeps asking.
  AtMoment([this] { return Sent('A') >= 1; }, [this] { Sim().Dev().MutableOptions().transmitterSilent = true; });
  EXPECT_EQ(Run({"monitor", "--count", "3"}), code::kOk) << err.str();
  const std::string values = out.str();
  // Still one line for each of the three counts; the silent polls say "no reply".
  EXPECT_EQ(std::count(values.begin(), values.end(), '\n'), 3);
  EXPECT_NE(values.find("no reply"), std::string::npos);
}

// A tag from a file may hold no control character; what a transmitter holds is printed escaped.
TEST_F(Krvctl, ControlCharactersAreRefusedFromAFileAndEscapedFromATransmitter) {
  StartSim();
  const std::string path = folder.File("esc.krv");
  // The tag holds ESC and BEL, which would drive a terminal if printed raw.
  TempFolder::Write(path, "KRV-config transmitter settings\nFormat: 2\nTag: \"\x1B[2J\x1B]0;x\x07\"\nEnd\n");
  EXPECT_EQ(Run({"write", path, "--yes"}), code::kBadFile);
  EXPECT_EQ(err.str(), "krvctl: " + path + ":3: Tag: the tag \"\\x1B[2J\\x1B]0;x\\x07\" holds a control character; "
                       "the transmitter's tag is plain text\n");
  EXPECT_TRUE(Wire().empty());

  // A transmitter can hold control characters, which the tool must still show.
  const uint8_t tag[] = {'A', 0x1B, '[', '2', 'J', 0x07};
  Sim().Dev().MutableOptions().block.SetTagBytes(tag, sizeof tag);
  ASSERT_EQ(Run({"read"}), code::kOk) << err.str();
  EXPECT_NE(out.str().find("Tag: A\\x1B[2J\\x07\n"), std::string::npos) << out.str();
  ASSERT_EQ(Run({"read", "--json"}), code::kOk) << err.str();
  EXPECT_NE(out.str().find("\"tag\": \"A\\u001b[2J\\u0007\""), std::string::npos) << out.str();
  ASSERT_EQ(Run({"write", SettingsFileWith(Prepared()), "--yes"}), code::kOk) << err.str();
  // The differences show the old tag escaped as well.
  EXPECT_NE(out.str().find("  Tag: \"A\\x1B[2J\\x07\" -> \"LINIA-2\"\n"), std::string::npos) << out.str();
  // Neither stream holds a raw ESC or BEL.
  for (const std::string& text : {out.str(), err.str()}) {
    EXPECT_EQ(text.find_first_of("\x1B\x07"), std::string::npos) << text;
  }
}

// A pipe, an endless device, a folder or a socket where K-config.ini, the settings file or the service
// log should be: said at once, with nothing sent.
TEST_F(Krvctl, FilesThatAreNoRegularFilesAreNamedAndNothingIsSent) {
  const test::SpecialFiles special;
  for (const test::SpecialFile& f : special.All()) {
    SCOPED_TRACE(f.name);
    clock = VirtualClock{};
    StartSim();
    // K-config.ini is a special file here, so no port can be read from it.
    IniSettingsFile ini(f.path);
    std::istringstream none;
    // Without a readable ini there is no port, and the message says what the path is.
    EXPECT_EQ(Run({"read"}, none, ini), code::kNoAdapter);
    EXPECT_EQ(err.str(), "krvctl: " + f.path + " is " + f.says + ": name the adapter's port with --port\n");

    // The same special path as the settings file is refused as a bad file, with nothing sent.
    EXPECT_EQ(Run({"write", f.path, "--yes"}), code::kBadFile);
    EXPECT_EQ(err.str(), "krvctl: " + f.path + ": " + f.says + "\n");
    EXPECT_TRUE(Wire().empty());
  }
  for (const test::SpecialFile& f : special.All()) {
    if (std::string(f.name) == "endless device") continue;  // the log lies beside K-config.ini, by its own name
    SCOPED_TRACE(std::string("service log: ") + f.name);
    clock = VirtualClock{};
    StartSim();
    const std::string path = SettingsFileWith(Prepared());
    const std::string log = ServiceLogPath(settings);
    std::filesystem::remove(log);
    // The log's name points to the special file, so opening it meets that file's kind.
    ASSERT_EQ(::symlink(f.path.c_str(), log.c_str()), 0);
    // The log is checked before sending, so the write fails with nothing on the wire.
    EXPECT_EQ(Run({"write", path, "--yes"}), code::kFailed);
    EXPECT_EQ(err.str(), "krvctl: the service log " + log + " is " + f.says + "; nothing was sent\n");
    EXPECT_TRUE(Wire().empty());
    std::filesystem::remove(log);
  }
}

// A write verified but not logged is no finished write: batch counts it as failed and ends with 1.
TEST_F(Krvctl, BatchCountsAWriteItCouldNotLogAsFailed) {
  StartSim();
  const std::string path = SettingsFileWith(Prepared());
  const std::string log = ServiceLogPath(settings);
  // The log turns into a folder while the block goes out.
  AtMoment([this] { return DataBytesSent() >= 1; }, [&] {
    std::filesystem::remove(log);
    std::filesystem::create_directory(log);
  });
  // No transmitter swap: the one press writes the unit that is on, and "q" ends the batch.
  Presses presses({"", "q"}, nullptr);
  std::istream in(&presses);
  EXPECT_EQ(Run({"batch", path}, in), code::kFailed);
  EXPECT_NE(err.str().find("krvctl: cannot add to the service log " + log + ": a folder, not a regular file"),
            std::string::npos) << err.str();
  EXPECT_TRUE(out.str().ends_with("Written and verified: 0\nFailed: 1 (61001: verified, but the service log was not written)\n"))
      << out.str();
  // The unit was written and verified even though the batch counts it as failed.
  EXPECT_EQ(BlockHex(Sim().Dev().Block()), BlockHex(Prepared()));
}

// Everything that came from the log or a transmitter is printed escaped; a negative serial number is
// an operand, "--" ends the options.
TEST_F(KrvctlHistory, WhatTheLogHoldsIsShownNeverObeyedAndNegativeSerialsAreOperands) {
  StartSim();
  // ESC and BEL sequences in a tag, which must never reach the output raw.
  const std::string hostile = "\x1b]0;PWN\x07\x1b[2J";
  ServiceLogEntry e = WriteEntry(1797322987, MakeImage(Prepared(), kTypeKrv61, -5), WithTag(Prepared(), hostile),
                                 WriteOutcome::Verified);
  std::string error;
  // Appended to the log directly, with no transmitter involved.
  ASSERT_TRUE(AppendServiceLog(ServiceLogPath(settings), e, error)) << error;
  // "-5" is taken as a serial number, not as an option.
  ASSERT_EQ(Run({"history", "-5"}), code::kOk) << err.str();
  EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find('\x07'), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("History of transmitter -5: 1 write"), std::string::npos) << out.str();
  // "--" ends the options, so "-5" after it is an operand.
  ASSERT_EQ(Run({"report", "--", "-5"}), code::kOk) << err.str();
  // "-6" parses as a serial but has no write in the log.
  EXPECT_EQ(Run({"report", "-6"}), code::kNotLogged);
  // "-x" is no number and is refused as usage.
  EXPECT_EQ(Run({"history", "-x"}), code::kUsage);

  sim::Options tagged;
  tagged.block = WithTag(Prepared(), hostile);
  Sim().Dev() = sim::Device(tagged);
  // compare shows the hostile tag as a difference, escaped.
  EXPECT_EQ(Run({"compare", SettingsFileWith(Prepared())}), code::kDiffers) << err.str();
  EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << out.str();
}

// A damaged line that may be the last write to a transmitter: report makes no record, a batch asks.
TEST_F(KrvctlHistory, ADamagedLineThatMayBeTheLastWriteIsNeverPassedOverSilently) {
  WriteFour();
  const std::string path = ServiceLogPath(settings);
  std::string log = TempFolder::Read(path);
  // The last write to 61001 (line 4): "verified" made "verifiedX".
  const std::size_t line4 = log.find(",61001,", log.find(",61001,", log.find(",61001,") + 1) + 1);
  log.replace(log.find(",verified,", line4), 10, ",verifiedX,");
  TempFolder::Write(path, log);
  EXPECT_EQ(Run({"report", "61001"}), code::kFailed);
  EXPECT_NE(err.str().find("no record made: line 4 of " + path + " may be a later write to the transmitter 61001"),
            std::string::npos)
      << err.str();
  // 61002's record is still made, with a warning that names the skipped line.
  ASSERT_EQ(Run({"report", "61002"}), code::kOk) << err.str();
  EXPECT_NE(err.str().find("1 damaged line of the service log " + path + " was skipped: line 4"), std::string::npos);
  ASSERT_EQ(Run({"history", "61001"}), code::kOk);
  EXPECT_TRUE(out.str().starts_with("History of transmitter 61001: 2 writes")) << out.str();
  EXPECT_NE(err.str().find("was skipped: line 4"), std::string::npos);

  // The batch cannot tell whether 61001 was written before: it asks, and --yes does not write it.
  sim::Options first;
  // Default options give serial 61001, the unit whose last write is the damaged line.
  Sim().Dev() = sim::Device(first);
  // "\n" is the one press, and "q" ends the batch. --yes does not write over the unknown.
  EXPECT_EQ(Run({"batch", SettingsFileWith(Prepared()), "--yes"}, "\nq\n"), code::kOk) << err.str();
  EXPECT_NE(out.str().find("whether 61001 (KRV-61) was written before is not known: line 4 of the service log"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("61001 (KRV-61): not written"), std::string::npos) << out.str();
}

// report -o and save write where they are pointed, never over the service log, K-config.ini or a file of
// another kind; "-" is standard output, a device is written through, a link's target replaced.
TEST_F(KrvctlHistory, OutputsNeverReplaceWhatIsNotTheirs) {
  WriteFour();
  const std::string log = ServiceLogPath(settings);
  const std::string before = TempFolder::Read(log);
  // The record may not replace the log, which stays byte for byte as it was.
  EXPECT_EQ(Run({"report", "61001", "-o", log}), code::kFailed);
  EXPECT_NE(err.str().find("it is the service log, which is never replaced by the record of a write"),
            std::string::npos) << err.str();
  EXPECT_EQ(Run({"report", "61001", "-o", settings.Path()}), code::kFailed);
  EXPECT_EQ(TempFolder::Read(log), before);
  const std::string krv = SettingsFileWith(Prepared());
  // An existing settings file is not replaced by a page either.
  EXPECT_EQ(Run({"report", "61001", "-o", krv}), code::kFailed);
  EXPECT_NE(err.str().find("it holds something other than the record of a write"), std::string::npos);

  ASSERT_EQ(Run({"report", "61001", "-o", "-"}), code::kOk) << err.str();
  EXPECT_TRUE(out.str().starts_with("<!DOCTYPE html>"));
  // A character device is written through and stays a device.
  ASSERT_EQ(Run({"report", "61001", "-o", "/dev/null"}), code::kOk) << err.str();
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  const std::string page = folder.File("record.html"), link = folder.File("link.html");
  ASSERT_EQ(Run({"report", "61001", "-o", page}), code::kOk) << err.str();
  std::filesystem::create_symlink(page, link);
  // A link is followed: the link stays, and the page it points to is replaced.
  ASSERT_EQ(Run({"report", "61002", "-o", link}), code::kOk) << err.str();
  EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays";
  EXPECT_NE(TempFolder::Read(page).find("61002"), std::string::npos) << "its target was replaced";

  EXPECT_EQ(Run({"save", log}), code::kFailed);
  // save may replace a settings file but not a page.
  EXPECT_EQ(Run({"save", page}), code::kFailed) << "a page is no settings file";
  EXPECT_EQ(TempFolder::Read(log), before);
  // "-" sends the settings file to stdout.
  ASSERT_EQ(Run({"save", "-"}), code::kOk) << err.str();
  EXPECT_TRUE(out.str().starts_with(kSettingsFileHeading)) << out.str();
  ASSERT_EQ(Run({"save", krv}), code::kOk) << "a settings file is replaced";
}

// A prepared service log whose exceptions `review` lists, each once, and nothing else: the span and the
// station choose among them, a break in the chain or a line cut off is listed whatever they are.
// krvctl station on the virtual clock: each --port a simulated adapter with a line of units, each slot's
// clock its own.
class KrvctlStation : public Krvctl {
 protected:
  // One simulated adapter with its own schedule of units.
  struct Socket {
    std::unique_ptr<sim::SimServer> server;
    std::unique_ptr<sim::Line> line;
  };
  void SetUp() override {
    // Each slot gets its own clock, looked up by the slot's port path. Every sleep pumps that
    // socket's server and moves its line of units to the clock's now.
    slotClock = [this](const std::string& slot) {
      auto clock = std::make_unique<VirtualClock>();
      Socket* s = &sockets.at(slot);
      clock->onSleep = [s, c = clock.get()] {
        c->pauses.clear();  // a slot runs for hours of virtual time
        s->server->Pump();
        std::vector<sim::Device*> devices{&s->server->Dev()};
        s->line->Advance(devices, c->now);
      };
      return clock;
    };
  }
  // A unit after another, each on for 20 s (long enough for a write and its tries again).
  std::string AddSocket(std::vector<int32_t> serials, sim::Options o = {}) {
    // The path is a link to the simulator's pseudo-terminal, so it serves both as the --port value
    // and as the key slotClock looks up.
    const std::string path = folder.File("socket" + std::to_string(sockets.size() + 1));
    Socket& s = sockets[path];
    s.server = std::make_unique<sim::SimServer>(o);
    std::filesystem::create_symlink(s.server->SlavePath(), path);
    s.line = std::make_unique<sim::Line>(sim::Schedule{std::move(serials), std::chrono::milliseconds(0), std::chrono::milliseconds(20000), std::nullopt}, o.block);
    std::vector<sim::Device*> devices{&s.server->Dev()};
    // The line starts with the first scheduled unit on the socket's device.
    s.line->Start(devices);
    return path;
  }
  std::vector<std::string> StationArgs(std::vector<std::string> more) {
    std::vector<std::string> args{"station", SettingsFileWith(Prepared())};
    // One --port for each socket, in the map's path order.
    for (const auto& [path, s] : sockets) args.insert(args.end(), {"--port", path});
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // Keyed by the --port path. slotClock's at() fails on a slot that has no socket.
  std::map<std::string, Socket> sockets;
};

// The summary counts units refused apart from those that failed, and a run where none failed ends well; a
// write tried again says so.
TEST_F(KrvctlStation, TheSummaryCountsDoneFailedAndRefusedAndTheExitCodeFollowsTheFailed) {
  struct Case {
    const char* name;
    std::vector<std::vector<int32_t>> lines;  // a socket each
    int alteredWrites;                        // the first socket's first writes read back otherwise
    std::vector<std::string> args;
    const char* summary;
    int code;
  };
  // 61999 is not on the list, so that unit is refused, while 61001 and 61002 are written.
  TempFolder::Write(folder.File("units.csv"), "serial,tag\n61001,A\n61002,B\n");
  const std::string list = folder.File("units.csv");
  const Case cases[] = {
      {"refused", {{61999, 61001}, {61002}}, 0, {"--serials", list, "--units", "2"},
       "station: 2 done, 0 failed, 1 refused\n", code::kOk},
      {"failed", {{61001}}, 9, {"--units", "1"}, "station: 0 done, 1 failed, 0 refused\n", code::kFailed},
      {"tried again", {{61001}}, 1, {"--units", "1", "--retries", "2", "--json"},
       "station: 1 done, 0 failed, 0 refused, 1 writes tried again\n", code::kOk},
  };
  for (const Case& c : cases) {
    sockets.clear();
    std::filesystem::remove(ServiceLogPath(settings));
    for (const auto& line : c.lines) AddSocket(line);
    // The first socket's verification is altered until it has received more blocks than
    // alteredWrites. With 9 every try fails; with 1 and --retries 2 the second try verifies.
    if (c.alteredWrites > 0) {
      Socket& first = sockets.begin()->second;
      first.server->Dev().MutableOptions().alterVerification = true;
      // Checked after each block is written, so the switch-off takes effect for the next
      // read-back.
      first.server->OnBlockWritten([&first, n = c.alteredWrites](const SettingsBlock&) {
        if (static_cast<int>(first.server->Dev().WritesReceived()) > n) {
          first.server->Dev().MutableOptions().alterVerification = false;
        }
      });
    }
    EXPECT_EQ(Run(StationArgs(c.args)), c.code) << c.name << ": " << err.str();
    EXPECT_EQ(err.str(), c.summary) << c.name;
    // The links are removed so the next case's socket paths start from socket1.
    for (const auto& [path, s] : sockets) std::filesystem::remove(path);
  }
  // The last run's write, in JSON, with its tries.
  EXPECT_NE(out.str().find("\"result\":\"written\",\"tries\":2"), std::string::npos) << out.str();
}

// A station whose output cannot be written (> /dev/full) stops taking units, as a stop would, and says so.
TEST_F(KrvctlStation, OutputThatCannotBeWrittenStopsTheStation) {
  AddSocket({61001, 61002, 61003});
  AddSocket({62001, 62002, 62003});
  // A bad stream fails every write to stdout from the start.
  out.setstate(std::ios::badbit);
  EXPECT_EQ(Run(StationArgs({"--units", "6"})), code::kOutputFailed);
  EXPECT_NE(err.str().find("standard output could not be written"), std::string::npos) << err.str();
  // At most the writes already begun, each finished, verified and logged.
  const std::vector<std::string> lines = LogLines();
  // At most one write had begun, and it was finished, verified and logged.
  EXPECT_LT(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_NE(line.find(",verified\r"), std::string::npos) << line;
}

class KrvctlReview : public Krvctl {
 protected:
  static constexpr std::time_t kStart = 1797322987;
  void SetUp() override {
    // found is the simulator's block and left is what each write leaves, so a unit written twice
    // is found as it was left, unless its block is changed.
    const SettingsBlock found = sim::Options::DefaultBlock(), left = Prepared();
    struct Line {
      int32_t serial;
      SettingsBlock before;
      WriteOutcome outcome;
      const char* computer;
    };
    const Line lines[] = {
        {61001, found, WriteOutcome::Verified, "bench-3"},                  // line 2
        {61002, found, WriteOutcome::Verified, "bench-3"},                  // 3
        {61004, found, WriteOutcome::NoReply, "bench-3"},                   // 4
        {61001, left, WriteOutcome::Verified, "bench-3"},                   // 5: as line 2 left it
        {61003, found, WriteOutcome::Differed, "<bench-4>"},                // 6
        {61002, WithTag(left, "<b>X</b>"), WriteOutcome::Verified, "bench-3"},  // 7: its tag changed since line 3
        {61003, left, WriteOutcome::AlreadySet, "<bench-4>"},               // 8: checked, not written
    };
    std::string error;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
      // The line numbers and times the tests expect put entry i at line i + 2, at When(i).
      ServiceLogEntry e = BenchWrite(static_cast<int>(i), lines[i].serial);
      e.before = lines[i].before;
      e.written = left;
      e.outcome = lines[i].outcome;
      e.computer = lines[i].computer;
      ASSERT_TRUE(AppendServiceLog(ServiceLogPath(settings), e, error)) << error;
    }
    // Line 9, cut off while it was written.
    const std::string cut = ServiceLogLine(BenchWrite(7, 61005), kChainStart).substr(0, 200);
    // Appended after the whole lines, as a line cut off while it was written would be.
    TempFolder::Write(ServiceLogPath(settings), TempFolder::Read(ServiceLogPath(settings)) + cut);
  }
  // Entry i's time as review shows it, one minute after the one before.
  static std::string When(int i) { return HistoryTime(Iso8601Local(kStart + 60 * i)); }
  // The lines that head each exception.
  std::vector<std::string> Heads() const {
    std::vector<std::string> heads;
    std::istringstream text(out.str());
    std::string line;
    std::getline(text, line);  // what was reviewed
    while (std::getline(text, line)) {
      // Detail lines are indented and the count line ends in '.', so only the heads are kept.
      if (!line.starts_with(" ") && !line.ends_with(".")) heads.push_back(line);
    }
    return heads;
  }
};

TEST_F(KrvctlReview, ListsExactlyTheExceptionsOfTheSpanAndTheStation) {
  const std::string cut = "- | - | line cut off | - | line 9";
  const std::string noReply = When(2) + " | 61004 | no reply to the verification | bench-3 | line 4";
  const std::string differed = When(4) + " | 61003 | verification differed | <bench-4> | line 6";
  const std::string changed = When(5) + " | 61002 | changed since its last write | bench-3 | line 7";
  const std::string again1 = When(3) + " | 61001 | written more than once | bench-3 | line 5";
  const std::string again2 = When(5) + " | 61002 | written more than once | bench-3 | line 7";
  const std::string middle = Iso8601(kStart + 150, 0);  // between lines 4 and 5
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> heads;
  };
  const Case cases[] = {
      // In the order of time, whoever found them; what has no time first.
      {{}, {cut, noReply, again1, differed, changed, again2}},
      // Line 7's unit is found changed against its write before the span.
      {{"--since", middle}, {cut, differed, changed}},
      {{"--until", middle}, {cut, noReply}},
      {{"--station", "<bench-4>"}, {cut, differed}},
      {{"--since", "2027-01-01"}, {cut}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"review"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(args.size() > 1 ? args[1] : "all");
    ASSERT_EQ(Run(args), code::kOk) << err.str();
    EXPECT_EQ(Heads(), c.heads) << out.str();
    // A single exception ends in "1 exception." instead.
    EXPECT_TRUE(out.str().ends_with(std::to_string(c.heads.size()) + " exceptions.\n") ||
                (c.heads.size() == 1 && out.str().ends_with("1 exception.\n")))
        << out.str();
  }
  // What the unit was found holding, against the write before.
  ASSERT_EQ(Run({"review"}), code::kOk);
  EXPECT_NE(out.str().find(changed + "\n  found changed since its last write on " + When(1) +
                           " at bench-3:\n    Tag: \"LINIA-2\" -> \"<b>X</b>\"\n"),
            std::string::npos)
      << out.str();
  // The times written as the review shows every time.
  EXPECT_NE(out.str().find(again1 + "\n  written 2 times in the span:\n    " + When(0) + " at bench-3\n    " + When(3) +
                           " at bench-3\n"),
            std::string::npos)
      << out.str();
}

TEST_F(KrvctlReview, ABreakInTheChainAsHtmlAndJsonWithEveryTextFromTheLogEscaped) {
  std::string text = TempFolder::Read(ServiceLogPath(settings));
  text.replace(text.find("61003"), 5, "61009");  // line 6 changed afterwards
  TempFolder::Write(ServiceLogPath(settings), text);
  ASSERT_EQ(Run({"review"}), code::kOk) << err.str();
  ASSERT_FALSE(Heads().empty());
  // The break has no time, so it comes first.
  EXPECT_EQ(Heads()[0], "- | - | chain broken | - | line 6");
  EXPECT_NE(out.str().find("  Line 6 was changed: it no longer gives its fingerprint"), std::string::npos);

  ASSERT_EQ(Run({"review", "--html"}), code::kOk) << err.str();
  const std::string page = out.str();
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page;
  // The check stops at the break: what follows it is not known to be whole, nor cut.
  EXPECT_TRUE(page.ends_with("<p>6 exceptions.</p>\n</body>\n</html>\n")) << page;
  EXPECT_NE(page.find("<td>&lt;bench-4&gt;</td>"), std::string::npos);
  EXPECT_NE(page.find("&quot;&lt;b&gt;X&lt;/b&gt;&quot;"), std::string::npos);
  // Texts from the log such as <b> and <bench-4> appear only HTML-escaped.
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<bench"), std::string::npos);

  // Filtered by station, the break is still listed, with a null time.
  ASSERT_EQ(Run({"review", "--json", "--station", "<bench-4>"}), code::kOk) << err.str();
  EXPECT_TRUE(out.str().starts_with("{\"source\": " )) << out.str();
  EXPECT_NE(out.str().find("\"station\": \"<bench-4>\",\n \"exceptions\": [\n  {\"kind\": \"chain broken\", \"time\": null"),
            std::string::npos)
      << out.str();
  EXPECT_TRUE(out.str().ends_with("\n ], \"count\": 2}\n")) << out.str();
}

// With the central record's server down a write goes on as ever, and says on stderr, in one line, that its
// line waits, as the window's title does.
TEST_F(Krvctl, AWriteWhoseLineWaitsForTheCentralRecordSaysSo) {
  StartSim();
  // Nothing is expected to answer on port 1 of the local host, so the central record cannot be
  // reached.
  settings.Write("Record", "Connection", "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=krv_record;Uid=bench");
  ASSERT_EQ(Run({"write", SettingsFileWith(Prepared()), "--yes"}), code::kOk) << err.str();
  // The write still succeeds, and its waiting line is reported on err.
  EXPECT_EQ(err.str(), "krvctl: lines waiting for the central record: 1 (server unreachable)\n");
}

// A station's unit list that cannot be read or parsed is named, and what it holds is shown, never obeyed.
TEST_F(Krvctl, AStationsUnitListIsNamedInItsErrorsAndShownPrintably) {
  const std::string order = SettingsFileWith(Prepared());
  // The file's own name holds ESC and BEL, which every message must escape.
  const std::string hostile = folder.File("units\x1B]0;owned\x07.csv");
  // U+202E, the right-to-left override, and ESC in a tag make the list refused, and both are shown
  // escaped.
  TempFolder::Write(hostile, "serial,tag\n61001,\u202Eevil\x1B[2J\n");
  SpecialFiles special;
  struct Case {
    std::string list, says;
  } cases[] = {
      {hostile, "krvctl: " + folder.File("units\\x1B]0;owned\\x07.csv") +
                    ": line 2: column \"tag\": the tag \"\\u202Eevil\\x1B[2J\" holds a control character"},
      {special.All()[0].path, "krvctl: " + special.All()[0].path + ": " + special.All()[0].says},
  };
  for (const Case& c : cases) {
    // A list that cannot be read or parsed is a bad file.
    EXPECT_EQ(Run({"station", order, "--serials", c.list}), code::kBadFile) << c.list;
    EXPECT_TRUE(err.str().starts_with(c.says)) << err.str();
    EXPECT_EQ(err.str().find_first_of("\x1B\x07"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("\u202E"), std::string::npos) << err.str();
  }
}

TEST_F(KrvctlReview, OptionsThatMakeNoSenseAreRefused) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"review", "--json", "--html"},
           {"review", "--since", "yesterday"},
           {"review", "--since", "2026-02-30"},
           {"review", "--since", "2026-12-02", "--until", "2026-12-01"},
           {"review", "--station", ""},
           {"review", "61001"}}) {
    EXPECT_EQ(Run(args), code::kUsage) << args.back();
  }
  // With no log there are no exceptions, and review still succeeds.
  std::filesystem::remove(ServiceLogPath(settings));
  ASSERT_EQ(Run({"review"}), code::kOk) << err.str();
  EXPECT_TRUE(out.str().ends_with("No exceptions.\n")) << out.str();
}

}  // namespace
}  // namespace krv::test
