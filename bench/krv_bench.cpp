// krv-bench: what the tool costs in time and memory, in real time, against the simulated SB-7740R and
// transmitter on a pseudo-terminal answering at the line's real pace. Prints one table; asserts nothing.
//   krv-bench [--runs N] [--trace FILE]
//
// Then krvctl's read and write run in-process against the same paced simulator, with the real clock and
// backend, for the command line's own figures beside the window's.
//
// Start-up and peak memory come from krv-bench-startup (the program's own main() that quits at its first
// shown window), spawned N times in turn with krv-bench-bare, a bare Qt Widgets window on the same probe,
// as the yardstick. The rest drives the real window with the real clock and serial backend through one
// job: search, link, write, one live poll, ten idle seconds, disconnect. Every line figure is read from
// the simulator's byte log, which shares this process's steady clock; the press of a button and the
// moment the window shows a result are taken here, around the handlers, never from inside them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sstream>

#include "cli/krvctl.h"
#include "presentation/texts.h"
#include "protocol/commands.h"
#include "storage/ini_settings_file.h"
#include "pty.h"
#include "serial/discovery.h"
#include "serial/serial_backend.h"
#include "model/host.h"
#include "qt/main_window.h"
#include "qt/qt_host.h"
#include "storage/transmitter_settings_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using std::chrono::milliseconds;

constexpr double kByteTimeMs = 1000.0 * 10 / 2400;  // start bit, 8 data bits, stop bit at 2400 baud
constexpr double kBytePauseMs = krv::ProgramState::ByteDelayMs;
constexpr double kAfterWriteLetterMs = 1000;
constexpr double kMedianExcessLimitMs = 2;
constexpr milliseconds kIdleSpan{10000};

double Ms(TimePoint from, TimePoint to) { return std::chrono::duration<double, std::milli>(to - from).count(); }

std::string Format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---------------------------------------------------------------------------------------------------
// Start-up and peak memory of the program, each run a fresh process.

struct Startup {
  double ms = -1;     // spawn to the first shown window
  long maxRssKb = 0;  // peak resident set of the whole run
  std::string failure;
};

Startup SpawnUntilShown(const std::string& program, const char* platform) {
  Startup result;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {-1, 0, "pipe failed"};
  const TimePoint start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return {-1, 0, "fork failed"};
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);  // Qt's start-up notes would break up the table
    ::setenv("QT_QPA_PLATFORM", platform, 1);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);

  std::string got;
  const TimePoint until = start + std::chrono::seconds(30);
  while (got.find('\n') == std::string::npos && Clock::now() < until) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::max(1.0, Ms(Clock::now(), until)))) <= 0) continue;
    char buf[64];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  const TimePoint shown = Clock::now();
  ::close(out[0]);
  if (got.rfind("shown\n", 0) != 0) ::kill(pid, SIGKILL);

  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (got.rfind("shown\n", 0) != 0) {
    result.failure = "no window shown (exit status " + std::to_string(status) + ")";
    return result;
  }
  result.ms = Ms(start, shown);
  result.maxRssKb = usage.ru_maxrss;
  return result;
}

// ---------------------------------------------------------------------------------------------------
// The window's job, driven as a user would, with every box answered with its positive button. A turn of
// the message loop is the program's own.

class BenchHost final : public krv::Host {
 public:
  bool Ask(const std::string& caption, const std::string&, krv::Buttons) override {
    boxes.push_back(caption);
    return true;
  }
  void ErrorBox(const std::string& text) override { errors.push_back(text); }
  std::string ChooseFile(const krv::FileChoice&) override { return {}; }
  int ChooseFromTable(const krv::TableChoice&) override { return -1; }
  bool OpenDocument(const std::string&) override { return false; }
  void ProcessMessages() override { program_.ProcessMessages(); }
  void Repaint() override {}
  void Terminate() override { terminated = true; }

  std::vector<std::string> boxes;
  std::vector<std::string> errors;
  bool terminated = false;

 private:
  krv::QtHost program_;
};

void RunFor(milliseconds span) {
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
}

// Turns the event loop until `done` holds; the moment is taken right after the handler that made it so.
std::optional<TimePoint> Await(const std::function<bool()>& done, milliseconds limit) {
  QTimer nudge;  // wakes the loop every millisecond so `done` is looked at promptly
  nudge.start(1);
  const TimePoint until = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= until) return std::nullopt;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return Clock::now();
}

struct Marks {
  TimePoint pressStart, searchDone;
  TimePoint pressLink;
  std::optional<TimePoint> panelShown;
  TimePoint pressSend, sendReturned;
  std::optional<TimePoint> verified;
  TimePoint monitorOn;
  std::optional<TimePoint> valueShown;
  bool adapterFound = false;
  bool timersRunning = false;
  double idleCpuMs = -1;
  double idleWallMs = 0;
  std::vector<TimePoint> ticks;  // the completion timer's, each taken as its handler returned
};

double ThreadCpuMs() {
  rusage u{};
  ::getrusage(RUSAGE_THREAD, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

void RunJob(krv::MainWindow& window, Marks& m) {
  using krv::ControlId;
  const auto button = [&window](ControlId id) { return static_cast<QAbstractButton*>(window.widget(id)); };
  QAbstractButton* mainButton = button(ControlId::MainButton);
  QAbstractButton* monitorBox = button(ControlId::MonitorBox);
  const auto* liveValue = static_cast<QLineEdit*>(window.widget(ControlId::LiveValueBox));
  const krv::ProgramState& st = window.model().State();
  const QTimer* t1 = window.completionTimer();
  const QTimer* t2 = window.liveTimer();
  QObject::connect(t1, &QTimer::timeout, &window, [&m] { m.ticks.push_back(Clock::now()); });

  window.show();
  RunFor(milliseconds(300));  // shown and painted before the first press

  m.pressStart = Clock::now();
  mainButton->click();
  m.searchDone = Clock::now();
  m.adapterFound = mainButton->text() == QString::fromUtf8(krv::txt::kConnect(st.english));
  if (!m.adapterFound) return;

  m.pressLink = Clock::now();
  mainButton->click();
  m.panelShown = Await([&] { return st.connected; }, milliseconds(10000));
  if (!m.panelShown) return;

  button(ControlId::CopyButton)->click();  // copy for editing; the write below sends that block back
  m.pressSend = Clock::now();
  button(ControlId::SendButton)->click();
  m.sendReturned = Clock::now();
  m.verified = Await([&] { return !st.readPending && !st.verifyPending; }, milliseconds(10000));

  m.monitorOn = Clock::now();
  monitorBox->click();
  m.valueShown = Await([&] { return !liveValue->text().isEmpty(); }, milliseconds(10000));
  monitorBox->click();  // monitoring off again: the idle span below runs with nothing to do

  m.timersRunning = t1->isActive() && t2->isActive();
  const double cpuBefore = ThreadCpuMs();
  const TimePoint idleStart = Clock::now();
  RunFor(kIdleSpan);
  m.idleWallMs = Ms(idleStart, Clock::now());
  m.idleCpuMs = ThreadCpuMs() - cpuBefore;

  mainButton->click();  // disconnect
}

// ---------------------------------------------------------------------------------------------------
// krvctl's read and write, in-process, each port opening timed by the backend that makes it.

class TimedBackend final : public krv::SerialBackend {
 public:
  explicit TimedBackend(std::vector<TimePoint>& opens) : inner_(krv::MakeSystemSerialBackend()), opens_(opens) {}
  krv::OpenStatus Open(const std::string& entry) override {
    const krv::OpenStatus status = inner_->Open(entry);
    opens_.push_back(Clock::now());
    return status;
  }
  void Close() override { inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  int LastOpenError() const override { return inner_->LastOpenError(); }
  bool Write(const uint8_t* data, std::size_t n) override { return inner_->Write(data, n); }
  void Flush() override { inner_->Flush(); }
  bool WaitTransmitEmpty(milliseconds bound) override { return inner_->WaitTransmitEmpty(bound); }
  int BytesWaiting() override { return inner_->BytesWaiting(); }
  int Read(uint8_t* buffer, std::size_t n) override { return inner_->Read(buffer, n); }
  void PurgeReceive() override { inner_->PurgeReceive(); }

 private:
  std::unique_ptr<krv::SerialBackend> inner_;
  std::vector<TimePoint>& opens_;
};

struct CliRun {
  TimePoint start, done;
  std::vector<TimePoint> opens;  // the handshake's, then the link's
  int exit = -1;
  std::string err;
};

CliRun RunKrvctl(const std::vector<std::string>& args, krv::SettingsFile& settings) {
  CliRun run;
  std::istringstream in;
  std::ostringstream out, err;
  krv::SystemClock clock;
  krv::CliWorld world{in, out, err, false, clock,
                      [&run] { return std::make_unique<TimedBackend>(run.opens); }, {}, settings};
  run.start = Clock::now();
  run.exit = krv::RunKrvctl(args, world);
  run.done = Clock::now();
  run.err = err.str();
  return run;
}

// ---------------------------------------------------------------------------------------------------
// The simulator's byte log, read back into frames, queries and write blocks.

struct Frame {
  char letter;
  TimePoint start;     // its 0x00
  TimePoint letterAt;  // its letter
  std::size_t letterIndex;
};

struct Reply {
  int bytes = 0;
  TimePoint last;
};

struct Gaps {
  const char* what;
  double pauseMs;
  std::vector<double> gapsMs;
};

class LineLog {
 public:
  explicit LineLog(const std::vector<krv::sim::LogEntry>& log) : log_(log) {
    enum class S { Idle, Start, Mark, Data } s = S::Idle;
    TimePoint start{}, mark{};
    std::size_t dataLeft = 0;
    TimePoint previousData{};
    for (std::size_t i = 0; i < log_.size(); ++i) {
      const krv::sim::LogEntry& e = log_[i];
      if (!e.fromTool) {
        if (i > 0) simByte_.gapsMs.push_back(Ms(log_[i - 1].when, e.when));
        continue;
      }
      switch (s) {
        case S::Data:
          (dataLeft == krv::kBlockSize ? afterWrite_ : toolByte_).gapsMs.push_back(Ms(previousData, e.when));
          previousData = e.when;
          if (--dataLeft == 0) {
            writeEnds_.push_back(e.when);
            s = S::Idle;
          }
          continue;
        case S::Mark:
          toolByte_.gapsMs.push_back(Ms(mark, e.when));
          frames_.push_back({static_cast<char>(e.byte), start, e.when, i});
          s = S::Idle;
          if (e.byte == static_cast<uint8_t>(krv::cmd::kWriteSettings)) {
            s = S::Data;
            dataLeft = krv::kBlockSize;
            previousData = e.when;
          }
          continue;
        case S::Start:
          if (e.byte == krv::cmd::kFrame2) {
            toolByte_.gapsMs.push_back(Ms(start, e.when));
            mark = e.when;
            s = S::Mark;
            continue;
          }
          s = S::Idle;
          break;  // not a frame after all: the byte counts on its own
        case S::Idle:
          break;
      }
      if (e.byte == krv::cmd::kFrame1) {
        start = e.when;
        s = S::Start;
      } else {
        queries_.push_back({e.byte, e.when});
      }
    }
  }

  const Frame* FrameAfter(char letter, TimePoint after) const {
    for (const Frame& f : frames_) {
      if (f.letter == letter && f.start >= after) return &f;
    }
    return nullptr;
  }
  std::optional<TimePoint> QueryAfter(uint8_t byte, TimePoint after) const {
    for (const auto& [b, when] : queries_) {
      if (b == byte && when >= after) return when;
    }
    return std::nullopt;
  }
  std::optional<TimePoint> WriteEndAfter(TimePoint after) const {
    for (TimePoint t : writeEnds_) {
      if (t >= after) return t;
    }
    return std::nullopt;
  }
  // The simulator's bytes that follow a frame's letter, up to the tool's next byte.
  Reply ReplyTo(const Frame& f) const {
    Reply r;
    for (std::size_t i = f.letterIndex + 1; i < log_.size() && !log_[i].fromTool; ++i) {
      ++r.bytes;
      r.last = log_[i].when;
    }
    return r;
  }
  std::vector<const Gaps*> AllGaps() const { return {&toolByte_, &afterWrite_, &simByte_}; }

 private:
  const std::vector<krv::sim::LogEntry>& log_;
  std::vector<Frame> frames_;
  std::vector<std::pair<uint8_t, TimePoint>> queries_;
  std::vector<TimePoint> writeEnds_;
  Gaps toolByte_{"tool's byte pause", kBytePauseMs, {}};
  Gaps afterWrite_{"tool's pause after \"f\"", kAfterWriteLetterMs, {}};
  Gaps simByte_{"simulator's byte time", kByteTimeMs, {}};
};

// ---------------------------------------------------------------------------------------------------
// The table.

struct Row {
  std::string measure, figure, budget, within;
};

class Table {
 public:
  void Add(std::string measure, std::string figure, std::string budget = "", std::string within = "") {
    rows_.push_back({std::move(measure), std::move(figure), std::move(budget), std::move(within)});
  }
  // A line figure against its budget: within when it is at least `low` and at most `high`.
  void AddMs(std::string measure, std::optional<double> ms, std::string budget, double low, double high,
             const std::string& note = "") {
    if (!ms) {
      Add(std::move(measure), "not seen", std::move(budget), "no");
      return;
    }
    const std::string figure = (*ms >= 1500 ? Format("%.3f s", *ms / 1000) : Format("%.1f ms", *ms)) + note;
    Add(std::move(measure), figure, std::move(budget), *ms >= low && *ms <= high ? "yes" : "no");
  }
  void Print() const {
    std::printf("| measure | figure | budget | within |\n|---|---|---|---|\n");
    for (const Row& r : rows_) {
      std::printf("| %s | %s | %s | %s |\n", r.measure.c_str(), r.figure.c_str(),
                  r.budget.empty() ? "-" : r.budget.c_str(), r.within.empty() ? "-" : r.within.c_str());
    }
  }

 private:
  std::vector<Row> rows_;
};

std::optional<double> Between(std::optional<TimePoint> from, std::optional<TimePoint> to) {
  if (!from || !to) return std::nullopt;
  return Ms(*from, *to);
}

struct StartupRuns {
  std::vector<double> ms;
  long peakKb = 0;
  std::string failure;

  void Add(const Startup& s) {
    if (!failure.empty()) return;
    if (!s.failure.empty()) {
      failure = s.failure;
      return;
    }
    ms.push_back(s.ms);
    peakKb = std::max(peakKb, s.maxRssKb);
  }
  std::string Figure() const {
    if (!failure.empty()) return failure;
    const auto [lo, hi] = std::minmax_element(ms.begin(), ms.end());
    return Format("%.0f ms", Median(ms)) + Format(" (median of %.0f, ", ms.size()) + Format("%.0f to ", *lo) +
           Format("%.0f ms)", *hi);
  }
};

// The program and the bare window take turns, so that whatever else the machine does weighs on both.
void AddStartupRows(Table& table, const std::string& program, const std::string& bare, const char* platform,
                    int runs) {
  constexpr double kRatioLimit = 1.3;
  StartupRuns ours, yardstick;
  for (int i = 0; i < runs; ++i) {
    yardstick.Add(SpawnUntilShown(bare, platform));
    ours.Add(SpawnUntilShown(program, platform));
  }
  const std::string on = std::string(" (") + platform + ")";
  table.Add("start-up to the first shown window" + on, ours.Figure());
  table.Add("- a bare Qt Widgets window (a QWidget with one QPushButton)" + on, yardstick.Figure());
  if (ours.failure.empty() && yardstick.failure.empty()) {
    const double ratio = Median(ours.ms) / Median(yardstick.ms);
    table.Add("- Conf_KRV against the bare window" + on, Format("%.2f times", ratio),
              Format("at most %.1f times", kRatioLimit), ratio <= kRatioLimit ? "yes" : "no");
    table.Add("peak memory of Conf_KRV" + on, Format("%.1f MiB", ours.peakKb / 1024.0));
  }
}

// Which completion tick took the reply, and how soon after the request the first one came: a tick that
// fell due while the handler that sent "T" was blocking comes the moment it returns.
std::string TickNote(const Marks& m, TimePoint request, std::optional<TimePoint> taken) {
  if (!taken) return "";
  int count = 0;
  std::optional<TimePoint> first;
  for (TimePoint t : m.ticks) {
    if (t <= request || t > *taken) continue;
    if (!first) first = t;
    ++count;
  }
  if (!first) return "";
  return Format(" (tick %.0f; ", count) + Format("the first %.0f ms after the letter)", Ms(request, *first));
}

void AddLineRows(Table& table, const LineLog& line, const Marks& m) {
  // The adapter search with the remembered port: the 2000 ms pause, the port's 500 ms settling, then the
  // two questions with 50 ms for each answer.
  const auto q1 = line.QueryAfter(krv::kAdapterQuery1, m.pressStart);
  const auto q2 = q1 ? line.QueryAfter(krv::kAdapterQuery2, *q1) : std::nullopt;
  table.AddMs("adapter search, remembered port: Start pressed to \"Połącz\" shown",
              m.adapterFound ? std::optional(Ms(m.pressStart, m.searchDone)) : std::nullopt,
              "2000 ms + 600 ms", 2600, 2700);
  table.AddMs("- Start pressed to \"?\" on the line", Between(m.pressStart, q1),
              "2000 ms + 500 ms settling", 2500, 2600);
  table.AddMs("- \"?\" to \"#\" on the line", Between(q1, q2), "50 ms answer wait", 50, 60);
  if (!m.adapterFound) return;

  // Link and first read: "C", a stop of monitoring (1000 ms and "m"), then "T"; the reply is taken by
  // the sixth completion tick.
  const Frame* link = line.FrameAfter(krv::cmd::kLink, m.pressLink);
  const Frame* read = link ? line.FrameAfter(krv::cmd::kReadSettings, link->start) : nullptr;
  const Reply image = read ? line.ReplyTo(*read) : Reply{};
  table.AddMs("link: \"C\" frame to the \"T\" of the first read", link && read ? std::optional(Ms(link->start, read->letterAt)) : std::nullopt,
              "1160 ms (frames 3 x 20 ms, stop 1000 ms)", 1160, 1200);
  table.AddMs("- reply to \"T\" on the line (" + std::to_string(image.bytes) + " bytes)",
              read && image.bytes ? std::optional(Ms(read->letterAt, image.last)) : std::nullopt,
              "128 x 4.17 ms = 533 ms", 533, 600);
  table.AddMs("first read: \"T\" to the reply taken (panel shown)",
              read ? Between(read->letterAt, m.panelShown) : std::nullopt, "5 to 6 s", 5000, 6000,
              read ? TickNote(m, read->letterAt, m.panelShown) : "");
  if (!m.panelShown) return;

  // Write and verification: stop (1000 ms + "m"), 1000 ms, "f" and 1000 ms, 64 bytes, stop, "T".
  const Frame* write = line.FrameAfter(krv::cmd::kWriteSettings, m.pressSend);
  const auto dataEnd = write ? line.WriteEndAfter(write->letterAt) : std::nullopt;
  const Frame* verify = dataEnd ? line.FrameAfter(krv::cmd::kReadSettings, *dataEnd) : nullptr;
  table.AddMs("write: send pressed to the verification \"T\" on the line",
              verify ? std::optional(Ms(m.pressSend, verify->letterAt)) : std::nullopt,
              "about 5.5 s of blocking (5480 ms to the letter)", 5480, 5580);
  table.AddMs("- \"f\" to the last of the 64 data bytes",
              write && dataEnd ? std::optional(Ms(write->letterAt, *dataEnd)) : std::nullopt,
              "1000 ms + 63 x 20 ms = 2260 ms", 2260, 2300);
  table.AddMs("- send button's handler blocked", Ms(m.pressSend, m.sendReturned), "about 5.5 s", 5500,
              5600);
  table.AddMs("verification: \"T\" to the reply taken (compared equal)",
              verify ? Between(verify->letterAt, m.verified) : std::nullopt, "5 to 6 s", 5000, 6000,
              verify ? TickNote(m, verify->letterAt, m.verified) : "");

  // One live poll: "A", 1000 ms, the sample read and shown.
  const Frame* poll = line.FrameAfter(krv::cmd::kLiveValue, m.monitorOn);
  const Reply sample = poll ? line.ReplyTo(*poll) : Reply{};
  table.AddMs("one live poll: \"A\" frame to the value shown", poll ? Between(poll->start, m.valueShown) : std::nullopt,
              "about 1.06 s", 1060, 1100);
  table.AddMs("- reply to \"A\" on the line (" + std::to_string(sample.bytes) + " bytes)",
              poll && sample.bytes ? std::optional(Ms(poll->letterAt, sample.last)) : std::nullopt,
              "6 x 4.17 ms = 25 ms", 25, 40);
}

// The window's read from the press that opens the port, beside krvctl's, which takes the reply as soon as
// all of it is there.
void AddCommandLineRows(Table& table, const LineLog& line, const Marks& m, const CliRun& read, const CliRun& write) {
  table.AddMs("window: \"Połącz\" pressed (port opened) to the first read shown", Between(m.pressLink, m.panelShown),
              "500 ms settling + 1160 ms + 5 to 6 s", 6660, 7660);
  const auto afterOpen = [](const CliRun& r) {
    return r.exit == 0 && r.opens.size() == 2 ? std::optional(Ms(r.opens[1], r.done)) : std::nullopt;
  };
  table.AddMs("krvctl read: port opened for the link to the settings printed", afterOpen(read),
              "500 ms settling + 1160 ms + 533 ms reply + 2 looks of 20 ms = 2233 ms", 2233, 2400);
  table.AddMs("- the whole command, adapter handshake included",
              read.exit == 0 ? std::optional(Ms(read.start, read.done)) : std::nullopt, "600 ms more", 2833, 3000);
  const Frame* readT = line.FrameAfter(krv::cmd::kReadSettings, read.start);
  const Reply image = readT ? line.ReplyTo(*readT) : Reply{};
  table.AddMs("- last byte of the reply to the settings printed",
              readT && image.bytes && read.exit == 0 ? std::optional(Ms(image.last, read.done)) : std::nullopt,
              "at most 2 looks of 20 ms", 0, 45);
  table.AddMs("krvctl write: the whole command (read, write, verification, log)",
              write.exit == 0 ? std::optional(Ms(write.start, write.done)) : std::nullopt,
              "2833 ms + 1060 + 1000 + 1040 + 1280 + 1060 + 60 + 573 ms = 8906 ms", 8906, 9200);
  const Frame* f = line.FrameAfter(krv::cmd::kWriteSettings, write.start);
  const Frame* stop = f ? line.FrameAfter(krv::cmd::kMonitorOff, write.start) : nullptr;
  const auto dataEnd = f ? line.WriteEndAfter(f->letterAt) : std::nullopt;
  const Frame* verify = dataEnd ? line.FrameAfter(krv::cmd::kReadSettings, *dataEnd) : nullptr;
  // The stop frame before "f" is the second of the command (the first belongs to its read).
  const Frame* writeStop = stop ? line.FrameAfter(krv::cmd::kMonitorOff, stop->letterAt) : nullptr;
  table.AddMs("- stop frame before \"f\" to the verification \"T\" on the line",
              writeStop && verify ? std::optional(Ms(writeStop->start, verify->letterAt)) : std::nullopt,
              "60 + 1000 + 1040 + 1280 + 1060 + 60 ms = 4500 ms", 4500, 4600);
  if (!read.err.empty() || !write.err.empty()) table.Add("krvctl said", read.err + write.err);
}

void AddGapRows(Table& table, const LineLog& line) {
  for (const Gaps* g : line.AllGaps()) {
    if (g->gapsMs.empty()) continue;
    std::vector<double> excess;
    for (double gap : g->gapsMs) excess.push_back(gap - g->pauseMs);
    const auto [lo, hi] = std::minmax_element(excess.begin(), excess.end());
    const double median = Median(excess);
    const bool within = *lo >= 0 && median <= kMedianExcessLimitMs;
    table.Add(std::string("paced gaps, ") + g->what + Format(" %.2f ms", g->pauseMs),
              Format("%.0f ", g->gapsMs.size()) + (g->gapsMs.size() == 1 ? "gap" : "gaps") +
                  Format(", excess %+.3f ms min, ", *lo) +
                  Format("%+.3f ms median, ", median) + Format("%+.3f ms max", *hi),
              "every gap at least the pause, median at most +2 ms", within ? "yes" : "no");
  }
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown processor";
}

std::string Directory(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string SelfPath() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("./krv-bench");
}

[[noreturn]] void Usage() {
  std::fprintf(stderr, "usage: krv-bench [--runs N] [--trace FILE]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string tracePath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--trace" && i + 1 < argc) {
      tracePath = argv[++i];
    } else {
      Usage();
    }
  }

  // Start-up first, from a process that has no threads and no window of its own yet.
  Table table;
  const std::string launcher = Directory(SelfPath()) + "/krv-bench-startup";
  const std::string bare = Directory(SelfPath()) + "/krv-bench-bare";
  AddStartupRows(table, launcher, bare, "offscreen", runs);
  const char* display = std::getenv("DISPLAY");
  if (display && *display) AddStartupRows(table, launcher, bare, "xcb", runs);

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  krv::sim::SimServer sim{krv::sim::Options{}};
  if (!tracePath.empty()) sim.SetTrace(tracePath);
  krv::sim::StopFlag stop;
  QTemporaryDir cliDir;
  const std::string settingsFile = cliDir.filePath(QStringLiteral("settings.krv")).toStdString();
  std::string fileError;
  krv::WriteTransmitterSettingsFile(settingsFile, sim.Dev().Block(), fileError);
  std::thread serving([&] { sim.Run(stop, true); });

  QTemporaryDir dir;
  const std::string settings = dir.filePath(QStringLiteral("K-config.ini")).toStdString();
  std::ofstream(settings) << "[ComPort]\nName=" << sim.SlavePath() << "\n";

  krv::SystemClock clock;
  BenchHost host;
  const std::string port = sim.SlavePath();
  krv::IniSettingsFile windowSettings(settings);
  const krv::ModelDeps deps{
      .clock = clock,
      .host = host,
      .backendFactory = [] { return krv::MakeSystemSerialBackend(); },
      .listPorts =
          [port](std::vector<std::string>& list) {
            list = {port};
            return true;
          },
      .settingsFile = windowSettings,
      .decimalSeparator = ',',
  };
  Marks marks;
  {
    krv::MainWindow window(deps, true);
    RunJob(window, marks);
  }
  krv::IniSettingsFile cliSettings(cliDir.filePath(QStringLiteral("K-config.ini")).toStdString());
  cliSettings.WritePort(sim.SlavePath());
  const CliRun cliRead = RunKrvctl({"read"}, cliSettings);
  const CliRun cliWrite = RunKrvctl({"write", settingsFile, "--yes"}, cliSettings);
  stop.Set();
  serving.join();

  const LineLog line(sim.Log());
  AddLineRows(table, line, marks);
  AddCommandLineRows(table, line, marks, cliRead, cliWrite);
  if (marks.idleCpuMs >= 0) {
    table.Add(std::string("CPU of the window's thread over ") + Format("%.0f idle s", marks.idleWallMs / 1000) +
                  (marks.timersRunning ? ", both timers running" : ", TIMERS NOT RUNNING"),
              Format("%.1f ms", marks.idleCpuMs) + Format(" (%.3f %%)", 100 * marks.idleCpuMs / marks.idleWallMs),
              "none set");
  }
  AddGapRows(table, line);

  utsname un{};
  ::uname(&un);
  std::printf("krv-bench: %s, %u cores, %s %s, Qt %s; simulator paced at 2400 baud on %s\n\n", CpuModel().c_str(),
              std::thread::hardware_concurrency(), un.sysname, un.release, qVersion(), sim.SlavePath().c_str());
  table.Print();

  // Boxes other than the two of the user's road mean the job did not go as planned.
  const std::vector<std::string> expected = {krv::txt::kPlugAdapter.caption.pl, krv::txt::kLinkDevice.caption.pl};
  if (host.boxes != expected || !host.errors.empty() || host.terminated) {
    std::printf("\nThe job did not go as planned: %zu boxes (", host.boxes.size());
    for (const std::string& b : host.boxes) std::printf("\"%s\" ", b.c_str());
    std::printf("), %zu error boxes%s.\n", host.errors.size(), host.terminated ? ", ended" : "");
  }
  return 0;
}
