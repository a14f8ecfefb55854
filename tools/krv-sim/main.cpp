// krv-sim: an SB-7740R adapter with a KRV-61/62 transmitter behind it, served on a pseudo-terminal.
#include <getopt.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "line.h"
#include "protocol/whole_number.h"
#include "pty.h"
#include "sim_core.h"

namespace {

// Lock-free, so the signal handlers may set it; the serving loop reads it from its thread.
krv::sim::StopFlag g_stop;
// Process watched by OnWatchTick, or 0 for none; it is set before the SIGALRM handler is
// installed, and volatile because that handler reads it.
volatile pid_t g_watchPid = 0;

// Handler for SIGINT, SIGTERM and SIGHUP; it only sets the flag, and Serve's ppoll, interrupted or
// timed out, loops back and sees it.
void OnStopSignal(int) { g_stop.Set(); }

// Runs on a timer: the program that asked us to serve it is gone, so stop.
void OnWatchTick(int) {
  // errno is kept because kill below overwrites it, and the interrupted code may be about to read
  // its own errno.
  int saved = errno;
  // Signal 0 only checks that the process exists; only ESRCH counts as gone, so EPERM (alive but
  // owned by another user) keeps the simulator serving.
  if (g_watchPid > 0 && kill(g_watchPid, 0) != 0 && errno == ESRCH) g_stop.Set();
  errno = saved;
}

const char kUsage[] =
    "Usage: krv-sim [OPTION]...\n"
    "Simulates SB-7740R adapters with KRV-61/62 transmitters, one pseudo-terminal each.\n"
    "Prints each adapter's device path on a line of its own on standard output, then\n"
    "serves until SIGINT or SIGTERM.\n"
    "\n"
    "  --adapters N            serve N adapters (default 1); without --line, adapter K\n"
    "                          carries the unit with serial --serial + K - 1\n"
    "  --link PATH             also make PATH a symbolic link to the device (removed at exit\n"
    "                          and while the adapter is pulled out); once per adapter, in order\n"
    "  --line SERIALS          the units of the line, such as 61001-61008,61003: each adapter\n"
    "                          takes the next one when it is empty; a unit put back comes\n"
    "                          with the settings it was taken off with\n"
    "  --put-on-after SECONDS  an empty adapter gets the line's next unit after SECONDS\n"
    "  --take-off-after SECONDS           a unit is taken off SECONDS after it went on\n"
    "  --take-off-after-write SECONDS     a unit is taken off SECONDS after it was written\n"
    "  --control PATH          make PATH a named pipe and take commands from it, a line\n"
    "                          each: on K [SERIAL], off K, unplug K, plug K (adapters\n"
    "                          count from 1; without SERIAL, the line's next unit)\n"
    "  --exit-with-pid PID     stop as soon as process PID has ended\n"
    "  --no-adapter            no adapter on the line: nothing is ever answered\n"
    "  --wrong-answer[=BYTE]   answer \"#\" with BYTE (a character or a number such as 0x58; default X)\n"
    "  --type 61|62|NUMBER     device type in the reply (61: 13024, 62: 13025; default 61)\n"
    "  --serial N              serial number in the reply (default 61001)\n"
    "  --settings HEX128       starting settings block, 64 bytes as 128 hex digits\n"
    "  --state FILE            load the block from FILE if it exists, save it there after every\n"
    "                          write (one adapter, no line)\n"
    "  --live-value V          send V as the live sample's value, whatever the unit is set to measure\n"
    "                          (default: a gas drying from -25 to -40 degC dew point, as the unit\n"
    "                          gives it: ppm(V) at its pressure, %RH at the live temperature, always\n"
    "                          inside the range it is set to)\n"
    "  --settle FROM,SECONDS   the live value starts at FROM and settles to V with that time constant\n"
    "                          (default -25,120)\n"
    "  --live-temp HUNDREDTHS  temperature of the live sample in 0.01 degC (default 2150)\n"
    "  --silent                transmitter takes every command but never answers\n"
    "  --silent-after-write    read requests after a write get no answer\n"
    "  --short-reply N         reply to a read request with only its first N bytes\n"
    "  --alter-verify          after a write, byte 4 of every settings reply comes back changed\n"
    "  --drop-after N          drop the line (hang up the pseudo-terminal) after N bytes received\n"
    "  --nan                   the lower range value of the settings reply is NaN\n"
    "  --garbage N             send N junk bytes before each settings reply\n"
    "  --trace FILE            write every byte each way to FILE: ms since start, < or >, hex,\n"
    "                          letter (with several adapters, FILE.K for adapter K)\n"
    "  --no-pacing             answer at once instead of at 2400 baud (4.17 ms a byte)\n"
    "  --help                  show this help and exit\n";

// Exits with status 2; an empty message prints only the usage, for the case where getopt has
// already named the bad option.
[[noreturn]] void UsageError(const std::string& message) {
  if (!message.empty()) std::cerr << "krv-sim: " << message << "\n";
  std::cerr << kUsage;
  std::exit(2);
}

// Decimal, or hex after "0x" (a byte such as 0x58).
long long IntegerArg(const char* option, const char* text, long long min, long long max) {
  const std::string_view digits = text;
  const bool hex = digits.starts_with("0x") || digits.starts_with("0X");
  // The prefix is stripped before parsing in base 16, so "0x58" is read as the digits 58 in base
  // 16, which gives 88; plain text is parsed in base 10.
  auto v = hex ? krv::WholeNumber(digits.substr(2), min, max, 16) : krv::WholeNumber(digits, min, max);
  // Unparsable text or a value outside [min, max] ends the program here, so callers may cast the
  // result to their narrower type.
  if (!v) UsageError(std::string("bad value for ") + option + ": " + text);
  return *v;
}

// nullopt both when the file cannot be opened and when its text is not a block; main checks with
// stat first, so a missing file is not an error.
std::optional<krv::SettingsBlock> LoadState(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return krv::BlockOfHex(text.str());
}

// Written beside the file and renamed over it, so a stop in the middle never leaves half a block.
void SaveState(const std::string& path, const krv::SettingsBlock& block) {
  // A fixed name beside the target keeps the temporary on the same file system, where rename
  // replaces the old file in one step.
  std::string tmp = path + ".tmp";
  {
    // The inner scope closes the stream before the rename, so the rename sees the finished file.
    std::ofstream out(tmp, std::ios::trunc);
    out << krv::BlockHex(block) << "\n";
    if (!out) {
      std::cerr << "krv-sim: cannot write " << tmp << "\n";
      // On failure the old state file is left as it was.
      return;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::cerr << "krv-sim: cannot replace " << path << ": " << std::strerror(errno) << "\n";
  }
}

bool MakeLink(const std::string& link, const std::string& target) {
  struct stat st{};
  // lstat examines the link itself, so a dangling link left by an earlier run is still found and
  // replaced.
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      std::cerr << "krv-sim: " << link << " exists and is not a symbolic link\n";
      return false;
    }
    unlink(link.c_str());  // a stale link from an earlier run
  }
  // The link stores only the target's text; it dangles once the pseudo-terminal is gone.
  if (symlink(target.c_str(), link.c_str()) != 0) {
    std::cerr << "krv-sim: cannot link " << link << ": " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

// Only our own link is removed: another simulator may have taken the name over meanwhile.
void RemoveLink(const std::string& link, const std::string& target) {
  char buf[PATH_MAX];
  // readlink does not terminate the text, so one byte is reserved for the terminator; n < 0 means
  // no link (or not a link), and then nothing is removed.
  ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  if (n < 0) return;
  buf[n] = '\0';
  if (target == buf) unlink(link.c_str());
}

std::chrono::milliseconds SecondsArg(const char* option, const char* text) {
  char* end = nullptr;
  errno = 0;
  double seconds = std::strtod(text, &end);
  // The negated range test also rejects NaN, because every comparison with NaN is false;
  // negatives, infinity and values of 1e7 or more fail too.
  if (errno != 0 || end == text || *end != '\0' || !(seconds >= 0.0 && seconds < 1e7)) {
    UsageError(std::string("bad value for ") + option + " (seconds): " + text);
  }
  // Rounded to whole milliseconds: "1.5" gives 1500 ms, and "0.0004" gives 0.
  return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

// The control channel: a named pipe that any number of writers may open and close; we hold a writing end
// ourselves, so it never reads as ended between them.
class ControlPipe {
 public:
  // An existing named pipe is reused; st is zeroed, so when lstat fails S_ISFIFO is false and
  // mkfifo makes the pipe with mode 0600.
  explicit ControlPipe(std::string path) : path_(std::move(path)) {
    struct stat st{};
    if (lstat(path_.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode)) {
      throw std::runtime_error(path_ + " exists and is not a named pipe");
    }
    if (!S_ISFIFO(st.st_mode) && mkfifo(path_.c_str(), 0600) != 0) {
      throw std::runtime_error("cannot make " + path_ + ": " + std::strerror(errno));
    }
    // The read end must be opened first: a non-blocking write-only open of a FIFO fails with ENXIO
    // while there is no reader, but a non-blocking read-only open succeeds without a writer.
    read_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    hold_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (read_ < 0 || hold_ < 0) throw std::runtime_error("cannot open " + path_ + ": " + std::strerror(errno));
  }
  // The pipe is removed at destruction even when it existed before the constructor ran.
  ~ControlPipe() {
    close(read_);
    close(hold_);
    unlink(path_.c_str());
  }
  // The whole lines that have come in since the last call.
  std::vector<std::string> Lines() {
    char buf[512];
    // Non-blocking reads drain whatever is queued; since hold_ keeps a writer open, an empty pipe
    // gives -1 (EAGAIN) rather than end of file, and the loop stops either way.
    for (ssize_t n; (n = read(read_, buf, sizeof buf)) > 0;) partial_.append(buf, static_cast<std::size_t>(n));
    std::vector<std::string> lines;
    // A last line without '\n' stays in partial_ until a later call completes it; carriage returns
    // are not stripped here.
    for (std::size_t eol; (eol = partial_.find('\n')) != std::string::npos;) {
      lines.push_back(partial_.substr(0, eol));
      partial_.erase(0, eol + 1);
    }
    return lines;
  }

 private:
  std::string path_;
  // Descriptor that Lines() reads from.
  int read_ = -1;
  // Writing end kept only so that the pipe never reads as ended; nothing is written to it.
  int hold_ = -1;
  std::string partial_;
};

// One adapter of the program: its server and the link that names it while it is plugged in.
struct Adapter {
  // Held by pointer so that each server stays at a fixed address while the vector grows; main
  // keeps raw pointers to each server and its device.
  std::unique_ptr<krv::sim::SimServer> server;
  // Empty when no --link was given for this adapter.
  std::string link;
};

// oldTarget is the slave path from before the change: Plug opens a new pseudo-terminal with a new
// path, so the old link is removed by its old target, and a new one is made only if the line is
// up.
void Relink(Adapter& a, const std::string& oldTarget) {
  if (a.link.empty()) return;
  RemoveLink(a.link, oldTarget);
  if (!a.server->Dropped()) MakeLink(a.link, a.server->SlavePath());
}

void Obey(const krv::sim::Command& c, std::vector<Adapter>& adapters, krv::sim::Line& line,
          std::chrono::milliseconds now) {
  using Kind = krv::sim::Command::Kind;
  // Adapters are counted from 0 here and from 1 in messages; an out-of-range command is reported
  // and ignored.
  if (c.adapter >= adapters.size()) {
    std::cerr << "krv-sim: there is no adapter " << c.adapter + 1 << "\n";
    return;
  }
  Adapter& a = adapters[c.adapter];
  // Taken before the command runs, because Plug replaces SlavePath.
  const std::string target = a.server->SlavePath();
  switch (c.kind) {
    case Kind::On:
      if (!line.PutOn(a.server->Dev(), c.serial, now)) std::cerr << "krv-sim: no unit left on the line\n";
      break;
    case Kind::Off: line.TakeOff(a.server->Dev(), now); break;
    case Kind::Unplug:
      a.server->DropLine();
      Relink(a, target);
      break;
    case Kind::Plug:
      a.server->Plug();
      Relink(a, target);
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Values start at 256, so none collides with a character that getopt_long could return for a
  // short option, such as '?'.
  enum : int {
    kLink = 256, kExitWithPid, kNoAdapter, kWrongAnswer, kType, kSerial, kSettings, kState,
    kLiveValue, kSettle, kLiveTemp, kSilent, kSilentAfterWrite, kShortReply, kAlterVerify, kDropAfter,
    kNan, kGarbage, kTrace, kNoPacing, kHelp, kAdapters, kLine, kPutOnAfter, kTakeOffAfter,
    kTakeOffAfterWrite, kControl
  };
  // The option string is empty and every flag pointer is null, so only long options exist and
  // getopt_long returns each one's value.
  static const option kLongOptions[] = {
      {"link", required_argument, nullptr, kLink},
      {"exit-with-pid", required_argument, nullptr, kExitWithPid},
      {"no-adapter", no_argument, nullptr, kNoAdapter},
      {"wrong-answer", optional_argument, nullptr, kWrongAnswer},
      {"type", required_argument, nullptr, kType},
      {"serial", required_argument, nullptr, kSerial},
      {"settings", required_argument, nullptr, kSettings},
      {"state", required_argument, nullptr, kState},
      {"live-value", required_argument, nullptr, kLiveValue},
      {"settle", required_argument, nullptr, kSettle},
      {"live-temp", required_argument, nullptr, kLiveTemp},
      {"silent", no_argument, nullptr, kSilent},
      {"silent-after-write", no_argument, nullptr, kSilentAfterWrite},
      {"short-reply", required_argument, nullptr, kShortReply},
      {"alter-verify", no_argument, nullptr, kAlterVerify},
      {"drop-after", required_argument, nullptr, kDropAfter},
      {"nan", no_argument, nullptr, kNan},
      {"garbage", required_argument, nullptr, kGarbage},
      {"trace", required_argument, nullptr, kTrace},
      {"no-pacing", no_argument, nullptr, kNoPacing},
      {"help", no_argument, nullptr, kHelp},
      {"adapters", required_argument, nullptr, kAdapters},
      {"line", required_argument, nullptr, kLine},
      {"put-on-after", required_argument, nullptr, kPutOnAfter},
      {"take-off-after", required_argument, nullptr, kTakeOffAfter},
      {"take-off-after-write", required_argument, nullptr, kTakeOffAfterWrite},
      {"control", required_argument, nullptr, kControl},
      {nullptr, 0, nullptr, 0}};

  krv::sim::Options opts;
  // Unless told a value, the unit measures a gas that dries after it is installed.
  opts.liveIsDewPoint = true;
  // Default live sample: a dew point settling from -25 to -40 degC with a 120 s time constant.
  opts.liveValue = -40.0f;
  opts.settleFrom = -25.0f;
  opts.settleSeconds = 120.0f;
  // Lets --live-value clear the settling time only when no --settle is given, in either order:
  // "--settle -10,60 --live-value 5" keeps 60 s, and "--live-value 5" alone gives 0.
  bool settleGiven = false;
  std::string statePath, tracePath, controlPath;
  std::vector<std::string> links;
  std::size_t adapterCount = 1;
  krv::sim::Schedule schedule;
  bool pacing = true;
  pid_t watchPid = 0;

  opterr = 1;  // getopt names the offending option; the usage follows it
  int c;
  while ((c = getopt_long(argc, argv, "", kLongOptions, nullptr)) != -1) {
    switch (c) {
      case kLink: links.push_back(optarg); break;
      // Between 1 and 64 adapters.
      case kAdapters: adapterCount = static_cast<std::size_t>(IntegerArg("--adapters", optarg, 1, 64)); break;
      case kLine: {
        auto serials = krv::sim::ParseSerials(optarg);
        if (!serials) UsageError(std::string("bad value for --line (such as 61001-61008,61003): ") + optarg);
        // A later --line replaces an earlier one.
        schedule.serials = *serials;
        break;
      }
      case kPutOnAfter: schedule.putOnAfter = SecondsArg("--put-on-after", optarg); break;
      case kTakeOffAfter: schedule.takeOffAfter = SecondsArg("--take-off-after", optarg); break;
      case kTakeOffAfterWrite:
        schedule.takeOffAfterWrite = SecondsArg("--take-off-after-write", optarg);
        break;
      case kControl: controlPath = optarg; break;
      case kExitWithPid:
        watchPid = static_cast<pid_t>(IntegerArg("--exit-with-pid", optarg, 1, INT_MAX));
        break;
      case kNoAdapter: opts.adapterPresent = false; break;
      case kWrongAnswer:
        if (optarg == nullptr) {
          // Only the "--wrong-answer=BYTE" form carries a value; "--wrong-answer 5" leaves the 5
          // as an operand, which is rejected below.
          opts.adapterAnswer2 = 'X';
        } else if (std::strlen(optarg) == 1) {
          // A single character is taken literally, so "5" gives 0x35 rather than 5; longer text is
          // a number, so "0x58" and "88" both give 88.
          opts.adapterAnswer2 = static_cast<uint8_t>(optarg[0]);
        } else {
          opts.adapterAnswer2 = static_cast<uint8_t>(IntegerArg("--wrong-answer", optarg, 0, 255));
        }
        break;
      case kType: {
        long long t = IntegerArg("--type", optarg, 0, 65535);
        // 61 and 62 are shorthands for the two model constants; any other number from 0 to 65535
        // is sent as it is.
        opts.deviceType = t == 61 ? krv::kTypeKrv61 : t == 62 ? krv::kTypeKrv62 : static_cast<uint16_t>(t);
        break;
      }
      case kSerial:
        opts.serialNumber = static_cast<int32_t>(IntegerArg("--serial", optarg, INT32_MIN, INT32_MAX));
        break;
      case kSettings: {
        auto block = krv::BlockOfHex(optarg);
        if (!block) UsageError("--settings needs 64 bytes as 128 hex digits");
        opts.block = *block;
        break;
      }
      case kState: statePath = optarg; break;
      case kLiveValue: {
        char* end = nullptr;
        // Any given value switches off the dew-point model, so the value is sent as it is,
        // whatever the unit is set to measure.
        opts.liveValue = std::strtof(optarg, &end);
        opts.liveIsDewPoint = false;
        if (!settleGiven) opts.settleSeconds = 0.0f;
        if (end == optarg || *end != '\0') {
          UsageError(std::string("bad value for --live-value: ") + optarg);
        }
        break;
      }
      case kSettle: {
        char* end = nullptr;
        settleGiven = true;
        // "-20,120" is read as FROM = -20, with end stopping at the comma, then SECONDS = 120 from
        // the text after it; without the comma, fromRead is false and the value is rejected.
        opts.settleFrom = std::strtof(optarg, &end);
        const bool fromRead = end != optarg && *end == ',';
        const char* seconds = fromRead ? end + 1 : optarg;
        opts.settleSeconds = fromRead ? std::strtof(seconds, &end) : 0.0f;
        // SECONDS must be above 0, so --settle cannot turn settling off; a bare --live-value does
        // that instead.
        if (!fromRead || end == seconds || *end != '\0' || !std::isfinite(opts.settleFrom) ||
            !(opts.settleSeconds > 0.0f && opts.settleSeconds < 1e7f)) {
          UsageError(std::string("bad value for --settle (FROM,SECONDS, such as -20,120): ") + optarg);
        }
        break;
      }
      case kLiveTemp:
        // In hundredths of a degree: 2150 means 21.50 degC, and int16 limits it to -327.68 through
        // 327.67.
        opts.liveTemperature =
            static_cast<int16_t>(IntegerArg("--live-temp", optarg, INT16_MIN, INT16_MAX));
        break;
      case kSilent: opts.transmitterSilent = true; break;
      case kSilentAfterWrite: opts.silentAfterWrite = true; break;
      case kShortReply:
        opts.shortReply = static_cast<int>(IntegerArg("--short-reply", optarg, 1, 128));
        break;
      case kAlterVerify: opts.alterVerification = true; break;
      case kDropAfter:
        opts.dropAfter = static_cast<int>(IntegerArg("--drop-after", optarg, 0, INT_MAX));
        break;
      case kNan: opts.nanField = true; break;
      case kGarbage: {
        // At most 4096 junk bytes; each --garbage replaces the earlier list.
        auto n = IntegerArg("--garbage", optarg, 0, 4096);
        opts.garbageBeforeReply.clear();
        for (long long i = 0; i < n; ++i) {
          // The bytes cycle through 0xF0 to 0xFF: 3 gives F0 F1 F2, and 18 gives F0 through FF,
          // then F0 F1.
          opts.garbageBeforeReply.push_back(static_cast<uint8_t>(0xF0 | (i & 0x0F)));
        }
        break;
      }
      case kTrace: tracePath = optarg; break;
      case kNoPacing: pacing = false; break;
      case kHelp: std::cout << kUsage; return 0;
      // Covers the '?' that getopt returns for an unknown option or a missing value, after it has
      // printed its own message.
      default: UsageError("");
    }
  }
  // Operands are not accepted.
  if (optind < argc) UsageError(std::string("unexpected argument: ") + argv[optind]);
  // Fewer links than adapters is allowed: link k names adapter k+1, and the rest get none.
  if (links.size() > adapterCount) UsageError("more --link than adapters");
  const bool lineGiven = !schedule.serials.empty();
  if (!statePath.empty() && (adapterCount > 1 || lineGiven)) {
    UsageError("--state keeps one unit's settings: not with --adapters or --line");
  }
  // Without a line, every adapter carries a unit of its own, all there from the start.
  if (!lineGiven) {
    for (std::size_t k = 0; k < adapterCount; ++k) {
      // Serial 61001 with --adapters 3 gives units 61001, 61002 and 61003.
      schedule.serials.push_back(opts.serialNumber + static_cast<int32_t>(k));
    }
  }

  if (!statePath.empty()) {
    struct stat st{};
    // A missing state file is not an error: the unit starts from --settings or the default block,
    // and the file is created at the first write.
    if (stat(statePath.c_str(), &st) == 0) {
      auto block = LoadState(statePath);
      if (!block) {
        std::cerr << "krv-sim: " << statePath << " does not hold a settings block\n";
        return 1;
      }
      opts.block = *block;
    }
  }

  try {
    std::vector<Adapter> adapters;
    std::vector<krv::sim::SimServer*> servers;
    std::vector<krv::sim::Device*> devices;
    for (std::size_t k = 0; k < adapterCount; ++k) {
      // Each server is built from the same options.
      adapters.push_back({std::make_unique<krv::sim::SimServer>(opts), k < links.size() ? links[k] : ""});
      krv::sim::SimServer& server = *adapters.back().server;
      if (!tracePath.empty()) {
        // One adapter writes to FILE itself; several write to FILE.1, FILE.2 and so on.
        server.SetTrace(adapterCount == 1 ? tracePath : tracePath + "." + std::to_string(k + 1));
      }
      servers.push_back(&server);
      // These raw pointers stay valid because the servers live on the heap and adapters outlives
      // Serve.
      devices.push_back(&server.Dev());
    }
    // The line starts from opts.block, which may have been loaded from the state file.
    krv::sim::Line line(schedule, opts.block);
    line.Start(devices);
    if (!statePath.empty()) {
      // Only the first server gets the hook; --state is allowed only with one adapter and no line,
      // and statePath outlives Serve.
      servers[0]->OnBlockWritten([&](const krv::SettingsBlock& b) { SaveState(statePath, b); });
    }
    for (Adapter& a : adapters) {
      // A failed link ends the program with status 1 before any device path is printed.
      if (!a.link.empty() && !MakeLink(a.link, a.server->SlavePath())) return 1;
    }
    std::optional<ControlPipe> control;
    // A failing ControlPipe constructor throws, and the handler below reports it and exits with 1.
    if (!controlPath.empty()) control.emplace(controlPath);
    struct sigaction sa{};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A hang-up on the controlling terminal also stops serving.
    sigaction(SIGHUP, &sa, nullptr);
    if (watchPid > 0) {
      g_watchPid = watchPid;
      sa.sa_handler = OnWatchTick;
      // The same sigaction struct is reused; SA_RESTART resumes the slow calls that this tick
      // interrupts.
      sa.sa_flags = SA_RESTART;
      sigaction(SIGALRM, &sa, nullptr);
      // First expiry and interval are both 200 ms, so a vanished process is noticed within about
      // 0.2 s.
      itimerval tick{{0, 200000}, {0, 200000}};
      setitimer(ITIMER_REAL, &tick, nullptr);
      // One check at once, so a process that has already ended stops serving before the first
      // tick.
      OnWatchTick(0);
    }

    for (Adapter& a : adapters) std::cout << a.server->SlavePath() << "\n";
    // Flushed after links and handlers are in place, so a reader of the output that sees a path
    // can open it at once.
    std::cout.flush();

    const auto start = std::chrono::steady_clock::now();
    // The state as of the last pass, so that a drop is acted on only when it first happens.
    std::vector<bool> wasDropped(adapterCount, false);
    // The callback runs before each poll, at least every 20 ms, on the serving thread, so Obey and
    // line.Advance never run alongside byte handling.
    krv::sim::Serve(servers, g_stop, pacing, [&] {
      const auto now =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      if (control) {
        for (const std::string& text : control->Lines()) {
          auto command = krv::sim::ParseCommand(text);
          if (command) {
            Obey(*command, adapters, line, now);
          } else if (text.find_first_not_of(" \t\r") != std::string::npos) {
            std::cerr << "krv-sim: not a command: " << text << "\n";
          }
        }
      }
      // A line dropped by --drop-after takes its link with it, as a pulled adapter does.
      for (std::size_t k = 0; k < adapterCount; ++k) {
        // DropLine keeps slavePath_, so the current path still matches the link; after an unplug
        // command this runs a second time, which is harmless because readlink then finds no link.
        if (adapters[k].server->Dropped() && !wasDropped[k]) Relink(adapters[k], adapters[k].server->SlavePath());
        wasDropped[k] = adapters[k].server->Dropped();
      }
      // Runs after the commands, so the schedule sees any unit put on or taken off in this pass.
      line.Advance(devices, now);
    });

    for (Adapter& a : adapters) {
      // Only links that still point at this adapter's current device are removed.
      if (!a.link.empty()) RemoveLink(a.link, a.server->SlavePath());
    }
  } catch (const std::exception& e) {
    // Failures in the pseudo-terminal, trace file or control pipe setup end here with status 1.
    std::cerr << "krv-sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
