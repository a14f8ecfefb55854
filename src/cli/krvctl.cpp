#include "cli/krvctl.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/progress.h"
#include "cli/station_table.h"
#include "model/station.h"
#include "model/station_screen.h"
#include "presentation/fields.h"
#include "presentation/live_format.h"
#include "presentation/printable.h"
#include "presentation/quantity_table.h"
#include "presentation/settings_compare.h"
#include "presentation/texts.h"
#include "protocol/commands.h"
#include "protocol/transmitter_session.h"
#include "protocol/whole_number.h"
#include "record/central_check.h"
#include "record/central_read.h"
#include "record/forwarder.h"
#include "record/record_config.h"
#include "record/unit_check.h"
#include "record/upload.h"
#include "serial/adapter_watch.h"
#include "serial/port_list.h"
#include "storage/files.h"
#include "storage/history.h"
#include "storage/recording.h"
#include "storage/review.h"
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

struct CommandRow;

struct Options {
  const CommandRow* command = nullptr;
  std::vector<std::string> operands;
  std::optional<std::string> port;
  std::vector<std::string> ports;           // station: every --port, a slot each
  std::optional<long> units;                // station: end after N units
  int retries = 0;                          // station: tries again of a write that failed
  std::optional<std::string> serials;       // station: the list of units
  bool json = false, yes = false, clamp = false, csv = false, help = false, version = false, central = false;
  std::optional<long> count;
  bool english = true;  // --lang
  std::optional<std::string> output;  // -o
  std::optional<int32_t> serial;  // history, report: the transmitter named
  std::string head;  // log verify --head
  // review: the span and the station, as given and as times
  std::string sinceText, untilText;
  ReviewSpan span;
  bool html = false;
};

// An end of review's span (--since, --until) as given and as a time: "" when it reads, else why not.
std::string SpanEnd(const char* option, const char* example, const std::string& value, bool endOfDay,
                    std::string& given, std::optional<std::time_t>& at) {
  given = value;
  at = ReviewDate(value, endOfDay);
  if (at) return std::string();
  return std::string(option) + " needs a date (" + example + ") or a time in ISO 8601, not \"" + value + "\"";
}

// A serial number given on the command line (history, report).
std::optional<int32_t> SerialOperand(const std::string& text) {
  const auto n = WholeNumber(text, INT32_MIN, INT32_MAX);
  if (!n) return std::nullopt;
  return static_cast<int32_t>(*n);
}

// One of krvctl's options. `take` keeps its value in the options; an error text, or empty.
struct OptionRow {
  const char* name;
  const char* alias;  // another spelling, or ""
  const char* value;  // what follows it, as the help names it; "" for one that takes none
  bool global;        // one for krvctl itself, before or after any command
  const char* help;   // lines of the help, broken with \n
  std::string (*take)(Options& o, const std::string& value);
};

const OptionRow kOptionTable[] = {
    {"--port", "", "PORT", true,
     "the adapter's port (default: the one remembered in K-config.ini);\nstation: a slot, given once per slot",
     [](Options& o, const std::string& v) { return o.port = v, o.ports.push_back(v), std::string(); }},
    {"--units", "", "N", false, "station: end after N units written or failed (refused ones do not count)",
     [](Options& o, const std::string& v) {
       o.units = WholeNumber(v, 1, LONG_MAX);
       if (!o.units) return "--units needs a whole number of at least 1, not \"" + v + "\"";
       return std::string();
     }},
    {"--retries", "", "N", false,
     "station: a write that got no reply or read back otherwise is tried again,\nup to N times (default 0)",
     [](Options& o, const std::string& v) {
       const auto n = WholeNumber(v, 0, 100);
       if (!n) return "--retries needs a whole number from 0 to 100, not \"" + v + "\"";
       o.retries = static_cast<int>(*n);
       return std::string();
     }},
    {"--serials", "", "LIST", false, "station: only the units of LIST, a CSV file of serial, tag and other\nfields",
     [](Options& o, const std::string& v) { return o.serials = v, std::string(); }},
    {"--yes", "", "", false, "write without asking (batch: write again without asking)",
     [](Options& o, const std::string&) { return o.yes = true, std::string(); }},
    {"--clamp", "", "", false,
     "force values outside the limits into them, as the editor does, instead\nof refusing the file",
     [](Options& o, const std::string&) { return o.clamp = true, std::string(); }},
    {"--json", "", "", false, "read, history, station, review: print JSON",
     [](Options& o, const std::string&) { return o.json = true, std::string(); }},
    {"--count", "", "N", false, "monitor: stop after N values",
     [](Options& o, const std::string& v) {
       o.count = WholeNumber(v, 1, LONG_MAX);
       if (!o.count) return "--count needs a whole number of at least 1, not \"" + v + "\"";
       return std::string();
     }},
    {"--central", "", "", false, "history, report, review: every station's writes, from the central record",
     [](Options& o, const std::string&) { return o.central = true, std::string(); }},
    {"--since", "", "DATE", false, "review: from DATE on (2026-12-01, or a time such as\n2026-12-01T08:00:00+01:00)",
     [](Options& o, const std::string& v) {
       return SpanEnd("--since", "2026-12-01", v, false, o.sinceText, o.span.since);
     }},
    {"--until", "", "DATE", false, "review: up to DATE (a date: to the end of that day)",
     [](Options& o, const std::string& v) {
       return SpanEnd("--until", "2026-12-31", v, true, o.untilText, o.span.until);
     }},
    {"--station", "", "NAME", false,
     "review: one station's writes (its name in the central record; in the\nservice log, the computer's name)",
     [](Options& o, const std::string& v) {
       if (v.empty()) return std::string("--station needs a station's name");
       o.span.station = v;
       return std::string();
     }},
    {"--html", "", "", false, "review: one HTML page",
     [](Options& o, const std::string&) { return o.html = true, std::string(); }},
    {"--csv", "", "", false, "monitor: print CSV lines",
     [](Options& o, const std::string&) { return o.csv = true, std::string(); }},
    {"--lang", "", "pl|en", false, "compare, report: the language (default en)",
     [](Options& o, const std::string& v) {
       if (v != "pl" && v != "en") return "--lang takes pl or en, not \"" + v + "\"";
       o.english = v == "en";
       return std::string();
     }},
    {"-o", "--output", "FILE", false, "report: write the page to FILE (default: standard output)",
     [](Options& o, const std::string& v) {
       if (v.empty()) return std::string("-o needs a file name");
       o.output = v;
       return std::string();
     }},
    {"--head", "", "FINGERPRINT", false,
     "log verify: a fingerprint kept elsewhere (the last one a write printed):\nthe log must hold it",
     [](Options& o, const std::string& v) {
       if (v.size() != 64 || v.find_first_not_of("0123456789abcdef") != std::string::npos) {
         return "--head needs a fingerprint of 64 lower-case hex digits, not \"" + v + "\"";
       }
       o.head = v;
       return std::string();
     }},
    {"--help", "-h", "", true, "show this help",
     [](Options& o, const std::string&) { return o.help = true, std::string(); }},
    {"--version", "", "", true, "show the version",
     [](Options& o, const std::string&) { return o.version = true, std::string(); }},
};

const OptionRow* FindOption(const std::string& spelling) {
  for (const OptionRow& row : kOptionTable) {
    if (spelling == row.name || spelling == row.alias) return &row;
  }
  return nullptr;
}

// An argument that is an option rather than a command or an operand: a negative number is an operand
// (a serial number), and so is "-" (standard output).
bool IsOption(const std::string& arg) {
  return arg.starts_with("-") && arg != "-" && arg.find_first_not_of("0123456789", 1) != std::string::npos;
}

// The transmitter's serial number of history and report.
std::string HistorySerial(Options& o) {
  if (o.operands.empty()) return "";
  o.serial = SerialOperand(o.operands[0]);
  return o.serial ? "" : "history needs a serial number, not \"" + o.operands[0] + "\"";
}
std::string ReportSerial(Options& o) {
  if (o.operands.empty()) return "";
  o.serial = SerialOperand(o.operands[0]);
  return o.serial ? "" : "\"" + o.operands[0] + "\" is no serial number";
}

std::string ReviewOptions(Options& o) {
  if (o.json && o.html) return "review takes --json or --html, not both";
  if (o.span.since && o.span.until && *o.span.since > *o.span.until) return "--since is after --until";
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

// A field's value as read --json gives it: a number where the field is one (null where the block holds
// none: NaN, a list value without an entry), else its text in English.
template <typename Source>
std::string JsonValue(const Field& f, const Source& source) {
  if (f.number) return NumberText(f, source).value_or("null");
  return Json(ShownText(f, source, true, '.').value_or(""));
}

constexpr const char* kReviewStyle = R"(html { font: 10pt/1.35 "DejaVu Sans", "Segoe UI", Arial, sans-serif; }
h1 { font-size: 16pt; margin: 0 0 1mm; }
.sub { color: #333; margin: 0 0 4mm; font-size: 11pt; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 0.3mm solid #999; padding: 1mm 2mm; text-align: left; vertical-align: top; }
thead th { background: #e8e8e8; }
tr.break td { background: #ffd6d6; }
ul { margin: 1mm 0 0; padding-left: 5mm; }
)";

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

  int Run();
  friend const std::vector<CommandRow>& CommandTable();

 private:
  int Fail(int code, const std::string& message) {
    bar_.End();
    // Its words may come from a file, a transmitter or the server: shown, never obeyed by the terminal.
    w_.err << "krvctl: " << PrintableLines(message) << "\n" << std::flush;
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
    // Nor a log this write could not add its line to: found out before the transmitter is written.
    if (std::string error; !ServiceLogCanTakeALine(log, error)) return Fail(kFailed, error + "; nothing was sent");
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
    // A stop asked for before the write command goes out cancels the write; after it, the block is finished.
    if (w_.interrupted()) return Interrupted();
    session_.SendBlock(write.Block());
    bar_.Begin(txt::kVerifyingWriteProgress, std::chrono::milliseconds(1750));
    DeviceImage after;
    const bool replied = Read(after);
    bar_.End();
    session_.Close();

    const WriteResult result =
        write.Finish(replied ? &after : nullptr, w_.now(), ServiceLogPath(w_.settings), Forwarder());
    const std::string who = TransmitterLabel(write.Before());
    int code = kOk;
    if (result.outcome == WriteOutcome::Verified) {
      w_.out << who << ": written and verified\n";
    }
    // The anchor of the chain, to keep elsewhere: `log verify --head` checks the log against it.
    if (result.logged) w_.out << who << ": logged, fingerprint " << result.fingerprint << "\n";
    if (result.outcome == WriteOutcome::Differed) {
      code = Fail(kVerifyFailed, who + ": the settings read back differ from those written; write them again");
    } else if (result.outcome == WriteOutcome::NoReply) {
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
    // Changed behind our back: against its last logged write, here or (with a record) at any station; the
    // finding is logged, and a log that cannot take it fails no read.
    std::string logError;
    CentralReads central(RecordConnection(w_.settings.Path()));
    ForwarderOnDemand record(*this);
    const std::optional<ChangedSince> changed =
        CheckUnitRead(ServiceLogPath(w_.settings), &central, image, w_.now(), &record, logError);
    if (!logError.empty()) w_.err << "krvctl: the finding was not logged: " << Printable(logError) << "\n";
    if (o_.json) {
      w_.out << "{";
      const char* comma = "";
      for (const Field& f : Fields()) {
        w_.out << comma << "\n  " << Json(f.jsonKey) << ": ";
        comma = ",";
        w_.out << JsonValue(f, image);
        // The quantity's unit, which the range values are in.
        if (f.id == FieldId::Quantity) w_.out << ",\n  \"unit\": " << Json(UnitText(FieldOf(FieldId::LowerRange), block));
      }
      w_.out << ",\n  \"block\": " << Json(BlockHex(block)) << ",\n  \"changedSinceLastWrite\": ";
      if (changed) {
        // As data: each field by its key, with the value written and the one found as above.
        w_.out << "{\"time\": " << Json(changed->time) << ", \"station\": "
               << (changed->station.empty() ? "null" : Json(changed->station)) << ", \"fields\": [";
        for (std::size_t i = 0; i < changed->fields.size(); ++i) {
          const Field& f = FieldOf(changed->fields[i]);
          w_.out << (i ? ", " : "") << "{\"key\": " << Json(f.jsonKey) << ", \"written\": " << JsonValue(f, changed->written)
                 << ", \"found\": " << JsonValue(f, changed->found) << "}";
        }
        w_.out << "], \"otherBytes\": [";
        for (std::size_t i = 0; i < changed->otherBytes.size(); ++i) w_.out << (i ? ", " : "") << changed->otherBytes[i];
        w_.out << "]}";
      } else {
        w_.out << "null";
      }
      w_.out << "\n}\n";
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
    if (changed) {
      const ChangedSinceText said = DescribeChangedSince(*changed, true, '.');
      w_.out << TransmitterLabel(image) << ": " << Printable(said.heading) << "\n";
      for (const std::string& line : said.lines) w_.out << "  " << Printable(line) << "\n";
    }
    return kOk;
  }

  int Save() {
    DeviceImage image;
    if (const int code = ConnectAndRead(image); code != kOk) return code;
    session_.Close();
    if (o_.operands[0] == "-") {
      w_.out << FormatTransmitterSettings(image.Block());
      return kOk;
    }
    std::string error;
    if (!WriteTransmitterSettingsFile(o_.operands[0], image.Block(), error)) return Fail(kFailed, error);
    w_.out << TransmitterLabel(image) << ": saved to " << o_.operands[0] << "\n";
    return kOk;
  }

  int WriteCommand() {
    SettingsBlock block;
    if (const int code = LoadFile(o_.operands[0], block); code != kOk) return code;
    if (const int code = CheckServiceLog(); code != kOk) return code;
    DeviceImage before;
    if (const int code = ConnectAndRead(before); code != kOk) return code;
    const WriteTransaction write(before, block);
    w_.out << txt::kTransmitter.en << TransmitterLabel(before) << "\n";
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
    if (code != kOk || !w_.interrupted()) return code;
    return Fail(kInterrupted, "stopped: the write had begun, so it was finished, verified and logged first");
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
    w_.out << txt::kTransmitter(o_.english) << TransmitterLabel(image) << "\n" << txt::kCompareFile(o_.english)
           << o_.operands[0] << "\n";
    // The tag came from the transmitter or the file: shown, never obeyed by the terminal.
    for (const std::string& line : DifferenceLines(differences, o_.english)) w_.out << Printable(line) << "\n";
    return differences.Same() ? kOk : kDiffers;
  }

  // Reads the service log only: nothing goes on the line.
  int Report() {
    const std::optional<int32_t> serial = o_.serial;
    const std::string log = ServiceLogPath(w_.settings);
    std::string error;
    std::optional<LoggedWrite> write;
    std::string station;  // the central record's name of the station that made the line
    LogPass pass;
    LineList newerDamaged;
    if (o_.central) {
      // The newest write to the transmitter at any station.
      if (!serial) return Fail(kUsage, "report --central needs the transmitter's SERIAL");
      RecordSetup setup;
      if (!Record(setup)) return kFailed;
      std::vector<CentralWrite> writes;
      bool unreachable = false;
      if (!CentralWritesTo(setup.connection, *serial, writes, error, unreachable)) {
        return Fail(unreachable ? kUnreachable : kFailed, error);
      }
      if (writes.empty()) {
        return Fail(kNotLogged, "the central record holds no write to the transmitter " + std::to_string(*serial));
      }
      write = writes.front().write;
      station = writes.front().stationName;
    } else if (!LastWriteTo(log, serial, write, pass, newerDamaged, error)) {
      return Fail(kFailed, error);
    }
    if (pass.skipped.count > 0) w_.err << "krvctl: " << SkippedText(log, pass.skipped) << "\n";
    // A damaged line after the last write found may be a later one: the page would name the wrong write.
    if (newerDamaged.count > 0) {
      return Fail(kFailed, "no record made: " + newerDamaged.Text() + " of " + log + " may be a later write" +
                               (serial ? " to the transmitter " + std::to_string(*serial) : std::string()) +
                               ", and cannot be read");
    }
    if (!write) {
      return Fail(kNotLogged, "the service log " + log + " holds no write" +
                                  (serial ? " to the transmitter " + std::to_string(*serial) : std::string()));
    }
    const std::string page = RecordPage(*write, o_.english, station);
    if (!o_.output || *o_.output == "-") {
      w_.out << page << std::flush;
      return kOk;
    }
    if (!WriteRecordPage(*o_.output, page, error)) return Fail(kFailed, "cannot write " + *o_.output + ": " + error);
    w_.out << write->entry.serialNumber << ": the record of the write of " << Printable(write->time) << " is in "
           << *o_.output << "\n";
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
      // Nowhere to put the values (a full disk, a closed pipe): monitoring on would record nothing.
      if (!w_.out) break;
    }
    const bool stopped = w_.interrupted();
    session_.StopMonitoring();
    session_.Close();
    return stopped ? Fail(kInterrupted, "interrupted; monitoring switched off, the port is closed") : kOk;
  }

  int StationCommand() {
    StationOrder order;
    if (const int code = LoadFile(o_.operands[0], order.settings); code != kOk) return code;
    if (const int code = CheckServiceLog(); code != kOk) return code;
    order.logPath = ServiceLogPath(w_.settings);
    order.record = RecordConnection(w_.settings.Path());
    // Each unit's line goes on to the central record while the station runs.
    if (RecordForwarder* forwarder = Forwarder()) order.lineLogged = forwarder->Waker();
    if (o_.serials) {
      std::string error;
      order.units = ReadUnitList(*o_.serials, error);
      if (!order.units) return Fail(kBadFile, error);
    }
    order.retries = o_.retries;
    SystemClock watchClock;
    std::unique_ptr<AdapterWatch> watch =
        o_.ports.empty() ? MakeSystemAdapterWatch() : MakeFixedSlotWatch(o_.ports, watchClock);
    SlotTools tools{w_.slotClock ? w_.slotClock : [](const std::string&) -> std::unique_ptr<Clock> {
                      return std::make_unique<SystemClock>();
                    },
                    w_.backendFactory, w_.now, w_.interrupted};
    StationModel station(order, tools);
    station.Watch(std::move(watch));
    auto print = [&](const StationEvent& e) {
      const SlotView& v = e.view;
      const std::string serial = v.serial ? std::to_string(*v.serial) : "";
      const std::string detail = SlotDetail(v, true, '.');
      if (o_.json) {
        w_.out << "{\"slot\":" << Json(v.slot) << ",\"state\":" << Json(StateWord(v.state))
               << ",\"serial\":" << (v.serial ? serial : "null") << ",\"tag\":" << Json(v.tag)
               << ",\"result\":" << Json(ResultWord(v.result)) << ",\"tries\":" << v.tries
               << ",\"detail\":" << Json(detail) << "}\n";
      } else {
        w_.out << Printable(v.slot) << "\t" << StateWord(v.state) << "\t" << serial << "\t" << Printable(v.tag) << "\t"
               << ResultWord(v.result) << (detail.empty() ? "" : "\t" + Printable(detail)) << "\n";
      }
      w_.out << std::flush;
    };
    // On a terminal a table drawn in place, with the units per hour; elsewhere a line per event.
    const bool table = w_.outIsTerminal && !o_.json;
    StationTable shown(w_.out);
    const auto started = std::chrono::steady_clock::now();
    auto show = [&](const std::vector<StationEvent>& events) {
      if (!table) {
        for (const StationEvent& e : events) print(e);
        return;
      }
      for (const StationEvent& e : events) shown.Take(e);
      const auto now = std::chrono::steady_clock::now();
      shown.Draw(station.Counts(), UnitsPerHour(station.Counts(), now - started), now);
    };
    // Output that cannot be written (a full disk, a closed pipe) ends the station as a stop would: a line
    // controller that reads it would not learn of the units written meanwhile.
    while (!w_.interrupted() && w_.out) {
      show(station.TakeEvents(std::chrono::milliseconds(200)));
      const StationCounts c = station.Counts();
      if (o_.units && c.done + c.failed >= *o_.units) break;
    }
    station.Stop();  // every write begun is finished, verified and logged first
    show(station.TakeEvents());
    const StationCounts c = station.Counts();
    w_.err << "station: " << c.done << " done, " << c.failed << " failed, " << c.refused << " refused";
    if (o_.retries > 0) w_.err << ", " << c.retried << " writes tried again";
    w_.err << "\n" << std::flush;
    if (w_.interrupted()) return kInterrupted;
    if (!w_.out) return kOutputFailed;
    // Refused units were left as they were by the order's own rules: no failure.
    return c.failed == 0 ? kOk : kFailed;
  }

  int Batch() {
    SettingsBlock block;
    const std::string& path = o_.operands[0];
    if (const int code = LoadFile(path, block); code != kOk) return code;
    if (const int code = CheckServiceLog(); code != kOk) return code;
    // Each transmitter once, under how it ended last: a repeat declined leaves it as the write before left
    // it, and one never written is the technician's choice, not a failure.
    struct Unit {
      std::optional<int32_t> serial;  // none: the transmitter could not be read
      bool written = false;           // false: not written after a warning
      bool again = false;             // written again after a warning
      std::string failure;            // why its last write or read is not done; empty when verified
    };
    std::vector<Unit> units;
    const auto unit = [&units](int32_t serial) -> Unit& {
      for (Unit& u : units) {
        if (u.serial == serial) return u;
      }
      Unit& added = units.emplace_back();
      added.serial = serial;
      return added;
    };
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
        units.push_back({std::nullopt, true, false, code == kNoAdapter ? "adapter not found" : "no reply"});
        continue;
      }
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
        unit(before.SerialNumber());
        w_.out << TransmitterLabel(before) << ": not written\n" << std::flush;
        continue;
      }
      w_.out << TransmitterLabel(before) << ": writing " << path << "\n" << std::flush;
      const int result = WriteVerifyLog(write);
      if (result == kInterrupted) {  // stopped before the write command went out: nothing sent
        said = true;
        interrupted = true;
        break;
      }
      done.push_back(before.SerialNumber());
      Unit& u = unit(before.SerialNumber());
      u.written = true;
      u.again = u.again || warned;
      u.failure = result == kOk ? ""
                  // Written and verified, but with no line in the service log: not done as it must be.
                  : result == kFailed      ? "verified, but the service log was not written"
                  : result == kVerifyFailed ? "verification differed"
                                            : "no reply to the verification read";
      if (w_.interrupted()) {
        interrupted = true;
        break;
      }
    }
    session_.Close();
    std::vector<std::string> verified, failed, skipped;
    for (const Unit& u : units) {
      const std::string serial = u.serial ? std::to_string(*u.serial) : "";
      if (!u.written) {
        skipped.push_back(serial);
      } else if (!u.failure.empty()) {
        failed.push_back(u.serial ? serial + ": " + u.failure : u.failure);
      } else {
        verified.push_back(u.again ? serial + ": written again after a warning" : serial);
      }
    }
    const auto list = [](const std::vector<std::string>& items) {
      std::string s;
      for (const auto& i : items) s += (s.empty() ? " (" : ", ") + i;
      return items.empty() ? s : s + ")";
    };
    w_.out << "Written and verified: " << verified.size() << list(verified) << "\n";
    w_.out << "Failed: " << failed.size() << list(failed) << "\n";
    if (!skipped.empty()) w_.out << "Not written after a warning: " << skipped.size() << list(skipped) << "\n";
    w_.out << std::flush;
    if (interrupted) return said ? kInterrupted : Fail(kInterrupted, "interrupted between transmitters; the port is closed");
    return failed.empty() ? kOk : kFailed;
  }

  int History() {
    int32_t serial = 0;
    if (o_.serial) {
      serial = *o_.serial;
    } else {
      DeviceImage image;
      if (const int code = ConnectAndRead(image); code != kOk) return code;
      session_.Close();
      serial = image.SerialNumber();
    }
    const std::string path = ServiceLogPath(w_.settings);
    LogPass pass;
    std::string error;
    std::size_t i = 0;
    const CentralWrite* central = nullptr;  // the station that wrote it, from the central record
    const auto json = [&](const LoggedWrite& h) {
      const ServiceLogEntry& e = h.entry;
      w_.out << (i++ ? "," : "") << "\n  {";
      if (central) w_.out << "\"station\": " << Json(central->stationName) << ", ";
      w_.out << "\"line\": " << h.line << ", \"time\": " << Json(h.time)
             << ", \"serialNumber\": " << e.serialNumber << ", \"deviceType\": " << e.deviceType
             << ", \"model\": " << Json(h.model) << ", \"computer\": " << Json(e.computer)
             << ", \"user\": " << Json(e.user);
      if (central) {
        w_.out << ", \"receivedBy\": " << Json(central->receivedBy) << ", \"receivedAt\": " << Json(central->receivedAt);
      }
      w_.out << ", \"programVersion\": " << Json(e.programVersion)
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
      return true;
    };
    const auto text = [&](const LoggedWrite& h) {
      if (i++ == 0) {
        w_.out << txt::kHistoryCaption.en << serial << ": " << pass.writes
               << (pass.writes == 1 ? " write" : " writes") << ", newest first (when | computer | user | result"
               << (central ? " | station | login | received)\n" : ")\n");
      }
      // Names and tags from the log: shown, never obeyed by the terminal.
      // The bench's own word (its computer, user and time), then the server's: who sent the line and when.
      std::string heading = HistoryHeading(h, true);
      if (central) {
        const auto known = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
        heading += " | " + central->stationName + " | " + known(central->receivedBy) + " | " +
                   known(central->receivedAt);
      }
      w_.out << Printable(heading) << "\n";
      for (const std::string& change : HistoryChanges(h, true, '.')) w_.out << "  " << Printable(change) << "\n";
      return true;
    };
    if (o_.central) {
      RecordSetup setup;
      if (!Record(setup)) return kFailed;
      std::vector<CentralWrite> writes;
      bool unreachable = false;
      if (!CentralWritesTo(setup.connection, serial, writes, error, unreachable)) {
        return Fail(unreachable ? kUnreachable : kFailed, error);
      }
      pass.writes = writes.size();
      if (o_.json) w_.out << "[";
      for (const CentralWrite& w : writes) {
        central = &w;
        o_.json ? json(w.write) : text(w.write);
      }
    } else {
      if (o_.json) w_.out << "[";
      if (!WritesNewestFirst(path, serial, pass, o_.json ? std::function<bool(const LoggedWrite&)>(json) : text,
                             error)) {
        return Fail(kFailed, error);
      }
    }
    if (o_.json) w_.out << (i == 0 ? "]\n" : "\n]\n");
    else if (i == 0 && o_.central) w_.out << "The central record holds no writes to transmitter " << serial << ".\n";
    else if (i == 0) w_.out << txt::kHistoryEmpty.en << serial << ".\n";
    if (pass.skipped.count > 0) w_.err << "krvctl: " << SkippedText(path, pass.skipped) << "\n";
    return kOk;
  }

  // The central record the settings configure, started at the first write: its lines go in the background,
  // and an upload still under way when krvctl ends is given as long as a server has to answer, never more.
  RecordForwarder* Forwarder() {
    if (!recordTried_) {
      recordTried_ = true;
      record_ = StartRecord(w_.settings, kRecordTimeout);
    }
    return record_.get();
  }

  // Lines of this run left waiting for the central record are said in one line, as the window's title says
  // them; the upload is given as long as a server has to answer.
  void SayWhatWaits() {
    if (!record_) return;
    record_->WaitIdle(kRecordTimeout);
    const ForwarderState state = record_->State();
    if (state.waiting == 0) return;
    w_.err << "krvctl: " << txt::kRecordLinesWaiting.en << state.waiting
           << (state.unreachable ? std::string(" (") + txt::kRecordUnreachable.en + ")" : "") << "\n";
  }

  // Hands a finding's line on, the record started only then: a read that logs nothing sends nothing, and
  // never waits for a server at its end.
  class ForwarderOnDemand final : public LoggedLineSink {
   public:
    explicit ForwarderOnDemand(Krvctl& krvctl) : krvctl_(krvctl) {}
    void LineLogged() override {
      if (RecordForwarder* forwarder = krvctl_.Forwarder()) forwarder->LineLogged();
    }

   private:
    Krvctl& krvctl_;
  };

  // The record that `record ...` works on; false, said why, when none is configured or it cannot be used.
  bool Record(RecordSetup& setup) {
    std::string error;
    if (ConfiguredRecord(w_.settings.Path(), setup, error)) return true;
    Fail(kFailed, !error.empty() ? error
                                 : std::string("no central record is configured: set Connection= in the section [") +
                                       kRecordSection + "] of " + w_.settings.Path() + ", or " + kRecordVariable);
    return false;
  }

  int RecordStatusCommand() {
    RecordSetup setup;
    if (!Record(setup)) return kFailed;
    RecordStatus status;
    std::string error;
    if (!ReadRecordStatus(setup, status, error)) return Fail(kFailed, error);
    // The station's name is anybody's text (KRV-station.ini, the computer's name): shown, never obeyed.
    w_.out << "station: " << Printable(setup.station.name) << " (" << Printable(setup.station.id) << ")\n"
           << "server: " << (status.reachable ? "reachable" : "cannot be reached: " + status.unreachable) << "\n"
           << "waiting lines: " << status.waiting << "\n"
           << "last upload: " << (status.lastUpload.empty() ? "never" : status.lastUpload) << "\n";
    if (!status.server.empty()) {
      w_.out << "answered by: " << Printable(status.server)
             << (status.readOnly ? " (read-only: a standby, which takes no lines)\n" : " (takes writes)\n");
    }
    return status.reachable ? kOk : kUnreachable;
  }

  int RecordSync() {
    RecordSetup setup;
    if (!Record(setup)) return kFailed;
    const SyncOutcome sync = SyncRecord(setup);
    if (!sync.notice.empty()) w_.out << Printable(sync.notice) << "\n";
    const std::string waiting = "; " + std::to_string(sync.waiting) + (sync.waiting == 1 ? " line waits" : " lines wait");
    switch (sync.state) {
      case SyncState::Done:
        w_.out << "sent " << sync.sent << (sync.sent == 1 ? " line" : " lines");
        if (sync.alreadyThere > 0) w_.out << " (" << sync.alreadyThere << " already on the server)";
        w_.out << "; nothing waits\n";
        return kOk;
      case SyncState::Unreachable:
        return Fail(kUnreachable, "the central record's server cannot be reached: " + sync.error + waiting);
      case SyncState::Refused:
      case SyncState::Failed:
        break;
    }
    return Fail(kFailed, sync.error + waiting);
  }

  // Reads the service log (or the central record) only: nothing goes on the line. The exceptions are
  // printed in the order of their time once the log (read a line at a time) is through.
  int ReviewCommand() {
    const std::string log = ServiceLogPath(w_.settings);
    std::string span;
    if (!o_.sinceText.empty()) span += " since " + o_.sinceText;
    if (!o_.untilText.empty()) span += " until " + o_.untilText;
    if (!o_.span.station.empty()) span += " at the station " + o_.span.station;
    const std::string source = o_.central ? "the central record" : "the service log " + log;
    RecordSetup setup;
    if (o_.central && !Record(setup)) return kFailed;
    bool begun = false;
    const auto begin = [&] {
      if (begun) return;
      begun = true;
      if (o_.json) {
        const auto given = [](const std::string& v) { return v.empty() ? std::string("null") : Json(v); };
        w_.out << "{\"source\": " << Json(o_.central ? "central record" : log) << ", \"since\": " << given(o_.sinceText)
               << ", \"until\": " << given(o_.untilText) << ", \"station\": " << given(o_.span.station)
               << ",\n \"exceptions\": [";
      } else if (o_.html) {
        w_.out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Review of "
               << HtmlEscape(source) << "</title>\n<style>\n" << kReviewStyle << "</style>\n</head>\n<body>\n"
               << "<h1>Exceptions</h1>\n<p class=\"sub\">Review of " << HtmlEscape(source + span) << "</p>\n"
               << "<table>\n<thead><tr><th>When</th><th>Unit</th><th>Exception</th><th>Station</th><th>Line</th>"
                  "<th>What</th></tr></thead>\n<tbody>\n";
      } else {
        w_.out << Printable("Review of " + source + span) << ": only the exceptions\n";
      }
    };
    std::size_t shown = 0;
    const ExceptionSink print = [&](const ReviewException& e) {
      begin();
      const std::string when = e.time.empty() ? "-" : HistoryTime(e.time);
      const std::string unit = e.serial ? std::to_string(*e.serial) : "-";
      const std::string station = e.station.empty() ? "-" : e.station;
      const std::string line = e.line ? "line " + std::to_string(e.line) : "-";
      if (o_.json) {
        w_.out << (shown ? "," : "") << "\n  {\"kind\": " << Json(ExceptionWord(e.kind)) << ", \"time\": "
               << (e.time.empty() ? "null" : Json(e.time)) << ", \"serial\": " << (e.serial ? unit : "null")
               << ", \"station\": " << (e.station.empty() ? "null" : Json(e.station))
               << ", \"line\": " << (e.line ? std::to_string(e.line) : "null") << ",\n   \"detail\": " << Json(e.detail)
               << ", \"lines\": [";
        for (std::size_t i = 0; i < e.lines.size(); ++i) w_.out << (i ? ", " : "") << Json(e.lines[i]);
        w_.out << "]}";
      } else if (o_.html) {
        // Every text from a log or a server is escaped: a tag or a name must never become markup.
        w_.out << "<tr class=\"" << (e.kind == ExceptionKind::ChainBroken ? "break" : "exception") << "\"><td>"
               << HtmlEscape(when) << "</td><td>" << HtmlEscape(unit) << "</td><td>"
               << HtmlEscape(ExceptionWord(e.kind)) << "</td><td>" << HtmlEscape(station) << "</td><td>"
               << HtmlEscape(line) << "</td><td>" << HtmlEscape(e.detail);
        if (!e.lines.empty()) {
          w_.out << "<ul>";
          for (const std::string& l : e.lines) w_.out << "<li>" << HtmlEscape(l) << "</li>";
          w_.out << "</ul>";
        }
        w_.out << "</td></tr>\n";
      } else {
        // Names and tags from the log: shown, never obeyed by the terminal.
        w_.out << Printable(when + " | " + unit + " | " + ExceptionWord(e.kind) + " | " + station + " | " + line)
               << "\n  " << Printable(e.detail) << "\n";
        for (const std::string& l : e.lines) w_.out << "    " << Printable(l) << "\n";
      }
      ++shown;
    };
    std::string error;
    std::size_t count = 0;
    if (o_.central) {
      bool unreachable = false;
      if (!ReviewCentral(setup.connection, o_.span, print, count, error, unreachable)) {
        return Fail(unreachable ? kUnreachable : kFailed, error);
      }
    } else if (!ReviewServiceLog(log, o_.span, print, count, error)) {
      return Fail(kFailed, error);
    }
    begin();
    const std::string total = count == 0   ? "No exceptions."
                              : count == 1 ? "1 exception."
                                           : std::to_string(count) + " exceptions.";
    if (o_.json) {
      w_.out << (count ? "\n ]" : "]") << ", \"count\": " << count << "}\n";
    } else if (o_.html) {
      w_.out << "</tbody>\n</table>\n<p>" << total << "</p>\n</body>\n</html>\n";
    } else {
      w_.out << total << "\n";
    }
    return kOk;
  }

  int RecordVerify() {
    RecordSetup setup;
    if (!Record(setup)) return kFailed;
    CentralCheck check;
    std::string error;
    bool unreachable = false;
    if (!VerifyCentral(setup.connection, check, error, unreachable)) {
      return Fail(unreachable ? kUnreachable : kFailed, error);
    }
    if (check.stations.empty()) w_.out << "The central record holds no lines yet.\n";
    // The verdict goes to stdout whole or broken, so `record verify > file` keeps it either way.
    for (const StationCheck& station : check.stations) {
      // Names and identities as the server holds them, whoever wrote them there.
      w_.out << Printable(station.finding) << "\n";
    }
    return check.Whole() ? kOk : kFailed;
  }

  int VerifyLog() {
    const std::string path = !o_.operands.empty() ? o_.operands[0] : ServiceLogPath(w_.settings);
    if (!FileExists(path)) return Fail(kFailed, "there is no service log at " + path);
    ReadOnlyFile file;
    std::string error;
    if (!file.Open(path, error)) return Fail(kFailed, "cannot read the service log " + path + ": " + error);
    const ChainCheck check = VerifyServiceLog(file, o_.head);
    const std::string finding = path + ": " + DescribeChainCheck(check);
    // A log that could not be read was not checked: an error. Any other finding is the verdict, whole or
    // broken, and goes to stdout.
    if (check.fault == ChainFault::CannotRead) return Fail(kFailed, finding);
    w_.out << Printable(finding) << "\n";
    if (check.fault != ChainFault::None) return kFailed;
    // The chain proves nothing against a log rewritten whole: its last fingerprint, kept elsewhere, does.
    if (!check.lastFingerprint.empty()) {
      w_.out << "Last fingerprint: " << check.lastFingerprint << " (line " << check.lastLine << ")\n";
    }
    if (check.anchorLine != 0) {
      const std::size_t after = check.lastLine - check.anchorLine;
      w_.out << "The fingerprint given is line " << check.anchorLine << "'s; " << after
             << (after == 1 ? " line follows it" : " lines follow it") << "\n";
    }
    return kOk;
  }

  // Before a batch writes a transmitter: said and asked when this batch wrote it already, or when the
  // log's last write to it left other settings. True to go on.
  bool WriteAgain(const WriteTransaction& write, const std::vector<int32_t>& done, bool& warned) {
    const DeviceImage& before = write.Before();
    const int32_t serial = before.SerialNumber();
    std::string reason;
    bool unknown = false;  // the log could not tell
    if (std::find(done.begin(), done.end(), serial) != done.end()) {
      reason = TransmitterLabel(before) + " was written in this batch already";
    } else {
      std::optional<LoggedWrite> last;
      LogPass pass;
      LineList newerDamaged;
      std::string error;
      // A log that cannot tell whether the transmitter was written before is no sign that it was not.
      if (!LastWriteTo(ServiceLogPath(w_.settings), serial, last, pass, newerDamaged, error)) {
        reason = "whether " + TransmitterLabel(before) + " was written before is not known: " + error;
        unknown = true;
      } else if (newerDamaged.count > 0) {
        reason = "whether " + TransmitterLabel(before) + " was written before is not known: " + newerDamaged.Text() +
                 " of the service log may be a write to it, and cannot be read";
        unknown = true;
      } else {
        if (last) {
          const SettingsDifferences d = CompareSettings(last->entry.written, write.Block(), true, '.');
          if (!d.Same()) {
            reason = TransmitterLabel(before) + " was written before with other settings (" + Printable(HistoryHeading(*last, true)) +
                     "); from those to these:";
            for (const std::string& line : ChangeLines(d, true)) reason += "\n  " + Printable(line);
          }
        }
      }
    }
    if (reason.empty()) return true;
    warned = true;
    w_.out << reason << "\n" << std::flush;
    // --yes writes again what the log names, never what it cannot tell about.
    if (o_.yes) return !unknown;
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
  bool recordTried_ = false;
  std::unique_ptr<RecordForwarder> record_;
};

// One of krvctl's commands: how the help shows it, what it takes, and what runs it.
struct CommandRow {
  const char* name;      // "log verify": the command "verify" of the family "log"
  const char* operands;  // as the help shows them: "FILE", "[SERIAL]"
  std::size_t fewest = 0, most = 0;
  const char* missing = "";  // what a missing operand is: "a settings file"
  std::vector<std::string> options;  // the option table's names, in the help's order
  const char* help;                  // lines of the help, broken with \n
  int (Krvctl::*run)();
  std::string (*check)(Options& o) = nullptr;  // the operands' own rules: an error text, or empty
};

const std::vector<CommandRow>& CommandTable() {
  static const std::vector<CommandRow> table{
      {"ports", "", 0, 0, "", {}, "the candidate ports and which of them the SB-7740R answers on", &Krvctl::Ports},
      {"read", "", 0, 0, "", {"--json"}, "link the transmitter, read it and print its settings (or JSON)",
       &Krvctl::ReadCommand},
      {"save", "FILE", 1, 1, "a settings file", {}, "read the transmitter and save its settings as a settings file",
       &Krvctl::Save},
      {"write", "FILE", 1, 1, "a settings file", {"--yes", "--clamp"},
       "show how the transmitter differs from FILE, ask, write, verify and log", &Krvctl::WriteCommand},
      {"compare", "FILE", 1, 1, "a settings file", {"--lang"},
       "read the transmitter and show, field by field, how it differs from FILE\n"
       "(bytes 40 to 49 are the transmitter's own and never differ)",
       &Krvctl::Compare},
      {"report", "[SERIAL]", 0, 1, "", {"-o", "--lang", "--central"},
       "the record of the last write to the transmitter SERIAL (default: the last\n"
       "write logged), from the service log: one HTML page to print on A4",
       &Krvctl::Report, ReportSerial},
      {"monitor", "", 0, 0, "", {"--count", "--csv"},
       "the live value every three seconds (until Ctrl+C, or N values)", &Krvctl::Monitor},
      {"batch", "FILE", 1, 1, "a settings file", {"--clamp", "--yes"},
       "the production line: attach a transmitter, press Enter, it is written,\n"
       "verified and logged; then the next; at the end a summary names each\n"
       "transmitter once, under how it ended. A transmitter written before in\n"
       "this batch, or with other settings by the log, is asked about first;\n"
       "one not written then is no failure",
       &Krvctl::Batch},
      {"station", "ORDER", 1, 1, "a settings file", {"--units", "--serials", "--retries", "--json"},
       "the production station: every --port a slot (none: every USB serial\n"
       "port, plugged in now or later); a unit put on a slot is read, checked\n"
       "against LIST, written with ORDER's settings, verified and logged, and\n"
       "is then to be taken off; a table in place on a terminal, else one\n"
       "line per event (--json: one object)",
       &Krvctl::StationCommand},
      {"history", "[SERIAL]", 0, 1, "", {"--json", "--central"},
       "the service log's writes to a transmitter, newest first: when, where,\n"
       "who, how it ended, what changed (SERIAL: the linked transmitter's)",
       &Krvctl::History, HistorySerial},
      {"log verify", "[LOGFILE]", 0, 1, "", {"--head"},
       "check the service log's chain of fingerprints and name the first line\n"
       "changed, removed or put in",
       &Krvctl::VerifyLog},
      {"review", "", 0, 0, "", {"--since", "--until", "--station", "--central", "--json", "--html"},
       "only the exceptions of the service log (--central: of every station):\n"
       "verifications that differed or got no reply, units found changed since\n"
       "their last write, units written more than once in the span, and breaks\n"
       "in a chain or lines cut off",
       &Krvctl::ReviewCommand, ReviewOptions},
      {"record status", "", 0, 0, "", {},
       "the central record: this station, whether its server is reached, the\n"
       "lines that wait to be sent and the last upload",
       &Krvctl::RecordStatusCommand},
      {"record sync", "", 0, 0, "", {}, "send the lines that wait to the central record now", &Krvctl::RecordSync},
      {"record verify", "", 0, 0, "", {},
       "check every station's chain of fingerprints on the central record's\n"
       "server and name the first row changed, removed or put in",
       &Krvctl::RecordVerify},
  };
  return table;
}

int Krvctl::Run() {
  const int code = (this->*o_.command->run)();
  SayWhatWaits();
  return code;
}

// The command named by the first word (and, in a family, the first operand, which it takes away); an
// error text, or empty.
std::string FindCommand(const std::string& word, Options& o) {
  std::string members;
  for (const CommandRow& row : CommandTable()) {
    const std::string name = row.name;
    if (name == word) {
      o.command = &row;
      return "";
    }
    if (!name.starts_with(word + " ")) continue;
    const std::string member = name.substr(word.size() + 1);
    if (!o.operands.empty() && o.operands[0] == member) {
      o.command = &row;
      o.operands.erase(o.operands.begin());
      return "";
    }
    members += (members.empty() ? "" : " or ") + member;
  }
  if (!members.empty()) return word + " takes " + members;
  return "unknown command \"" + word + "\"";
}

// An error text, or empty when the arguments make sense.
std::string ParseArgs(const std::vector<std::string>& args, Options& o) {
  std::string command;
  std::vector<std::pair<std::string, std::string>> given;  // a command's options, checked once it is known
  bool options = true;  // until "--"
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    if (options && a == "--") {
      options = false;
      continue;
    }
    if (!options || !IsOption(a)) {
      if (command.empty()) {
        command = a;
      } else {
        o.operands.push_back(a);
      }
      continue;
    }
    std::optional<std::string> value;
    if (a.starts_with("--") && a.find('=') != std::string::npos) {
      value = a.substr(a.find('=') + 1);
      a = a.substr(0, a.find('='));
    }
    const OptionRow* option = FindOption(a);
    if (option && *option->value) {
      if (!value) {
        if (i + 1 >= args.size()) return std::string(option->name) + " needs a value";
        value = args[++i];
      }
    } else if (value) {
      return a + " takes no value";
    }
    if (option && option->global) {
      if (const std::string error = option->take(o, value.value_or("")); !error.empty()) return error;
    } else {
      given.emplace_back(option ? option->name : a, value.value_or(""));
    }
  }
  if (o.help || o.version) return "";
  if (command.empty()) return "no command given";
  if (const std::string error = FindCommand(command, o); !error.empty()) return error;
  const CommandRow& row = *o.command;
  for (const auto& [name, value] : given) {
    const OptionRow* option = FindOption(name);
    if (!option) return "unknown option " + name;
    if (std::find(row.options.begin(), row.options.end(), name) == row.options.end()) {
      return std::string(row.name) + " takes no " + name;
    }
    if (const std::string error = option->take(o, value); !error.empty()) return error;
  }
  if (o.operands.size() < row.fewest) return std::string(row.name) + " needs " + row.missing;
  if (o.operands.size() > row.most) return "unexpected \"" + o.operands[row.most] + "\"";
  return row.check ? row.check(o) : "";
}

// The help's lines for one entry: its name in the first column, the text beside it (or below it, when the
// name is too long), each further line of the text under the first.
void HelpEntry(std::ostream& out, const std::string& name, const std::string& text) {
  constexpr std::size_t kColumn = 23;
  const std::string indent(2 + kColumn, ' ');
  out << "  " << name;
  if (text.empty()) {
    out << "\n";
    return;
  }
  if (name.size() < kColumn) {
    out << std::string(kColumn - name.size(), ' ');
  } else {
    out << "\n" << indent;
  }
  for (const char c : text) out << c << (c == '\n' ? indent : "");
  out << "\n";
}

std::string OptionUsage(const OptionRow& option) {
  const std::string value = *option.value ? std::string(" ") + option.value : "";
  return option.name + value + (*option.alias ? std::string(", ") + option.alias + value : "");
}

void Help(std::ostream& out) {
  out << "Usage: krvctl [--port PORT] COMMAND [OPTIONS]\n\n"
         "Sets up KRV-61 and KRV-62 transmitters through the SB-7740R adapter from the command line.\n\n"
         "Commands:\n";
  for (const CommandRow& row : CommandTable()) {
    std::string usage = row.name;
    if (*row.operands) usage += std::string(" ") + row.operands;
    for (const std::string& name : row.options) {
      const OptionRow* option = FindOption(name);
      usage += " [" + std::string(option->name) + (*option->value ? std::string(" ") + option->value : "") + "]";
    }
    HelpEntry(out, usage, row.help);
  }
  out << "\nOptions:\n";
  for (const OptionRow& option : kOptionTable) HelpEntry(out, OptionUsage(option), option.help);
  out << "\nEvery write adds a line to KRV-service-log.csv beside K-config.ini.\n\nExit codes:\n";
  for (const ExitCodeRow& row : kExitCodes) HelpEntry(out, ExitCodeName(row.code), row.meaning);
}

}  // namespace

std::string ExitCodeName(int code) { return code == kSignal ? "128+N" : std::to_string(code); }

std::vector<std::string> KrvctlCommands() {
  std::vector<std::string> names;
  for (const CommandRow& row : CommandTable()) names.push_back(row.name);
  return names;
}

std::vector<std::string> KrvctlOptions() {
  std::vector<std::string> names;
  for (const OptionRow& option : kOptionTable) {
    names.push_back(option.name);
    if (*option.alias) names.push_back(option.alias);
  }
  return names;
}

int RunKrvctl(const std::vector<std::string>& args, CliWorld& world) {
  Options options;
  const std::string error = ParseArgs(args, options);
  if (options.help) {
    Help(world.out);
  } else if (options.version) {
    world.out << "krvctl " << KRV_VERSION << "\n";
  }
  if (!error.empty() && !options.help && !options.version) {
    world.err << "krvctl: " << error << " (krvctl --help lists the commands)\n";
    return kUsage;
  }
  int code = kOk;
  if (!options.help && !options.version) {
    Krvctl krvctl(world, options);
    code = krvctl.Run();
  }
  // What a command printed is its result: one that did not reach standard output whole is a failure.
  world.out.flush();
  if (!world.out) {
    world.err << "krvctl: standard output could not be written (a full disk, or a closed pipe): what was printed is "
                 "not whole\n";
    return code == kOk ? kOutputFailed : code;
  }
  return code;
}

}  // namespace krv
