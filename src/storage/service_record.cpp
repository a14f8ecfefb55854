#include "storage/service_record.h"

#include <charconv>
#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

#include "presentation/settings_compare.h"
#include "presentation/texts.h"
#include "storage/files.h"
#include "storage/service_log.h"
#include "storage/transmitter_settings_file.h"

namespace krv {

namespace {

std::vector<std::string> SplitCsv(const std::string& line) {
  // The log's fields hold no commas: times, numbers, hex, fixed words.
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

std::optional<SettingsBlock> BlockOfHex(const std::string& hex) {
  if (hex.size() != 2 * kBlockSize) return std::nullopt;
  SettingsBlock block;
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    unsigned value = 0;
    for (char c : hex.substr(2 * i, 2)) {
      value *= 16;
      if (c >= '0' && c <= '9') value += static_cast<unsigned>(c - '0');
      else if (c >= 'A' && c <= 'F') value += static_cast<unsigned>(c - 'A' + 10);
      else if (c >= 'a' && c <= 'f') value += static_cast<unsigned>(c - 'a' + 10);
      else return std::nullopt;
    }
    block.bytes[i] = static_cast<uint8_t>(value);
  }
  return block;
}

bool Whole(const std::string& text, long long& value) {
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && res.ec == std::errc() && res.ptr == text.data() + text.size();
}

std::string ResultText(const std::string& logged, bool en) {
  if (logged == "verified") return txt::kRecordVerified(en);
  if (logged == "verification differed") return txt::kRecordDiffered(en);
  if (logged == "no reply") return txt::kRecordNoReply(en);
  return logged;
}

constexpr const char* kStyle = R"(@page { size: A4; margin: 14mm 16mm; }
html { font: 10pt/1.35 "DejaVu Sans", "Segoe UI", Arial, sans-serif; color: #000; background: #fff; }
body { margin: 0; }
@media screen { body { width: 178mm; margin: 8mm auto; } }
h1 { font-size: 16pt; margin: 0 0 1mm; }
h2 { font-size: 11pt; margin: 5mm 0 1.5mm; }
.sub { color: #333; margin: 0 0 4mm; font-size: 11pt; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 0.3mm solid #999; padding: 1mm 2mm; text-align: left; vertical-align: top; }
thead th { background: #e8e8e8; }
table.identity th { width: 34%; background: #f3f3f3; font-weight: normal; }
table.fields td:first-child { width: 34%; }
tr.changed td { background: #ffe9a8; font-weight: bold; }
.verified { color: #075e07; font-weight: bold; }
.failed { color: #a00000; font-weight: bold; }
.mono { font-family: "DejaVu Sans Mono", "Courier New", monospace; font-size: 8pt; word-break: break-all; }
.none { color: #555; font-style: italic; }
.note { font-size: 8.5pt; color: #333; margin: 1mm 0 0; }
.signatures { display: flex; gap: 16mm; margin-top: 14mm; }
.signatures div { flex: 1; border-top: 0.3mm solid #000; padding-top: 1mm; font-size: 8.5pt; }
)";

std::string Row(const Text& name, const std::string& cell, bool en) {
  return "<tr><th>" + HtmlEscape(name(en)) + "</th>" + cell + "</tr>\n";
}
std::string Cell(const std::string& text, const char* cls = nullptr) {
  return std::string("<td") + (cls ? std::string(" class=\"") + cls + "\"" : "") + ">" + HtmlEscape(text) + "</td>";
}
// A value the log line may not hold.
std::string Optional(const std::string& text, const Text& missing, bool en, const char* cls = nullptr) {
  return text.empty() ? Cell(missing(en), "none") : Cell(text, cls);
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<LoggedWrite> LastLoggedWrite(const std::string& logPath, std::optional<int32_t> serial,
                                           std::string& error) {
  error.clear();
  if (!FileExists(logPath)) return std::nullopt;
  std::string text, why;
  if (!ReadWholeFile(logPath, text, why)) {
    error = "cannot read the service log " + logPath + ": " + why;
    return std::nullopt;
  }
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::vector<std::string> header = SplitCsv(line);
  const std::vector<std::string> known = SplitCsv(std::string(kServiceLogHeader).substr(0, std::string(kServiceLogHeader).find('\r')));
  if (header.size() < known.size() || !std::equal(known.begin(), known.end(), header.begin())) {
    error = logPath + " is not a service log of this program (its first line differs)";
    return std::nullopt;
  }
  // Columns after the first seven are found by their names, so a log that holds them gives them.
  const auto column = [&](const char* name) -> std::optional<std::size_t> {
    for (std::size_t i = known.size(); i < header.size(); ++i) {
      if (header[i] == name) return i;
    }
    return std::nullopt;
  };
  const auto computer = column("computer"), user = column("user"), version = column("program version"),
             fingerprint = column("fingerprint");

  std::optional<LoggedWrite> last;
  int lineNo = 1;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::vector<std::string> f = SplitCsv(line);
    long long serialNumber = 0, type = 0;
    const bool whole = f.size() >= known.size() && Whole(f[1], serialNumber) && Whole(f[2], type);
    const auto before = whole ? BlockOfHex(f[4]) : std::nullopt;
    const auto written = whole ? BlockOfHex(f[5]) : std::nullopt;
    if (!whole || !before || !written) {
      error = logPath + ":" + std::to_string(lineNo) + ": not a line of the service log";
      return std::nullopt;
    }
    if (serial && serialNumber != *serial) continue;
    LoggedWrite w;
    w.when = f[0];
    w.serialNumber = static_cast<int32_t>(serialNumber);
    w.deviceType = static_cast<uint16_t>(type);
    w.before = *before;
    w.written = *written;
    w.result = f[6];
    const auto at = [&](std::optional<std::size_t> i) { return i && *i < f.size() ? f[*i] : std::string(); };
    w.computer = at(computer);
    w.user = at(user);
    w.programVersion = at(version);
    w.fingerprint = at(fingerprint);
    last = w;
  }
  return last;
}

std::string RecordPage(const LoggedWrite& w, bool en) {
  const char separator = en ? '.' : ',';
  const std::string model = ModelName(w.deviceType);
  const std::string serial = std::to_string(w.serialNumber);
  std::string page = "<!DOCTYPE html>\n<html lang=\"" + std::string(en ? "en" : "pl") + "\">\n<head>\n";
  page += "<meta charset=\"utf-8\">\n<title>" + HtmlEscape(txt::kRecordTitle(en)) + " " +
          HtmlEscape(model.empty() ? serial : model + " " + serial) + "</title>\n";
  page += "<style>\n" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  page += "<h1>" + HtmlEscape(txt::kRecordTitle(en)) + "</h1>\n";
  page += "<p class=\"sub\">" + HtmlEscape((model.empty() ? "" : model + " \u00B7 ") + serial + " \u00B7 " + w.when) +
          "</p>\n";

  page += "<table class=\"identity\">\n";
  page += Row(txt::kRecordSerialNumber, Cell(serial), en);
  page += Row(txt::kRecordType, Cell(std::to_string(w.deviceType)), en);
  page += Row(txt::kRecordModel, Optional(model, txt::kRecordNotLogged, en), en);
  page += Row(txt::kRecordResult, Cell(ResultText(w.result, en), w.result == "verified" ? "verified" : "failed"), en);
  page += Row(txt::kRecordWhen, Cell(w.when), en);
  page += Row(txt::kRecordWhere, Optional(w.computer, txt::kRecordNotLogged, en), en);
  page += Row(txt::kRecordWho, Optional(w.user, txt::kRecordNotLogged, en), en);
  page += Row(txt::kRecordVersion, Optional(w.programVersion, txt::kRecordNotLogged, en), en);
  page += Row(txt::kRecordFingerprint, Optional(w.fingerprint, txt::kRecordBeforeChain, en, "mono"), en);
  page += "</table>\n";

  // What this write changed, field by field, as the window's comparison sees it.
  std::set<FieldId> changed;
  for (const FieldDifference& d : CompareSettings(w.before, w.written, en, separator).fields) changed.insert(d.field);
  page += "<h2>" + HtmlEscape(txt::kRecordSettings(en)) + "</h2>\n<table class=\"fields\">\n<thead><tr><th>" +
          HtmlEscape(txt::kRecordField(en)) + "</th><th>" + HtmlEscape(txt::kRecordAsFound(en)) + "</th><th>" +
          HtmlEscape(txt::kRecordAsLeft(en)) + "</th></tr></thead>\n<tbody>\n";
  const auto found = BlockFieldTexts(w.before, en, separator);
  const auto left = BlockFieldTexts(w.written, en, separator);
  for (std::size_t i = 0; i < found.size(); ++i) {
    page += std::string("<tr") + (changed.count(found[i].field) ? " class=\"changed\"" : "") + ">" +
            Cell(found[i].name) + Cell(found[i].value) + Cell(left[i].value) + "</tr>\n";
  }
  page += "</tbody>\n</table>\n<p class=\"note\">" + HtmlEscape(txt::kRecordChangedNote(en)) + "</p>\n";

  page += "<h2>" + HtmlEscape(txt::kRecordBlock(en)) + "</h2>\n<table class=\"identity\">\n";
  page += Row(txt::kRecordAsFound, Cell(BlockHex(w.before), "mono"), en);
  page += Row(txt::kRecordAsLeft, Cell(BlockHex(w.written), "mono"), en);
  page += "</table>\n";
  page += "<div class=\"signatures\"><div>" + HtmlEscape(txt::kRecordSignedBy(en)) + "</div><div>" +
          HtmlEscape(txt::kRecordReceivedBy(en)) + "</div></div>\n</body>\n</html>\n";
  return page;
}

std::string TemporaryRecordPath(int32_t serial) {
  std::error_code failed;
  std::filesystem::path folder = std::filesystem::temp_directory_path(failed);
  if (failed) folder = ".";
  // UTF-8 on every system, as every path of the program is.
  const std::u8string path = (folder / ("KRV-record-" + std::to_string(serial) + ".html")).u8string();
  return std::string(path.begin(), path.end());
}

}  // namespace krv
