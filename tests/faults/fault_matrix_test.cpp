// The fault matrix: the window model on the virtual clock with scripted boxes, against the simulated
// adapter and transmitter on a pseudo-terminal, one row per fault. Whatever the fault, every row checks
// that the handlers return (no hang, no runaway of pauses), that exactly the boxes the fault calls for
// are shown, that the EditBlock holds what the user prepared, and that the line carried the frames of
// the user's own steps and nothing else.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "presentation/cp1250.h"
#include "presentation/texts.h"
#include "protocol/bytes.h"
#include "protocol/records.h"
#include "storage/service_log.h"
#include "storage/transmitter_settings_file.h"
#include "support/sim_model_fixture.h"

namespace krv::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using C = ControlId;

// A program whose pauses add up to this much is looping, whatever the fault.
constexpr std::chrono::milliseconds kAbsurdPauses{60000};
// A row that takes this long in real time is blocked in a call that never returns.
constexpr std::chrono::seconds kRowRealTimeLimit{60};

struct SeenBox {
  std::string caption;
  std::string text;
  Buttons buttons;
  bool operator==(const SeenBox&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SeenBox& b) {
  static const char* const kButtons[] = {"OK/Cancel", "Retry/Cancel", "Yes/No", "OK"};
  return os << "[" << b.caption << " | " << b.text << " | " << kButtons[static_cast<int>(b.buttons)] << "]";
}

SeenBox Box(const txt::Box& box, Buttons buttons, bool english = false) {
  return {box.caption(english), box.text(english), buttons};
}

std::string Hex(const uint8_t* data, std::size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0x0F];
  }
  return out;
}
std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }
template <std::size_t N>
std::string Hex(const std::array<uint8_t, N>& b) {
  return Hex(b.data(), N);
}

Bytes BlockBytes(const SettingsBlock& b) { return {b.bytes.begin(), b.bytes.end()}; }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Bytes Frame(char letter) { return {0x00, 0x21, static_cast<uint8_t>(letter)}; }
Bytes Handshake() { return {'?', '#'}; }
Bytes LinkFrames() { return Cat({Frame('C'), Frame('m'), Frame('T')}); }
// A write with monitoring off: stop, write and its block, then the verification read's stop and "T".
Bytes WriteFrames(const SettingsBlock& b) {
  return Cat({Frame('m'), Frame('f'), BlockBytes(b), Frame('m'), Frame('T')});
}

// Bytes 40..49 are the transmitter's own: every received image hands them to the EditBlock.
SettingsBlock WithPreserved(SettingsBlock block, const SettingsBlock& transmitter) {
  std::copy(transmitter.bytes.begin() + offs::Preserved1, transmitter.bytes.begin() + offs::PreservedEnd,
            block.bytes.begin() + offs::Preserved1);
  return block;
}

// What a row expects once its steps are done; the row fills it in as it goes.
struct Expected {
  std::vector<SeenBox> boxes;
  std::vector<std::string> errors;  // the class library's error boxes
  Bytes wire;                       // every byte the simulator received, in order
  std::optional<SettingsBlock> editBlock;
  bool terminated = false;
};

class FaultMatrix;

struct FaultRow {
  const char* name;
  void (*run)(FaultMatrix&, Expected&);
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

// Fails the process, naming the row, when a row is stuck in a call that does not return.
class Watchdog {
 public:
  Watchdog(std::string row, std::chrono::seconds limit)
      : row_(std::move(row)), thread_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_changed_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "fault row %s: still running after %llds, the program hangs\n", row_.c_str(),
                         static_cast<long long>(limit.count()));
            std::_Exit(EXIT_FAILURE);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    thread_.join();
  }

 private:
  std::string row_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread thread_;
};

struct Runaway : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Another program holding the port: its descriptor keeps the exclusive lock on the device.
class PortHolder {
 public:
  explicit PortHolder(std::string path) : path_(std::move(path)) {}
  ~PortHolder() { Release(); }
  void Take() {
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
    ASSERT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

class FaultMatrix : public SimModelFixture, public ::testing::WithParamInterface<FaultRow> {
 public:
  using SimModelFixture::ReadSettingsFile;
  using SimModelFixture::Sim;
  using SimModelFixture::Ticks;
  using SimModelFixture::Wire;
  using SimModelFixture::WriteSettingsFile;
  using ModelFixture::Click;
  using ModelFixture::clock;
  using ModelFixture::Enabled;
  using ModelFixture::Folder;
  using ModelFixture::host;
  using ModelFixture::model;
  using ModelFixture::SettingsPath;
  using ModelFixture::state;
  using ModelFixture::Text;
  using ModelFixture::Toggle;
  using ModelFixture::TypeAndLeave;
  using ModelFixture::Visible;

  // The simulator on its pseudo-terminal, the window built, and every pause of the program checked
  // against the runaway bound before the simulator answers.
  //
  // The model knows the port by a device node of its own that goes away when the line drops, as an
  // unplugged adapter's does. Opening the pseudo-terminal's own path again after a drop could reach a
  // new terminal of the same number, made meanwhile by another test running alongside.
  void Start(sim::Options options = {}) {
    StartSim(std::move(options));
    port = (Folder() / "ttyKRV0").string();
    std::filesystem::create_symlink(Sim().SlavePath(), port);
    ports = {port};
    clock.onSleep = [this] {
      if (clock.now > kAbsurdPauses) throw Runaway("the program's pauses passed " +
                                                   std::to_string(kAbsurdPauses.count()) + " ms");
      Sim().Pump();
      if (Sim().Dropped()) RemoveDeviceNode();
      if (afterPump) afterPump();
    };
    start = state().editBlock;
  }
  void Unplug() {
    Sim().DropLine();
    RemoveDeviceNode();
  }
  void RemoveDeviceNode() {
    std::error_code ignored;
    std::filesystem::remove(port, ignored);
  }

  // The main button, with the answers for the boxes it is expected to raise.
  void Press(std::initializer_list<bool> answers) {
    host.answers.insert(host.answers.end(), answers);
    Click(C::MainButton);
  }
  void SendButton() { Click(C::SendButton); }
  std::string MainCaption() { return Text(C::MainButton); }

  // The road up to a linked transmitter, with its boxes and bytes.
  void FindAndLink(Expected& e) {
    Press({true});
    Press({true});
    Ticks(6);
    ASSERT_TRUE(state().connected);
    e.boxes.push_back(Box(txt::kPlugAdapter, Buttons::OkCancel, state().english));
    e.boxes.push_back(Box(txt::kLinkDevice, Buttons::OkCancel, state().english));
    e.wire = Cat({Handshake(), LinkFrames()});
    e.editBlock = WithPreserved(start, Transmitter());
  }

  const SettingsBlock& Transmitter() { return Sim().Dev().Block(); }

  std::string port;                    // the port entry of the simulated adapter
  SettingsBlock start;                 // the EditBlock before the row's first step
  std::function<void()> afterPump;     // runs after the simulator's answer at every pause
};

// --- the adapter search -------------------------------------------------------------------------

void NoAdapter(FaultMatrix& t, Expected& e) {
  sim::Options o;
  o.adapterPresent = false;
  t.Start(o);
  t.Press({true, true});  // plug-in box OK; nothing answers "?": Retry
  EXPECT_TRUE(t.state().rescanRequested);
  EXPECT_FALSE(t.Visible(C::MainButton));  // hidden until the search is run again
  t.host.answers = {true, false};
  t.Ticks(1);  // the search again, then Cancel
  e.boxes = {Box(txt::kPlugAdapter, Buttons::OkCancel), Box(txt::kAdapterNotFound, Buttons::RetryCancel),
             Box(txt::kPlugAdapter, Buttons::OkCancel), Box(txt::kAdapterNotFound, Buttons::RetryCancel)};
  e.wire = {'?', '?'};  // an unanswered "?" is not followed by "#"
  e.terminated = true;
  e.editBlock = t.start;
  EXPECT_FALSE(std::filesystem::exists(t.SettingsPath()));
  EXPECT_FALSE(t.model().Link().Valid());
}

void WrongSecondHandshakeByte(FaultMatrix& t, Expected& e) {
  sim::Options o;
  o.adapterAnswer2 = 'X';
  t.Start(o);
  t.WriteSettingsFile(t.port);
  const std::string remembered = t.ReadSettingsFile();
  t.Press({true, false});  // plug-in box OK; refused on the remembered port and in the list: Cancel
  e.boxes = {Box(txt::kPlugAdapter, Buttons::OkCancel), Box(txt::kAdapterNotFound, Buttons::RetryCancel)};
  e.wire = Cat({Handshake(), Handshake()});
  e.terminated = true;
  e.editBlock = t.start;
  EXPECT_EQ(t.ReadSettingsFile(), remembered);  // a refused port is never remembered
  EXPECT_EQ(t.MainCaption(), "Start");
}

void AdapterUnpluggedDuringSearch(FaultMatrix& t, Expected& e) {
  sim::Options o;
  o.dropAfter = 1;  // the line goes with the first "?"
  t.Start(o);
  t.Press({true, true});  // plug-in box OK; Retry
  ASSERT_TRUE(t.Sim().Dropped());
  t.host.answers = {true, false};
  t.Ticks(1);  // the search again finds no device at all: Cancel
  e.boxes = {Box(txt::kPlugAdapter, Buttons::OkCancel), Box(txt::kAdapterNotFound, Buttons::RetryCancel),
             Box(txt::kPlugAdapter, Buttons::OkCancel), Box(txt::kAdapterNotFound, Buttons::RetryCancel)};
  e.wire = {'?'};
  e.terminated = true;
  e.editBlock = t.start;
  EXPECT_EQ(t.Text(C::PortBox), t.port);  // the last entry probed
  EXPECT_FALSE(t.model().Link().Valid());
}

void PortHeldByAnotherProgram(FaultMatrix& t, Expected& e) {
  t.Start();
  t.Click(C::EnglishFlagSmall);  // this row in English
  PortHolder other(t.port);
  other.Take();
  t.Press({true, true});  // the search skips the held port: Retry
  other.Release();
  t.host.answers = {true};
  t.Ticks(1);  // found once the other program let go
  ASSERT_EQ(t.MainCaption(), "Connect");

  other.Take();
  t.Press({true, true});  // link box OK; "Cannot open port ..." OK
  EXPECT_TRUE(t.Visible(C::MainButton));
  EXPECT_EQ(t.MainCaption(), "Connect");
  EXPECT_FALSE(t.model().Link().Valid());
  other.Release();
  t.Press({true});
  t.Ticks(6);
  EXPECT_TRUE(t.state().connected);

  const bool en = true;
  e.boxes = {Box(txt::kPlugAdapter, Buttons::OkCancel, en), Box(txt::kAdapterNotFound, Buttons::RetryCancel, en),
             Box(txt::kPlugAdapter, Buttons::OkCancel, en), Box(txt::kLinkDevice, Buttons::OkCancel, en),
             {txt::kLinkDevice.caption.en, txt::kCannotOpenPortPrefix.en + t.port, Buttons::Ok},
             Box(txt::kLinkDevice, Buttons::OkCancel, en)};
  e.wire = Cat({Handshake(), LinkFrames()});
  e.editBlock = WithPreserved(t.start, t.Transmitter());
}

// --- the settings file --------------------------------------------------------------------------

// A settings file that cannot be written, for root as well: its path is a directory.
void IniUnwritable(FaultMatrix& t, Expected& e) {
  t.Start();
  ASSERT_TRUE(std::filesystem::create_directories(t.SettingsPath()));
  t.Press({true});
  e.boxes = {Box(txt::kPlugAdapter, Buttons::OkCancel)};
  e.errors = {txt::kUnableToWrite + t.SettingsPath()};
  // The adapter counts as found all the same, and linking goes on from there.
  EXPECT_EQ(t.MainCaption(), "Połącz");
  EXPECT_TRUE(t.Visible(C::MainButton));
  EXPECT_TRUE(t.Visible(C::SearchStatus));  // the library's error ended the search there
  t.Press({true});
  t.Ticks(6);
  EXPECT_TRUE(t.state().connected);
  e.boxes.push_back(Box(txt::kLinkDevice, Buttons::OkCancel));
  e.wire = Cat({Handshake(), LinkFrames()});
  e.editBlock = WithPreserved(t.start, t.Transmitter());
}

// A settings file that names no usable port: one failed probe of what it holds (which never opens,
// so nothing reaches the line), then the list, and the port found is written over it.
void RememberedNothing(FaultMatrix& t, Expected& e, const std::string& contents) {
  t.Start();
  {
    std::ofstream(t.SettingsPath(), std::ios::binary) << contents;
  }
  t.Press({true});
  e.boxes = {Box(txt::kPlugAdapter, Buttons::OkCancel)};
  e.wire = Handshake();
  e.editBlock = t.start;
  EXPECT_EQ(t.MainCaption(), "Połącz");
  EXPECT_FALSE(t.Visible(C::SearchStatus));
  EXPECT_NE(t.ReadSettingsFile().find("Name=" + t.port), std::string::npos) << t.ReadSettingsFile();
}

void IniEmpty(FaultMatrix& t, Expected& e) { RememberedNothing(t, e, ""); }
void IniWithoutKey(FaultMatrix& t, Expected& e) { RememberedNothing(t, e, "[ComPort]\nPort=COM3\n"); }
// Reading it fails, which must not pass for a failure to write it.
void IniGarbage(FaultMatrix& t, Expected& e) {
  static const char kGarbage[] =
      "\xFF\xFE\x00\x01[ComPort\n==\n[]]\nName\x01=\x02\x7F\x80\xC3\n\\\\\n[ComPort]\nName=\x01\x02\xFF junk \"\n";
  RememberedNothing(t, e, std::string(kGarbage, sizeof kGarbage - 1));
}

// A remembered entry naming an ordinary file: it opens, but it is no terminal, so the probe closes it
// again without writing a byte to it, and the search goes on to the list.
void IniNamesARegularFile(FaultMatrix& t, Expected& e) {
  t.Start();
  const std::string notes = (t.Folder() / "notes.txt").string();
  std::ofstream(notes) << "not a port\n";
  t.WriteSettingsFile(notes);
  t.Press({true});
  e.boxes = {Box(txt::kPlugAdapter, Buttons::OkCancel)};
  e.wire = Handshake();
  e.editBlock = t.start;
  std::ifstream in(notes);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a port\n");
  EXPECT_NE(t.ReadSettingsFile().find("Name=" + t.port), std::string::npos);
  EXPECT_FALSE(t.model().Link().Valid());
}

// --- the transmitter ----------------------------------------------------------------------------

void SilentOnLink(FaultMatrix& t, Expected& e) {
  sim::Options o;
  o.transmitterSilent = true;
  t.Start(o);
  t.Press({true});
  t.Press({true, true, false});  // link box OK; no reply: Retry; the box before linking again: Cancel
  t.Ticks(6);
  e.boxes = {Box(txt::kPlugAdapter, Buttons::OkCancel), Box(txt::kLinkDevice, Buttons::OkCancel),
             Box(txt::kNoDeviceResponse, Buttons::RetryCancel), Box(txt::kDisconnectDevice, Buttons::OkCancel)};
  e.wire = Cat({Handshake(), LinkFrames()});
  e.terminated = true;
  e.editBlock = t.start;
  EXPECT_EQ(Hex(t.state().deviceImage.bytes), Hex(DeviceImage{}.bytes));
  EXPECT_FALSE(t.model().Link().Valid());
}

// The line drops right after the link command: the rest of linking goes nowhere, and linking again
// finds no port to open.
void LineDroppedWhileLinking(FaultMatrix& t, Expected& e) {
  t.Start();
  t.Press({true});
  t.Sim().Dev().MutableOptions().dropAfter = static_cast<int>(t.Wire().size() + 3);
  t.Press({true, true, true, true, true});  // link; no reply: Retry; OK; link again; "Cannot open port"
  t.Ticks(6);
  ASSERT_TRUE(t.Sim().Dropped());
  e.boxes = {Box(txt::kPlugAdapter, Buttons::OkCancel),
             Box(txt::kLinkDevice, Buttons::OkCancel),
             Box(txt::kNoDeviceResponse, Buttons::RetryCancel),
             Box(txt::kDisconnectDevice, Buttons::OkCancel),
             Box(txt::kLinkDevice, Buttons::OkCancel),
             {txt::kLinkDevice.caption.pl, txt::kCannotOpenPortPrefix.pl + t.port, Buttons::Ok}};
  e.wire = Cat({Handshake(), Frame('C')});
  e.editBlock = t.start;
  EXPECT_TRUE(t.Visible(C::MainButton));
  EXPECT_EQ(t.MainCaption(), "Połącz");
  EXPECT_FALSE(t.state().readPending);
  EXPECT_FALSE(t.model().Link().Valid());
}

void ShortReplyOnLink(FaultMatrix& t, Expected& e) {
  sim::Options o;
  o.shortReply = 10;
  t.Start(o);
  t.Press({true});
  t.Press({true, true, true, true, false});  // link; Retry; OK; link again; Cancel
  t.Ticks(6);
  t.Ticks(6);
  e.boxes = {Box(txt::kPlugAdapter, Buttons::OkCancel),       Box(txt::kLinkDevice, Buttons::OkCancel),
             Box(txt::kNoDeviceResponse, Buttons::RetryCancel), Box(txt::kDisconnectDevice, Buttons::OkCancel),
             Box(txt::kLinkDevice, Buttons::OkCancel),        Box(txt::kNoDeviceResponse, Buttons::RetryCancel)};
  e.wire = Cat({Handshake(), LinkFrames(), LinkFrames()});
  e.terminated = true;
  e.editBlock = t.start;  // no image, so not even the preserved words were taken over
  EXPECT_EQ(Hex(t.state().deviceImage.bytes), Hex(DeviceImage{}.bytes));
  EXPECT_FALSE(t.state().connected);
}

// A write verified by a short reply: the image keeps the last whole reply, never a mix of both.
void ShortReplyOnVerification(FaultMatrix& t, Expected& e) {
  t.Start();
  t.FindAndLink(e);
  const DeviceImage first = t.state().deviceImage;
  t.TypeAndLeave(C::LowerField, "-50");  // the lower range lies in the reply's first 10 bytes
  SettingsBlock prepared = *e.editBlock;
  prepared.SetRangeLow(-50.0f);
  t.Sim().Dev().MutableOptions().shortReply = 10;
  t.host.answers = {false};  // "Repeat reading?" No
  t.SendButton();
  t.Ticks(6);
  e.boxes.push_back(Box(txt::kRepeatReading, Buttons::YesNo));
  e.wire = Cat({e.wire, WriteFrames(prepared)});
  e.editBlock = prepared;
  EXPECT_EQ(Hex(t.state().deviceImage.bytes), Hex(first.bytes));
  EXPECT_EQ(t.Text(C::DeviceLowerBox), "-60");  // the panel still shows the whole reply it had
  EXPECT_TRUE(t.Visible(C::MainButton));
}

void SilentOnVerificationRead(FaultMatrix& t, Expected& e) {
  sim::Options o;
  o.silentAfterWrite = true;
  t.Start(o);
  t.FindAndLink(e);
  t.TypeAndLeave(C::TagField, "PIEC-2");
  SettingsBlock prepared = *e.editBlock;
  prepared.SetTagBytes(reinterpret_cast<const uint8_t*>("PIEC-2"), 6);
  t.host.answers = {true, false};  // "Repeat reading?" Yes, then No
  t.SendButton();
  t.Ticks(6);
  t.Ticks(6);
  EXPECT_TRUE(t.Visible(C::MainButton));
  EXPECT_FALSE(t.Enabled(C::EditorPanel));
  t.Press({});  // Rozłącz
  EXPECT_EQ(t.MainCaption(), "Połącz");
  EXPECT_TRUE(t.Enabled(C::EditorPanel));
  EXPECT_FALSE(t.state().verifyPending);
  e.boxes.push_back(Box(txt::kRepeatReading, Buttons::YesNo));
  e.boxes.push_back(Box(txt::kRepeatReading, Buttons::YesNo));
  e.wire = Cat({e.wire, WriteFrames(prepared), Frame('m'), Frame('T')});
  e.editBlock = prepared;
}

void AlteredVerification(FaultMatrix& t, Expected& e) {
  sim::Options o;
  o.alterVerification = true;
  t.Start(o);
  t.FindAndLink(e);
  t.host.answers = {true, false};  // "Repeat writing?" Yes, then No
  t.SendButton();
  t.Ticks(6);
  t.Ticks(6);
  e.boxes.push_back(Box(txt::kRepeatWriting, Buttons::YesNo));
  e.boxes.push_back(Box(txt::kRepeatWriting, Buttons::YesNo));
  e.wire = Cat({e.wire, WriteFrames(*e.editBlock), WriteFrames(*e.editBlock)});
  EXPECT_EQ(t.Sim().Dev().WritesReceived(), 2u);
  EXPECT_TRUE(t.state().connected);
  EXPECT_TRUE(t.Enabled(C::EditorPanel));
  EXPECT_TRUE(t.Visible(C::MainButton) && t.Visible(C::CopyButton) && t.Visible(C::SendButton));
  EXPECT_FALSE(BlocksEqual(t.state().editBlock, t.state().deviceImage));
}

// The line drops after 20 of the 64 data bytes: every later call on the port fails with EIO.
void LineDroppedMidWrite(FaultMatrix& t, Expected& e) {
  t.Start();
  t.FindAndLink(e);
  t.TypeAndLeave(C::UpperField, "10");
  SettingsBlock prepared = *e.editBlock;
  prepared.SetRangeHigh(10.0f);
  ASSERT_EQ(Hex(t.state().editBlock.bytes), Hex(prepared.bytes));
  const std::size_t dropAt = t.Wire().size() + 6 + 20;  // m, f and 20 data bytes
  t.Sim().Dev().MutableOptions().dropAfter = static_cast<int>(dropAt);

  t.host.answers = {true, false};  // "Repeat reading?" Yes, then No
  t.SendButton();
  ASSERT_TRUE(t.Sim().Dropped());
  t.Ticks(6);
  t.Ticks(6);
  EXPECT_TRUE(t.Visible(C::MainButton));
  t.Press({});  // Rozłącz
  EXPECT_EQ(t.MainCaption(), "Połącz");
  EXPECT_FALSE(t.model().Link().Valid());
  EXPECT_TRUE(t.Enabled(C::EditorPanel));
  EXPECT_EQ(t.Text(C::UpperField), "10");
  t.Press({true, true});  // linking again: the port is gone, "Cannot open port ..." OK
  EXPECT_TRUE(t.Visible(C::MainButton));
  EXPECT_EQ(t.MainCaption(), "Połącz");

  e.boxes.push_back(Box(txt::kRepeatReading, Buttons::YesNo));
  e.boxes.push_back(Box(txt::kRepeatReading, Buttons::YesNo));
  e.boxes.push_back(Box(txt::kLinkDevice, Buttons::OkCancel));
  e.boxes.push_back({txt::kLinkDevice.caption.pl, txt::kCannotOpenPortPrefix.pl + t.port, Buttons::Ok});
  const Bytes planned = Cat({e.wire, WriteFrames(prepared)});
  e.wire.assign(planned.begin(), planned.begin() + static_cast<std::ptrdiff_t>(dropAt));
  e.editBlock = prepared;
}

// The line drops while live values are shown: the polls find nothing and the last value stays, no box
// comes up, and unticking and disconnecting still work.
void LineDroppedWhileMonitoring(FaultMatrix& t, Expected& e) {
  sim::Options o;
  o.liveValue = -4.56f;
  t.Start(o);
  t.FindAndLink(e);
  t.Toggle(C::MonitorBox, true);
  ASSERT_TRUE(t.state().monitorActive);
  t.model().LiveTick();
  EXPECT_EQ(t.Text(C::LiveValueBox), "-4,6");
  t.Unplug();
  t.model().LiveTick();
  t.model().LiveTick();
  EXPECT_EQ(t.Text(C::LiveValueBox), "-4,6");
  t.Toggle(C::MonitorBox, false);
  EXPECT_FALSE(t.state().monitorActive);
  t.Press({});  // Rozłącz
  EXPECT_EQ(t.MainCaption(), "Połącz");
  EXPECT_FALSE(t.model().Link().Valid());
  e.wire = Cat({e.wire, Frame('M'), Frame('A')});
}

// Junk that reaches the line between the link command and the read request (a transmitter waking up)
// is purged before "T": the image is the transmitter's.
void JunkBeforeReadRequest(FaultMatrix& t, Expected& e) {
  t.Start();
  const Bytes junk = {0x00, 0x21, 'T', 0xFF, 0x55, 0xAA, '?', '#', 0x00, 0x7F, 0x80, 0x01};
  bool injected = false;
  t.afterPump = [&] {
    const Bytes w = t.Wire();
    if (injected || w.size() < 3 || !std::equal(w.end() - 3, w.end(), Frame('C').begin())) return;
    ASSERT_EQ(::write(t.Sim().MasterFd(), junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
    // The pseudo-terminal hands bytes on in the background: wait until the tool's side counts them.
    const auto until = std::chrono::steady_clock::now() + 1s;
    while (t.model().Link().BytesWaiting() < static_cast<int>(junk.size()) && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    injected = t.model().Link().BytesWaiting() == static_cast<int>(junk.size());
  };
  t.FindAndLink(e);
  t.afterPump = nullptr;
  EXPECT_TRUE(injected);
  const DeviceImage& image = t.state().deviceImage;
  EXPECT_EQ(Hex(image.Block().bytes), Hex(t.Transmitter().bytes));
  EXPECT_EQ(image.DeviceType(), kTypeKrv61);
  EXPECT_EQ(image.SerialNumber(), 61001);
  EXPECT_EQ(t.Text(C::SerialBox), "61001");
  EXPECT_EQ(t.Text(C::DeviceTagBox), "KRV-TEST");
}

// Junk that reaches the line after the read request, ahead of a whole reply: more than 128 bytes
// waiting is no image either, since the first 128 would be the reply shifted by the junk, which the copy
// button would then write to the transmitter. Nothing is shown; the user is asked as for no reply.
void JunkAfterReadRequest(FaultMatrix& t, Expected& e) {
  sim::Options o;
  o.garbageBeforeReply = {0x00, 0x21, '?', 0xFF, 0x55};
  t.Start(o);
  t.Press({true});
  t.Press({true, false});  // link; Cancel in the no-reply box
  t.Ticks(6);
  e.boxes = {Box(txt::kPlugAdapter, Buttons::OkCancel), Box(txt::kLinkDevice, Buttons::OkCancel),
             Box(txt::kNoDeviceResponse, Buttons::RetryCancel)};
  e.wire = Cat({Handshake(), LinkFrames()});
  e.terminated = true;
  e.editBlock = t.start;
  EXPECT_EQ(Hex(t.state().deviceImage.bytes), Hex(DeviceImage{}.bytes));
  EXPECT_FALSE(t.state().connected);
}

// NaN and both infinities stored in the transmitter's reals: shown as such, the rest of the panel
// filled, the buttons there. Copied into the editor they stay what they are until the user replaces
// them; the upper field cannot be judged against a lower value that is no number.
void NanAndInfinitiesInImage(FaultMatrix& t, Expected& e) {
  sim::Options o;
  o.block.SetConfigWord(static_cast<uint16_t>((o.block.ConfigWord() & 0xFFC0) | 4));  // ppm(V): pressure shown
  PutU32(&o.block.bytes[offs::RangeLow], 0x7FA00000u);  // a signalling NaN
  o.block.SetRangeHigh(INFINITY);
  o.block.SetPressure(-INFINITY);
  t.Start(o);
  t.FindAndLink(e);
  EXPECT_EQ(t.Text(C::DeviceLowerBox), "NAN");
  EXPECT_EQ(t.Text(C::DeviceUpperBox), "INF");
  EXPECT_EQ(t.Text(C::DevicePressureBox), "-INF");
  EXPECT_TRUE(t.Visible(C::DevicePressureBox));
  EXPECT_EQ(t.Text(C::DeviceTypeBox), "13024");
  EXPECT_EQ(t.Text(C::SerialBox), "61001");
  EXPECT_EQ(t.Text(C::DeviceQuantityBox), txt::kQuantityNames[2].pl);
  EXPECT_EQ(t.Text(C::DeviceTagBox), "KRV-TEST");
  EXPECT_EQ(t.Text(C::DeviceFilterRangeCBox), "500");
  EXPECT_EQ(t.Text(C::DeviceLowerUnit), "[ppm(V)]");
  EXPECT_TRUE(t.Visible(C::MainButton) && t.Visible(C::CopyButton) && t.Visible(C::SendButton));
  EXPECT_TRUE(t.Visible(C::DevicePanel));

  t.Click(C::CopyButton);  // copy
  const SettingsBlock copied = t.state().deviceImage.Block();
  EXPECT_EQ(Hex(t.state().editBlock.bytes), Hex(copied.bytes));
  EXPECT_EQ(t.Text(C::LowerField), "NAN");
  EXPECT_EQ(t.Text(C::UpperField), "INF");
  EXPECT_EQ(t.Text(C::PressureField), "-INF");

  t.Click(C::UpperField);  // the conversion error: nothing changes
  EXPECT_EQ(t.Text(C::UpperField), "INF");
  EXPECT_EQ(Hex(t.state().editBlock.bytes), Hex(copied.bytes));
  e.errors = {"'NAN' is not a valid floating point value"};

  t.Click(C::LowerField);  // replaced by the row's lowest value, and the upper field after it
  t.Click(C::PressureField);
  EXPECT_EQ(t.Text(C::LowerField), "0");
  EXPECT_EQ(t.Text(C::UpperField), "49000");
  EXPECT_EQ(t.Text(C::PressureField), "1013,25");
  SettingsBlock prepared = copied;
  prepared.SetRangeLow(0.0f);
  prepared.SetRangeHigh(49000.0f);
  prepared.SetPressure(1013.25f);

  t.SendButton();
  t.Ticks(6);  // the transmitter keeps what it got: verified silently
  e.wire = Cat({e.wire, WriteFrames(prepared)});
  e.editBlock = prepared;
  EXPECT_EQ(t.Text(C::DeviceLowerBox), "0");
}

// A tag typed with characters that code page 1250 has no byte for: each is stored as '?', and that
// is what the transmitter receives.
void TagOutsideCp1250(FaultMatrix& t, Expected& e) {
  t.Start();
  t.FindAndLink(e);
  t.TypeAndLeave(C::TagField, "Łódź☃€日本 Ωß");
  const Bytes tag = {0xA3, 0xF3, 'd', 0x9F, '?', 0x80, '?', '?', ' ', '?', 0xDF};
  ASSERT_EQ(Hex(Utf8ToCp1250("Łódź☃€日本 Ωß")), Hex(tag));
  SettingsBlock prepared = *e.editBlock;
  prepared.SetTagBytes(tag.data(), tag.size());
  t.SendButton();
  t.Ticks(6);
  e.wire = Cat({e.wire, WriteFrames(prepared)});
  e.editBlock = prepared;
  EXPECT_EQ(Hex(t.Transmitter().TagBytes()), Hex(prepared.TagBytes()));
  EXPECT_EQ(t.Text(C::DeviceTagBox), "Łódź?€?? ?ß");
}

// --- requests to end the program and the files around it -------------------------------------

// The data bytes out when the termination signal reached its handler (-1: not yet).
volatile sig_atomic_t termSeenAt = -1;
int dataBytesOut = 0;
extern "C" void NoteTermination(int) { termSeenAt = dataBytesOut; }

// A termination request in the middle of the block waits until the block is out: the transmitter is
// never left waiting for the rest of a block that the next byte would complete with garbage.
void SignalInTheMiddleOfTheData(FaultMatrix& t, Expected& e) {
  t.Start();
  t.FindAndLink(e);
  t.TypeAndLeave(C::UpperField, "10");
  SettingsBlock prepared = *e.editBlock;
  prepared.SetRangeHigh(10.0f);
  const std::size_t dataStart = t.Wire().size() + 6;  // m, f
  struct sigaction mine{}, before{};
  mine.sa_handler = NoteTermination;
  sigemptyset(&mine.sa_mask);
  sigaction(SIGTERM, &mine, &before);
  termSeenAt = -1;
  bool raised = false;
  t.afterPump = [&] {
    const std::size_t sent = t.Wire().size();
    dataBytesOut = sent > dataStart ? static_cast<int>(std::min<std::size_t>(sent - dataStart, kBlockSize)) : 0;
    if (!raised && dataBytesOut >= 27) {
      raised = true;
      ::raise(SIGTERM);
      EXPECT_EQ(termSeenAt, -1) << "the signal was not held";
    }
  };
  t.SendButton();
  EXPECT_EQ(termSeenAt, static_cast<int>(kBlockSize)) << "the signal came before the block was out";
  t.afterPump = nullptr;
  sigaction(SIGTERM, &before, nullptr);
  t.Ticks(6);
  e.wire = Cat({e.wire, WriteFrames(prepared)});
  e.editBlock = prepared;
  EXPECT_EQ(Hex(t.Transmitter().bytes), Hex(prepared.bytes));
}

// Files that cannot be loaded into the editor: one box naming the file and what is wrong, the editor
// as it was, nothing sent; a named pipe is never waited on.
void SettingsFileRefused(FaultMatrix& t, Expected& e, const std::string& path, const std::string& says) {
  t.Start();
  t.FindAndLink(e);
  t.host.files = {path};
  t.model().Run(FileCommand::LoadEditorSettings);
  e.boxes.push_back({txt::kSettingsFileCaption.pl, path + says, Buttons::Ok});
}
void CutSettingsFile(FaultMatrix& t, Expected& e) {
  const std::string path = (t.Folder() / "cut.krv").string();
  SettingsBlock other = sim::Options::DefaultBlock();
  other.SetRangeHigh(5.0f);
  const std::string text = FormatTransmitterSettings(other);
  std::ofstream(path, std::ios::binary) << text.substr(0, text.find("Block:"));  // cut at a line end
  const auto lines = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(text.find("Block:")), '\n');
  SettingsFileRefused(t, e, path, ":" + std::to_string(lines) + ": no \"End\" line: the file was cut short");
}
void SettingsFileIsAFifo(FaultMatrix& t, Expected& e) {
  const std::string path = (t.Folder() / "pipe.krv").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  SettingsFileRefused(t, e, path, ": a named pipe (FIFO), not a regular file");
}

// A service log cut inside its last line: the write's line starts a line of its own.
void LogWithoutItsLastLineEnd(FaultMatrix& t, Expected& e) {
  t.Start();
  const std::string log = (t.Folder() / kServiceLogName).string();
  std::ofstream(log, std::ios::binary) << kServiceLogHeader << "2026-12-15T09:23:07+01:00,61001,13024,KRV-61,01";
  t.FindAndLink(e);
  t.TypeAndLeave(C::UpperField, "10");
  SettingsBlock prepared = *e.editBlock;
  prepared.SetRangeHigh(10.0f);
  t.SendButton();
  t.Ticks(6);
  e.wire = Cat({e.wire, WriteFrames(prepared)});
  e.editBlock = prepared;
  std::ifstream in(log, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  const std::string cutLine = "2026-12-15T09:23:07+01:00,61001,13024,KRV-61,01\r\n";
  const auto at = text.find(cutLine);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string added = text.substr(at + cutLine.size());
  EXPECT_TRUE(added.ends_with(",verified\r\n")) << added;
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
}

const FaultRow kFaults[] = {
    {"noAdapter", NoAdapter},
    {"wrongSecondHandshakeByte", WrongSecondHandshakeByte},
    {"adapterUnpluggedDuringSearch", AdapterUnpluggedDuringSearch},
    {"portHeldByAnotherProgram", PortHeldByAnotherProgram},
    {"iniUnwritable", IniUnwritable},
    {"iniEmpty", IniEmpty},
    {"iniWithoutKey", IniWithoutKey},
    {"iniGarbage", IniGarbage},
    {"iniNamesARegularFile", IniNamesARegularFile},
    {"silentOnLink", SilentOnLink},
    {"lineDroppedWhileLinking", LineDroppedWhileLinking},
    {"shortReplyOnLink", ShortReplyOnLink},
    {"shortReplyOnVerification", ShortReplyOnVerification},
    {"silentOnVerificationRead", SilentOnVerificationRead},
    {"alteredVerification", AlteredVerification},
    {"lineDroppedMidWrite", LineDroppedMidWrite},
    {"lineDroppedWhileMonitoring", LineDroppedWhileMonitoring},
    {"junkBeforeReadRequest", JunkBeforeReadRequest},
    {"junkAfterReadRequest", JunkAfterReadRequest},
    {"nanAndInfinitiesInImage", NanAndInfinitiesInImage},
    {"tagOutsideCp1250", TagOutsideCp1250},
    {"signalInTheMiddleOfTheData", SignalInTheMiddleOfTheData},
    {"cutSettingsFile", CutSettingsFile},
    {"settingsFileIsAFifo", SettingsFileIsAFifo},
    {"logWithoutItsLastLineEnd", LogWithoutItsLastLineEnd},
};

TEST_P(FaultMatrix, keepsWorkingSaysWhatFailedAndSendsOnlyWhatWasAskedFor) {
  Watchdog watchdog(GetParam().name, kRowRealTimeLimit);
  Expected e;
  GetParam().run(*this, e);
  if (HasFatalFailure()) return;

  std::vector<SeenBox> seen;
  for (const auto& b : host.boxes) seen.push_back({b.caption, b.text, b.buttons});
  EXPECT_EQ(seen, e.boxes);
  EXPECT_EQ(host.errors, e.errors);
  EXPECT_TRUE(host.answers.empty()) << "the row scripted answers for boxes that never came";
  EXPECT_EQ(host.terminated, e.terminated);
  // The controller closes the port before it ends the program.
  if (e.terminated) {
    EXPECT_FALSE(model().Link().Valid());
  }
  ASSERT_TRUE(e.editBlock.has_value()) << "the row must say what the EditBlock holds";
  EXPECT_EQ(Hex(state().editBlock.bytes), Hex(e.editBlock->bytes));
  EXPECT_EQ(Hex(Wire()), Hex(e.wire));
  EXPECT_LE(clock.now, kAbsurdPauses);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv::test
