#include "cli/krvctl.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>

#include "cli/progress.h"
#include "presentation/fields.h"
#include "presentation/live_format.h"
#include "presentation/printable.h"
#include "presentation/quantity_table.h"
#include "presentation/settings_compare.h"
#include "presentation/texts.h"
#include "protocol/commands.h"
#include "protocol/transmitter_session.h"
#include "serial/port_list.h"
#include "storage/files.h"
#include "storage/history.h"
#include "storage/recording.h"
#include "storage/service_log.h"
#include "storage/service_record.h"
#include "storage/transmitter_settings_file.h"
#include "storage/write_transaction.h"

#ifndef KRV_VERSION
#define KRV_VERSION "1.1"
#endif

namespace krv {

namespace {

using namespace exit_code;

constexpr const char* kHelp =
    R"(Usage: krvctl [--port PORT] COMMAND [OPTIONS]

Sets up KRV-61 and KRV-62 transmitters through the SB-7740R adapter from the command line.

Commands:
  ports                  the candidate ports and which of them the SB-7740R answers on
  read [--json]          link the transmitter, read it and print its settings (or JSON)
  save FILE              read the transmitter and save its settings as a settings file
  write FILE [--yes] [--clamp]
                         show how the transmitter differs from FILE, ask, write, verify and log
  compare FILE [--lang pl|en]
                         read the transmitter and show, field by field, how it differs from FILE
                         (bytes 40 to 49 are the transmitter's own and never differ)
  report [SERIAL] [-o FILE] [--lang pl|en]
                         the record of the last write to the transmitter SERIAL (default: the last
                         write logged), from the service log: one HTML page to print on A4
  monitor [--count N] [--csv]
                         the live value every three seconds (until Ctrl+C, or N values)
  batch FILE [--clamp] [--yes]
                         the production line: attach a transmitter, press Enter, it is written,
                         verified and logged; then the next; a summary at the end. A transmitter
                         written before in this batch, or with other settings by the log, is
                         asked about first
  history [SERIAL] [--json]
                         the service log's writes to a transmitter, newest first: when, where,
                         who, how it ended, what changed (SERIAL: the linked transmitter's)
  log verify [LOGFILE]   check the service log's chain of fingerprints and name the first line
                         changed, removed or put in

Options:
  --port PORT            the adapter's port (default: the one remembered in K-config.ini)
  --yes                  write without asking (batch: write again without asking)
  --clamp                force values outside the limits into them, as the editor does, instead
                         of refusing the file
  --json                 read, history: print JSON
  --count N              monitor: stop after N values
  --csv                  monitor: print CSV lines
  --lang pl|en           compare, report: the language (default en)
  -o FILE, --output FILE report: write the page to FILE (default: standard output)
  --help, --version

Every write adds a line to KRV-service-log.csv beside K-config.ini.

Exit codes: 0 done; 1 declined, a file or the service log not written, a batch with failures, or
a service log that is not whole or cannot be read;
2 usage; 3 the SB-7740R did not answer; 4 the transmitter did not answer; 5 the settings read back
differ from those written; 6 a settings file that cannot be read or used; 7 compare: the transmitter
differs from the file; 8 report: the service log holds no write of that transmitter; 128+N stopped by
signal N (130 Ctrl+C, 129 hang-up); a write that has begun is finished, verified and logged first.
)";

struct Options {
  std::string command;
  std::vector<std::string> operands;
  std::optional<std::string> port;
  bool json = false, yes = false, clamp = false, csv = false, help = false, version = false;
  std::optional<long> count;
  bool english = true;  // --lang
  std::optional<std::string> output;  // -o
};

// Which options each command takes.
bool Takes(const std::string& command, const std::string& option) {
  if (option == "--json") return command == "read" || command == "history";
  if (option == "--yes") return command == "write" || command == "batch";
  if (option == "--clamp") return command == "write" || command == "batch";
  if (option == "--count" || option == "--csv") return command == "monitor";
  if (option == "--lang") return command == "compare" || command == "report";
  if (option == "-o") return command == "report";
  return false;
}

// The fewest and the most operands each command takes.
std::pair<std::size_t, std::size_t> OperandCount(const std::string& command) {
  if (command == "save" || command == "write" || command == "batch" || command == "compare") return {1, 1};
  if (command == "history" || command == "report") return {0, 1};
  if (command == "log") return {1, 2};
  return {0, 0};
}

// An error text, or empty when the arguments make sense.
std::string ParseArgs(const std::vector<std::string>& args, Options& o) {
  std::vector<std::pair<std::string, std::string>> flags;  // option, value (for --count)
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    std::string value;
    bool hasValue = false;
    if (a.starts_with("--") && a.find('=') != std::string::npos) {
      value = a.substr(a.find('=') + 1);
      a = a.substr(0, a.find('='));
      hasValue = true;
    }
    if (a == "--output") a = "-o";
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--port" || a == "--count" || a == "--lang" || a == "-o") {
      if (!hasValue) {
        if (i + 1 >= args.size()) return a + " needs a value";
        value = args[++i];
      }
      if (a == "--port") {
        o.port = value;
      } else {
        flags.emplace_back(a, value);
      }
    } else if (a.starts_with("-") && a != "-") {
      if (hasValue) return a + " takes no value";
      flags.emplace_back(a, "");
    } else if (o.command.empty()) {
      o.command = a;
    } else {
      o.operands.push_back(a);
    }
  }
  if (o.help || o.version) return "";
  static const std::vector<std::string> kCommands{"ports",  "read",  "save",    "write", "compare",
                                                  "report", "monitor", "batch", "history", "log"};
  if (o.command.empty()) return "no command given";
  if (std::find(kCommands.begin(), kCommands.end(), o.command) == kCommands.end()) {
    return "unknown command \"" + o.command + "\"";
  }
  for (const auto& [flag, value] : flags) {
    if (flag != "--json" && flag != "--yes" && flag != "--clamp" && flag != "--count" && flag != "--csv" &&
        flag != "--lang" && flag != "-o") {
      return "unknown option " + flag;
    }
    if (!Takes(o.command, flag)) return o.command + " takes no " + flag;
    if (flag == "--json") o.json = true;
    if (flag == "--yes") o.yes = true;
    if (flag == "--clamp") o.clamp = true;
    if (flag == "--csv") o.csv = true;
    if (flag == "-o") o.output = value;
    if (flag == "--lang") {
      if (value != "pl" && value != "en") return "--lang takes pl or en, not \"" + value + "\"";
      o.english = value == "en";
    }
    if (flag == "--count") {
      long n = 0;
      const auto res = std::from_chars(value.data(), value.data() + value.size(), n);
      if (res.ec != std::errc() || res.ptr != value.data() + value.size() || n < 1) {
        return "--count needs a whole number of at least 1, not \"" + value + "\"";
      }
      o.count = n;
    }
  }
  const auto [fewest, most] = OperandCount(o.command);
  if (o.command == "log" && (o.operands.empty() || o.operands[0] != "verify")) return "log takes verify";
  if (o.operands.size() < fewest) return o.command + " needs a settings file";
  if (o.command == "report" && o.output && o.output->empty()) return "-o needs a file name";
  if (o.operands.size() > most) return "unexpected \"" + o.operands[most] + "\"";
  if (o.command == "history" && !o.operands.empty()) {
    long serial = 0;
    const std::string& text = o.operands[0];
    const auto res = std::from_chars(text.data(), text.data() + text.size(), serial);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || serial < INT32_MIN || serial > INT32_MAX) {
      return "history needs a serial number, not \"" + text + "\"";
    }
  }
  return "";
}

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      static const char digits[] = "0123456789abcdef";
      out += "\\u00";
      out += digits[c >> 4];
      out += digits[c & 0x0F];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// "61001 (KRV-61)", or "61001 (type 13026)" for a type without a model name.
std::string Identity(const DeviceImage& image) {
  const std::string model = ModelName(image.DeviceType());
  const std::string type = std::to_string(image.DeviceType());
  return std::to_string(image.SerialNumber()) + (model.empty() ? " (type " + type + ")" : " (" + model + ")");
}

// The device name's line: the model and the type, or the type alone.
std::string DeviceNameText(const DeviceImage& image) {
  const std::string model = ModelName(image.DeviceType());
  const std::string type = std::to_string(image.DeviceType());
  return model.empty() ? type : model + " (" + type + ")";
}

// One run of krvctl: the command given, over one transmitter session.
class Krvctl {
 public:
  Krvctl(CliWorld& world, const Options& options)
      : w_(world), o_(options), bar_(world.err, world.errIsTerminal), clock_(world.clock, bar_),
        link_(clock_, world.backendFactory), session_(link_, clock_) {}
  ~Krvctl() { session_.Close(); }

  int Run() {
    if (o_.command == "ports") return Ports();
    if (o_.command == "read") return ReadCommand();
    if (o_.command == "save") return Save();
    if (o_.command == "write") return WriteCommand();
    if (o_.command == "compare") return Compare();
    if (o_.command == "report") return Report();
    if (o_.command == "monitor") return Monitor();
    if (o_.command == "history") return History();
    if (o_.command == "log") return VerifyLog();
    return Batch();
  }

 private:
  int Fail(int code, const std::string& message) {
    bar_.End();
    w_.err << "krvctl: " << message << "\n" << std::flush;
    return code;
  }

  int Interrupted() {
    session_.Close();
    return Fail(kInterrupted, "interrupted; the transmitter keeps the settings it had, the port is closed");
  }

  // The adapter's port: --port, or the one remembered in K-config.ini.
  std::string PortEntry() const { return o_.port ? *o_.port : w_.settings.ReadPort(); }

  int Connect() {
    const std::string entry = PortEntry();
    if (entry.empty()) {
      if (const std::string kind = NotARegularFile(w_.settings.Path()); !kind.empty() && !o_.port) {
        return Fail(kNoAdapter, w_.settings.Path() + " is " + kind + ": name the adapter's port with --port");
      }
      return Fail(kNoAdapter, "no port remembered in " + w_.settings.Path() +
                                  ": name the adapter's port with --port (krvctl ports lists the candidates)");
    }
    // The handshake first, so a missing adapter and a silent transmitter end differently.
    if (!session_.FindAdapter(entry)) {
      switch (session_.LastOpenFailure()) {
        case OpenFailure::NoSuchPort:
          return Fail(kNoAdapter, "no such port: " + entry +
                                      " (krvctl ports lists the candidates; plug the SB-7740R in, or name its port "
                                      "with --port)");
        case OpenFailure::NoPermission:
          return Fail(kNoAdapter, txt::kNoPermissionPrefix.en + entry + txt::kNoPermissionSuffix.en);
        default:
          return Fail(kNoAdapter, "no answer from the SB-7740R on " + entry +
                                      ": plug it in (or out and in again), or name its port with --port "
                                      "(krvctl ports lists the candidates)");
      }
    }
    if (!session_.Open(entry)) {
      session_.Close();
      return Fail(kNoAdapter, txt::kCannotOpenPortPrefix.en + entry + ": close the program that holds it");
    }
    return kOk;
  }

  // Monitoring off, the request, and the reply taken as soon as all of it is there.
  bool Read(DeviceImage& image) {
    session_.StopMonitoring();
    session_.RequestSettings();
    return session_.AwaitSettingsReply(image);
  }

  int LinkAndRead(DeviceImage& image) {
    if (w_.interrupted()) return Interrupted();
    bar_.Begin(txt::kReadingData.en, std::chrono::milliseconds(1750));
    session_.SendConnect();
    const bool ok = Read(image);
    bar_.End();
    if (!ok) {
      session_.Close();
      return Fail(kNoReply, "no reply from the transmitter: check its cable to the adapter and its power, then try again");
    }
    return kOk;
  }

  int ConnectAndRead(DeviceImage& image) {
    if (w_.interrupted()) return Interrupted();
    if (const int code = Connect(); code != kOk) return code;
    return LinkAndRead(image);
  }

  // The settings file, checked against the limits before anything goes on the line.
  int LoadFile(const std::string& path, SettingsBlock& block) {
    std::string error;
    const auto loaded = ReadTransmitterSettingsFile(path, error);
    if (!loaded) return Fail(kBadFile, error);
    block = *loaded;
    const auto forced = ForceIntoLimits(block);
    if (!forced.empty() && !o_.clamp) {
      const ForcedField& f = forced.front();
      std::string more = forced.size() > 1 ? " (and " + std::to_string(forced.size() - 1) + " more)" : "";
      const std::string broken = f.minSpan.empty() ? " is outside " + f.limits : ": " + ForcedReason(f, true);
      return Fail(kBadFile, path + ": " + f.field + " " + f.from + broken + more +
                                "; correct the file, or use --clamp to force it as the editor does");
    }
    for (const ForcedField& f : forced) {
      w_.err << path << ": " << f.field << " " << f.from << " forced to " << f.to << "\n";
    }
    return kOk;
  }

  // A service log that is no regular file could never take a write's line: refused before anything is sent.
  int CheckServiceLog() {
    const std::string log = ServiceLogPath(w_.settings);
    if (const std::string kind = NotARegularFile(log); !kind.empty()) {
      return Fail(kFailed, "the service log " + log + " is " + kind + "; nothing was sent");
    }
    return kOk;
  }

  void ShowDifferences(const SettingsBlock& device, const SettingsBlock& file, bool english) {
    // The tag came from the transmitter or a file: shown with its control characters escaped.
    for (const std::string& line : DifferenceLines(CompareSettings(device, file, english, '.'), english)) {
      w_.out << Printable(line) << "\n";
    }
  }

  // Sends the write's block, verifies it, logs the write and says how it ended.
  int WriteVerifyLog(const WriteTransaction& write) {
    bar_.Begin(txt::kWritingData.en, std::chrono::milliseconds(4380));
    session_.StopMonitoring();
    session_.PauseBeforeWrite();
    session_.SendBlock(write.Block());
    bar_.Begin(txt::kVerifyingWriteProgress, std::chrono::milliseconds(1750));
    DeviceImage after;
    const bool replied = Read(after);
    bar_.End();
    session_.Close();

    const WriteResult result = write.Finish(replied ? &after : nullptr, w_.now(), ServiceLogPath(w_.settings));
    const std::string who = Identity(write.Before());
    int code = kOk;
    if (result.outcome == WriteOutcome::Verified) {
      w_.out << who << ": written and verified\n";
    } else if (result.outcome == WriteOutcome::Differed) {
      code = Fail(kVerifyFailed, who + ": the settings read back differ from those written; write them again");
    } else {
      code = Fail(kNoReply, who + ": no reply to the verification read; check the cable, then krvctl read");
    }
    if (!result.logged) {
      Fail(kFailed, result.logError);
      if (code == kOk) code = kFailed;
    }
    return code;
  }

  int Ports() {
    std::vector<std::string> entries;
    const std::string remembered = w_.settings.ReadPort();
    if (o_.port) {
      entries.push_back(*o_.port);
    } else {
      if (!remembered.empty()) entries.push_back(remembered);
      for (const auto& e : SearchCandidates(w_.listPorts)) {
        if (std::find(entries.begin(), entries.end(), e) == entries.end()) entries.push_back(e);
      }
    }
    if (entries.empty()) return Fail(kNoAdapter, "no USB serial port found: plug the SB-7740R in");
    bool found = false;
    for (const auto& entry : entries) {
      if (w_.interrupted()) return Interrupted();
      const bool answers = session_.FindAdapter(entry);
      found = found || answers;
      std::string state = answers ? "SB-7740R answers" : "no answer";
      if (!answers && session_.LastOpenFailure() == OpenFailure::NoPermission) {
        state = "no permission: add the user to the dialout group and log in again";
      } else if (!answers && session_.LastOpenFailure() == OpenFailure::NoSuchPort) {
        state = "no such port";
      }
      w_.out << entry << "\t" << state << (entry == remembered ? "\t(remembered)" : "") << "\n";
    }
    return found ? kOk : Fail(kNoAdapter, "the SB-7740R answers on none of these ports");
  }

  int ReadCommand() {
    DeviceImage image;
    if (const int code = ConnectAndRead(image); code != kOk) return code;
    session_.Close();
    const SettingsBlock block = image.Block();
    if (o_.json) {
      w_.out << "{";
      const char* comma = "";
      for (const Field& f : Fields()) {
        w_.out << comma << "\n  " << Json(f.jsonKey) << ": ";
        comma = ",";
        if (f.number) {
          // A number the block holds none of (NaN, a list value without an entry) is null.
          w_.out << NumberText(f, image).value_or("null");
        } else {
          w_.out << Json(ShownText(f, image, true, '.').value_or(""));
        }
        // The quantity's unit, which the range values are in.
        if (f.id == FieldId::Quantity) w_.out << ",\n  \"unit\": " << Json(UnitText(FieldOf(FieldId::LowerRange), block));
      }
      w_.out << ",\n  \"block\": " << Json(BlockHex(block)) << "\n}\n";
      return kOk;
    }
    for (const Field& f : Fields()) {
      if (f.deviceCaption == ControlId::Window || !Present(f, block)) continue;
      const std::string value =
          f.id == FieldId::DeviceType ? DeviceNameText(image) : ShownText(f, image, true, '.').value_or("");
      const std::string unit = UnitText(f, block);
      // What the transmitter holds is shown, never obeyed by the terminal.
      w_.out << FieldName(f) << ": " << Printable(value) << (unit.empty() ? "" : " " + unit) << "\n";
    }
    return kOk;
  }

  int Save() {
    DeviceImage image;
    if (const int code = ConnectAndRead(image); code != kOk) return code;
    session_.Close();
    std::string error;
    if (!WriteTransmitterSettingsFile(o_.operands[0], image.Block(), error)) return Fail(kFailed, error);
    w_.out << Identity(image) << ": saved to " << o_.operands[0] << "\n";
    return kOk;
  }

  int WriteCommand() {
    SettingsBlock block;
    if (const int code = LoadFile(o_.operands[0], block); code != kOk) return code;
    if (const int code = CheckServiceLog(); code != kOk) return code;
    DeviceImage before;
    if (const int code = ConnectAndRead(before); code != kOk) return code;
    const WriteTransaction write(before, block);
    w_.out << txt::kTransmitter.en << Identity(before) << "\n";
    ShowDifferences(before.Block(), write.Block(), true);
    w_.out << std::flush;
    if (!o_.yes) {
      w_.err << "Write these settings to the transmitter? [y/N] " << std::flush;
      std::string answer;
      const bool got = static_cast<bool>(std::getline(w_.in, answer));
      if (w_.interrupted()) return Interrupted();
      if (!got || (answer != "y" && answer != "Y" && answer != "yes")) {
        session_.Close();
        return Fail(kFailed, "nothing written");
      }
    }
    if (w_.interrupted()) return Interrupted();
    const int code = WriteVerifyLog(write);
    return code == kOk && w_.interrupted() ? kInterrupted : code;
  }

  int Compare() {
    std::string error;
    // Read once before the line is opened, so a bad file costs no link; compared once the block is in.
    if (!ReadTransmitterSettingsFile(o_.operands[0], error)) return Fail(kBadFile, error);
    DeviceImage image;
    if (const int code = ConnectAndRead(image); code != kOk) return code;
    session_.Close();
    const auto compared = CompareWithSettingsFile(image.Block(), o_.operands[0], o_.english, '.', error);
    if (!compared) return Fail(kBadFile, error);
    const SettingsDifferences& differences = *compared;
    w_.out << txt::kTransmitter(o_.english) << Identity(image) << "\n" << txt::kCompareFile(o_.english)
           << o_.operands[0] << "\n";
    for (const std::string& line : DifferenceLines(differences, o_.english)) w_.out << line << "\n";
    return differences.Same() ? kOk : kDiffers;
  }

  // Reads the service log only: nothing goes on the line.
  int Report() {
    std::optional<int32_t> serial;
    if (!o_.operands.empty()) {
      const std::string& s = o_.operands[0];
      int32_t n = 0;
      const auto res = std::from_chars(s.data(), s.data() + s.size(), n);
      if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
        return Fail(kUsage, "\"" + s + "\" is no serial number (krvctl --help lists the commands)");
      }
      serial = n;
    }
    const std::string log = ServiceLogPath(w_.settings);
    std::string error;
    const auto write = LastLoggedWrite(log, serial, error);
    if (!error.empty()) return Fail(kFailed, error);
    if (!write) {
      return Fail(kNotLogged, "the service log " + log + " holds no write" +
                                  (serial ? " to the transmitter " + std::to_string(*serial) : std::string()));
    }
    const std::string page = RecordPage(*write, o_.english);
    if (!o_.output) {
      w_.out << page << std::flush;
      return kOk;
    }
    if (!ReplaceFileAtomically(*o_.output, page, error)) return Fail(kFailed, "cannot write " + *o_.output + ": " + error);
    w_.out << write->entry.serialNumber << ": the record of the write of " << write->time << " is in " << *o_.output << "\n";
    return kOk;
  }

  int Monitor() {
    DeviceImage image;
    if (const int code = ConnectAndRead(image); code != kOk) return code;
    const QuantityRow& row = kQuantityTable[static_cast<std::size_t>(RowOfCode(image.Block().ConfigWord()))];
    const std::string unit(row.unitLabel);
    session_.StartMonitoring();
    // The window's recording format, so either opens what the other wrote.
    if (o_.csv) w_.out << kRecordingHeader << std::flush;
    // Each poll takes the frame and the answer pause; the rest of the period is waited before it.
    const auto gap = kLivePeriod - 3 * kByteDelay - kLiveAnswerPause;
    for (long n = 0; !o_.count || n < *o_.count; ++n) {
      if (w_.interrupted()) break;
      w_.clock.Sleep(gap);
      if (w_.interrupted()) break;
      LiveSample sample;
      const bool got = session_.PollLive(sample);
      // A silent transmitter is asked again; a port that fails will not come back by itself.
      if (!got && session_.PortFailed()) {
        session_.Close();
        return Fail(kNoReply, "the port " + PortEntry() +
                                  " failed (the SB-7740R unplugged, or its line gone): monitoring ended");
      }
      const std::string when = Iso8601Local(w_.now());
      const std::string value = got ? FormatLiveValue(DecodeLiveValue(sample, row), row, '.') : "";
      if (o_.csv) {
        w_.out << RecordingLine(w_.now(), value, unit, image.SerialNumber(), image.DeviceType());
      } else {
        w_.out << when << "  " << (got ? value + " " + unit : "no reply") << "\n";
      }
      w_.out << std::flush;
    }
    const bool stopped = w_.interrupted();
    session_.StopMonitoring();
    session_.Close();
    return stopped ? Fail(kInterrupted, "interrupted; monitoring switched off, the port is closed") : kOk;
  }

  int Batch() {
    SettingsBlock block;
    const std::string& path = o_.operands[0];
    if (const int code = LoadFile(path, block); code != kOk) return code;
    if (const int code = CheckServiceLog(); code != kOk) return code;
    std::vector<std::string> written, failed, again, skipped;
    std::vector<int32_t> done;  // serial numbers this batch wrote
    bool interrupted = false;
    bool said = false;  // the interruption was reported where it came
    for (;;) {
      w_.err << "Attach the next transmitter to the SB-7740R and press Enter (q and Enter, or Ctrl+D, to finish): "
             << std::flush;
      std::string answer;
      const bool got = static_cast<bool>(std::getline(w_.in, answer));
      if (w_.interrupted()) {
        interrupted = true;
        break;
      }
      if (!got || answer == "q" || answer == "Q") break;
      DeviceImage before;
      const int code = ConnectAndRead(before);
      if (code == kInterrupted) {
        said = true;
        interrupted = true;
        break;
      }
      if (code != kOk) {
        failed.push_back(code == kNoAdapter ? "adapter not found" : "no reply");
        continue;
      }
      const std::string serial = std::to_string(before.SerialNumber());
      const WriteTransaction write(before, block);
      bool warned = false;
      const bool goOn = WriteAgain(write, done, warned);
      if (w_.interrupted()) {
        session_.Close();
        interrupted = true;
        break;
      }
      if (!goOn) {
        session_.Close();
        skipped.push_back(serial);
        w_.out << Identity(before) << ": not written\n" << std::flush;
        continue;
      }
      w_.out << Identity(before) << ": writing " << path << "\n" << std::flush;
      const int result = WriteVerifyLog(write);
      done.push_back(before.SerialNumber());
      if (warned) again.push_back(serial);
      if (result == kOk) written.push_back(serial);
      // Written and verified, but with no line in the service log: not done as it must be.
      if (result == kFailed) failed.push_back(serial + ": verified, but the service log was not written");
      if (result == kVerifyFailed) failed.push_back(serial + ": verification differed");
      if (result == kNoReply) failed.push_back(serial + ": no reply to the verification read");
      if (w_.interrupted()) {
        interrupted = true;
        break;
      }
    }
    session_.Close();
    const auto list = [](const std::vector<std::string>& items) {
      std::string s;
      for (const auto& i : items) s += (s.empty() ? " (" : ", ") + i;
      return items.empty() ? s : s + ")";
    };
    w_.out << "Written and verified: " << written.size() << list(written) << "\n";
    w_.out << "Failed: " << failed.size() << list(failed) << "\n";
    if (!again.empty()) w_.out << "Written again after a warning: " << again.size() << list(again) << "\n";
    if (!skipped.empty()) w_.out << "Not written after a warning: " << skipped.size() << list(skipped) << "\n";
    w_.out << std::flush;
    if (interrupted) return said ? kInterrupted : Fail(kInterrupted, "interrupted between transmitters; the port is closed");
    return failed.empty() && skipped.empty() ? kOk : kFailed;
  }

  int History() {
    int32_t serial = 0;
    if (!o_.operands.empty()) {
      serial = static_cast<int32_t>(std::stol(o_.operands[0]));
    } else {
      DeviceImage image;
      if (const int code = ConnectAndRead(image); code != kOk) return code;
      session_.Close();
      serial = image.SerialNumber();
    }
    ServiceLogContent log;
    std::string error;
    if (!ReadServiceLog(ServiceLogPath(w_.settings), log, error)) return Fail(kFailed, error);
    const std::vector<LoggedWrite> writes = WritesTo(log, serial);
    if (o_.json) {
      w_.out << "[";
      for (std::size_t i = 0; i < writes.size(); ++i) {
        const LoggedWrite& h = writes[i];
        const ServiceLogEntry& e = h.entry;
        w_.out << (i ? "," : "") << "\n  {\"line\": " << h.line << ", \"time\": " << Json(h.time)
               << ", \"serialNumber\": " << e.serialNumber << ", \"deviceType\": " << e.deviceType
               << ", \"model\": " << Json(h.model) << ", \"computer\": " << Json(e.computer)
               << ", \"user\": " << Json(e.user) << ", \"programVersion\": " << Json(e.programVersion)
               << ", \"result\": " << Json(OutcomeText(e.outcome)) << ", \"beforeChain\": "
               << (h.beforeChain ? "true" : "false") << ", \"fingerprint\": " << Json(h.fingerprint)
               << ",\n   \"changes\": [";
        const SettingsDifferences d = CompareSettings(e.before, e.written, true, '.');
        for (std::size_t c = 0; c < d.fields.size(); ++c) {
          w_.out << (c ? ", " : "") << "{\"field\": " << Json(d.fields[c].name) << ", \"from\": "
                 << Json(d.fields[c].was) << ", \"to\": " << Json(d.fields[c].now) << "}";
        }
        w_.out << "],\n   \"before\": " << Json(BlockHex(e.before)) << ", \"written\": " << Json(BlockHex(e.written))
               << "}";
      }
      w_.out << (writes.empty() ? "]\n" : "\n]\n");
      return kOk;
    }
    if (writes.empty()) {
      w_.out << txt::kHistoryEmpty.en << serial << ".\n";
      return kOk;
    }
    w_.out << txt::kHistoryCaption.en << serial << ": " << writes.size() << (writes.size() == 1 ? " write" : " writes")
           << ", newest first (when | computer | user | result)\n";
    for (const LoggedWrite& h : writes) {
      w_.out << HistoryHeading(h, true) << "\n";
      for (const std::string& change : HistoryChanges(h, true, '.')) w_.out << "  " << change << "\n";
    }
    return kOk;
  }

  int VerifyLog() {
    const std::string path = o_.operands.size() > 1 ? o_.operands[1] : ServiceLogPath(w_.settings);
    if (!FileExists(path)) return Fail(kFailed, "there is no service log at " + path);
    std::string text, error;
    if (!ReadWholeFile(path, text, error, kMaxServiceLogSize)) {
      return Fail(kFailed, "cannot read the service log " + path + ": " + error);
    }
    const ChainCheck check = VerifyServiceLog(text);
    const std::string finding = path + ": " + DescribeChainCheck(check);
    if (check.fault != ChainFault::None) return Fail(kFailed, finding);
    w_.out << finding << "\n";
    return kOk;
  }

  // Before a batch writes a transmitter: said and asked when this batch wrote it already, or when the
  // log's last write to it left other settings. True to go on.
  bool WriteAgain(const WriteTransaction& write, const std::vector<int32_t>& done, bool& warned) {
    const DeviceImage& before = write.Before();
    const int32_t serial = before.SerialNumber();
    std::string reason;
    if (std::find(done.begin(), done.end(), serial) != done.end()) {
      reason = Identity(before) + " was written in this batch already";
    } else {
      ServiceLogContent log;
      std::string error;
      // An unreadable log is reported by the write's own log line; here it only tells nothing.
      if (ReadServiceLog(ServiceLogPath(w_.settings), log, error)) {
        const std::vector<LoggedWrite> writes = WritesTo(log, serial);
        if (!writes.empty()) {
          const SettingsDifferences d = CompareSettings(writes.front().entry.written, write.Block(), true, '.');
          if (!d.Same()) {
            reason = Identity(before) + " was written before with other settings (" + HistoryHeading(writes.front(), true) +
                     "); from those to these:";
            for (const std::string& line : ChangeLines(d, true)) reason += "\n  " + line;
          }
        }
      }
    }
    if (reason.empty()) return true;
    warned = true;
    w_.out << reason << "\n" << std::flush;
    if (o_.yes) return true;
    w_.err << "Write it again? [y/N] " << std::flush;
    std::string answer;
    const bool got = static_cast<bool>(std::getline(w_.in, answer));
    return got && (answer == "y" || answer == "Y" || answer == "yes");
  }

  CliWorld& w_;
  const Options& o_;
  ProgressBar bar_;
  ProgressClock clock_;
  SerialLink link_;
  TransmitterSession session_;  // the transmitter on the adapter: every step on the line goes through it
};

}  // namespace

int RunKrvctl(const std::vector<std::string>& args, CliWorld& world) {
  Options options;
  const std::string error = ParseArgs(args, options);
  if (options.help) {
    world.out << kHelp;
    return kOk;
  }
  if (options.version) {
    world.out << "krvctl " << KRV_VERSION << "\n";
    return kOk;
  }
  if (!error.empty()) {
    world.err << "krvctl: " << error << " (krvctl --help lists the commands)\n";
    return kUsage;
  }
  Krvctl krvctl(world, options);
  return krvctl.Run();
}

}  // namespace krv
