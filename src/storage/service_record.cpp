/*
 * Builds the printable record of one logged write as a single HTML string, then stores it.
 * RecordPage assembles the page from top to bottom: an identity table from the log entry, a
 * field-by-field table of the block as found beside the block as written, both blocks in hex, and
 * two signature lines. Every text taken from the entry passes through HtmlEscape, either directly
 * or through the Row, Cell and Optional helpers. WriteRecordPage hands the finished text to
 * WriteOutputFile with a check that recognises an earlier record page by its opening and title.
 * TemporaryRecordPath names a file for the page in the temporary folder.
 */
#include "storage/service_record.h"

#include <filesystem>
#include <set>
#include <vector>

#include "presentation/printable.h"
#include "presentation/settings_compare.h"
#include "presentation/texts.h"
#include "storage/files.h"
#include "storage/output_file.h"
#include "storage/service_log.h"
#include "storage/transmitter_settings_file.h"

namespace krv {

namespace {

// Maps an outcome to its text in the page's language. The empty string after the switch is reached
// only for a value outside the listed enumerators.
std::string ResultText(WriteOutcome outcome, bool en) {
  switch (outcome) {
    case WriteOutcome::Verified: return txt::kRecordVerified(en);
    case WriteOutcome::Differed: return txt::kRecordDiffered(en);
    case WriteOutcome::NoReply: return txt::kRecordNoReply(en);
    case WriteOutcome::AlreadySet: return txt::kRecordAlreadySet(en);
    case WriteOutcome::FoundChanged: return txt::kOutcomeFoundChanged(en);  // no write: never a record
  }
  return "";
}

// The style sits inline, so the page needs no other file. The @page rule sets the printed sheet
// and its margins. Under @media screen the body is 178 mm wide, which is 210 mm of A4 less two 16
// mm margins, so the screen shows the printed column. tr.changed marks the rows whose field the
// write changed.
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

// Takes a ready-made cell, so each caller chooses between Cell and Optional for the value.
std::string Row(const Text& name, const std::string& cell, bool en) {
  return "<tr><th>" + HtmlEscape(name(en)) + "</th>" + cell + "</tr>\n";
}
// The cell text is escaped, but cls is not; callers pass only fixed class names from kStyle.
std::string Cell(const std::string& text, const char* cls = nullptr) {
  return std::string("<td") + (cls ? std::string(" class=\"") + cls + "\"" : "") + ">" + HtmlEscape(text) + "</td>";
}
// A value the log line may not hold.
std::string Optional(const std::string& text, const Text& missing, bool en, const char* cls = nullptr) {
  // An empty text shows the localized placeholder in the "none" style, so a blank cell never
  // appears.
  return text.empty() ? Cell(missing(en), "none") : Cell(text, cls);
}

}  // namespace

// Escapes the five characters that have meaning in markup, including both quote kinds, so the
// result fits between tags and in single- or double-quoted attributes. For example, a<b & "c"
// becomes a&lt;b &amp; &quot;c&quot;.
std::string HtmlEscape(const std::string& text) {
  // Made printable first: a control character or a bidirectional one from a name would reorder the page's
  // own sentences in the browser. A line end is only white space in a page.
  const std::string printable = PrintableLines(text);
  std::string out;
  // Works byte by byte; the bytes of a multibyte UTF-8 character are all 0x80 or above and pass
  // through unchanged.
  for (char c : printable) {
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

std::string RecordPage(const LoggedWrite& w, bool en, const std::string& station) {
  // Comma for Polish and dot for English; the same separator goes to the comparison and to both
  // field-text lists, so the numbers in all columns read alike.
  const char separator = en ? '.' : ',';
  const ServiceLogEntry& e = w.entry;
  const std::string model = ModelName(e.deviceType);
  const std::string serial = std::to_string(e.serialNumber);
  std::string page = "<!DOCTYPE html>\n<html lang=\"" + std::string(en ? "en" : "pl") + "\">\n<head>\n";
  page += "<meta charset=\"utf-8\">\n<title>" + HtmlEscape(txt::kRecordTitle(en)) + " " +
          HtmlEscape(TransmitterLabel(e.serialNumber, e.deviceType)) + "</title>\n";
  page += "<style>\n" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  page += "<h1>" + HtmlEscape(txt::kRecordTitle(en)) + "</h1>\n";
  // Without a model name the subtitle begins with the serial, as in "61001 · time"; otherwise it
  // reads "model · 61001 · time".
  page += "<p class=\"sub\">" + HtmlEscape((model.empty() ? "" : model + " \u00B7 ") + serial + " \u00B7 " + w.time) +
          "</p>\n";

  page += "<table class=\"identity\">\n";
  page += Row(txt::kRecordSerialNumber, Cell(serial), en);
  page += Row(txt::kRecordType, Cell(std::to_string(e.deviceType)), en);
  page += Row(txt::kRecordModel, Optional(model, txt::kRecordNotLogged, en), en);
  // Only Verified and AlreadySet get the green "verified" style; every other outcome is styled
  // "failed".
  page += Row(txt::kRecordResult, Cell(ResultText(e.outcome, en), e.outcome == WriteOutcome::Verified || e.outcome == WriteOutcome::AlreadySet ? "verified" : "failed"), en);
  page += Row(txt::kRecordWhen, Cell(w.time), en);
  // Two installations on one computer are two stations: the station names the place, the computer follows.
  const std::string where = station.empty() || station == e.computer ? e.computer
                            : e.computer.empty()                     ? station
                                                                     : station + " (" + e.computer + ")";
  // For example, station "Bench 2" with computer "PC7" gives "Bench 2 (PC7)". When both are empty,
  // where is empty and the row shows the not-logged text.
  page += Row(txt::kRecordWhere, Optional(where, txt::kRecordNotLogged, en), en);
  page += Row(txt::kRecordWho, Optional(e.user, txt::kRecordNotLogged, en), en);
  page += Row(txt::kRecordVersion, Optional(e.programVersion, txt::kRecordNotLogged, en), en);
  // A missing fingerprint shows kRecordBeforeChain's text rather than the not-logged one.
  page += Row(txt::kRecordFingerprint, Optional(w.fingerprint, txt::kRecordBeforeChain, en, "mono"), en);
  page += "</table>\n";

  // What this write changed, field by field, as the window's comparison sees it.
  std::set<FieldId> changed;
  // Only the field ids are kept from the comparison, as a set looked up once per row; the column
  // texts come from BlockFieldTexts below.
  for (const FieldDifference& d : CompareSettings(e.before, e.written, en, separator).fields) changed.insert(d.field);
  page += "<h2>" + HtmlEscape(txt::kRecordSettings(en)) + "</h2>\n<table class=\"fields\">\n<thead><tr><th>" +
          HtmlEscape(txt::kRecordField(en)) + "</th><th>" + HtmlEscape(txt::kRecordAsFound(en)) + "</th><th>" +
          HtmlEscape(txt::kRecordAsLeft(en)) + "</th></tr></thead>\n<tbody>\n";
  const auto found = BlockFieldTexts(e.before, en, separator);
  const auto left = BlockFieldTexts(e.written, en, separator);
  // Each row pairs found[i] with left[i] by index, so both lists are taken to hold the same fields
  // in the same order. A row is highlighted when its field is among the compared differences.
  for (std::size_t i = 0; i < found.size(); ++i) {
    page += std::string("<tr") + (changed.count(found[i].field) ? " class=\"changed\"" : "") + ">" +
            Cell(found[i].name) + Cell(found[i].value) + Cell(left[i].value) + "</tr>\n";
  }
  page += "</tbody>\n</table>\n<p class=\"note\">" + HtmlEscape(txt::kRecordChangedNote(en)) + "</p>\n";

  page += "<h2>" + HtmlEscape(txt::kRecordBlock(en)) + "</h2>\n<table class=\"identity\">\n";
  // Both blocks appear in full, in the mono style; its break-all lets a long hex string wrap
  // inside the table.
  page += Row(txt::kRecordAsFound, Cell(BlockHex(e.before), "mono"), en);
  page += Row(txt::kRecordAsLeft, Cell(BlockHex(e.written), "mono"), en);
  page += "</table>\n";
  page += "<div class=\"signatures\"><div>" + HtmlEscape(txt::kRecordSignedBy(en)) + "</div><div>" +
          HtmlEscape(txt::kRecordReceivedBy(en)) + "</div></div>\n</body>\n</html>\n";
  return page;
}

bool WriteRecordPage(const std::string& path, const std::string& page, std::string& error) {
  // An existing file may be replaced only if its head starts with the doctype and lang opening
  // that RecordPage writes, and the text after "<title>" (7 bytes) starts with the record title in
  // either language. A record made in either language can therefore be replaced.
  static constexpr OutputKind kRecordPage{"the record of a write", [](std::string_view head) {
    const std::size_t title = head.find("<title>");
    return head.starts_with("<!DOCTYPE html>\n<html lang=\"") && title != std::string_view::npos &&
           (head.substr(title + 7).starts_with(txt::kRecordTitle.en) ||
            head.substr(title + 7).starts_with(txt::kRecordTitle.pl));
  }};
  return WriteOutputFile(path, page, kRecordPage, error);
}

std::string TemporaryRecordPath(int32_t serial) {
  std::error_code failed;
  std::filesystem::path folder = std::filesystem::temp_directory_path(failed);
  // Without a usable temporary folder, the current folder is used.
  if (failed) folder = ".";
  // UTF-8 on every system, as every path of the program is.
  const std::u8string path = (folder / ("KRV-record-" + std::to_string(serial) + ".html")).u8string();
  return std::string(path.begin(), path.end());
}

}  // namespace krv
