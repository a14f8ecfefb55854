/*
 * Parses a spreadsheet's CSV list of units into a map from serial number to the field texts each
 * unit gets. ParseUnitList walks the text line by line. The first non-blank line is the header: it
 * fixes the separator and maps each column after "serial" to an index in Fields(). Each later row
 * is split with that separator and its serial is checked. Each non-empty cell is reshaped by
 * ValueText and must pass its field's parser. A row keeps the text that parsed, not parsed bytes.
 * ReadUnitList adds the file read and puts the path in front of any error.
 */
#include "storage/unit_list.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "presentation/fields.h"
#include "presentation/printable.h"
#include "protocol/records.h"
#include "storage/csv.h"
#include "storage/files.h"

namespace krv {

namespace {

std::string Lower(std::string s) {
  // Casts to unsigned char so bytes above 127 reach tolower as valid non-negative values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  // Strips spaces, tabs and carriage returns from both ends, so " 12\r" gives "12"; a cell of only
  // those gives "".
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A cell as the field's parser takes it: a tag in quotes as the settings file writes it, a decimal comma
// of a semicolon list as a point.
std::string ValueText(const Field& f, std::string cell, char separator) {
  if (f.kind == FieldKind::Tag) {
    std::string quoted = "\"";
    for (char c : cell) {
      // A quote or backslash in the cell is escaped, so the cell ab"c reaches the parser as
      // "ab\"c".
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return quoted + "\"";
  }
  // In a semicolon list a Real cell "3,5" becomes "3.5"; in a comma list a comma has already split
  // the cells.
  if (separator == ';' && f.kind == FieldKind::Real) std::replace(cell.begin(), cell.end(), ',', '.');
  return cell;
}

}  // namespace

std::optional<UnitList> ParseUnitList(const std::string& text, std::string& error) {
  std::string_view rest = text;
  // The byte-order mark some spreadsheets write is skipped so the first column still reads
  // "serial".
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  // Counts every line, blank ones too, so an error's line number matches the file as an editor
  // shows it.
  std::size_t number = 0;
  char separator = ',';
  std::vector<std::string> header;   // the columns as the file names them
  std::vector<std::size_t> columns;  // field table index of each column after the serial
  UnitList list;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  std::vector<std::string> cells;
  while (!rest.empty()) {
    // A last line without a line end runs to the text's end; the min in the next line keeps
    // remove_prefix within the text.
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (header.empty()) {
      const std::size_t semicolon = line.find(';');
      // Chosen once, from the header: find gives npos when a sign is absent, so "serial;tag" gives
      // ';', while "serial,tag" or a header with neither sign gives ','.
      separator = semicolon < line.find(',') ? ';' : ',';
    }
    if (!SplitCsv(line, cells, separator)) return fail("a quoted cell is not closed");
    for (std::string& cell : cells) cell = Trimmed(cell);
    if (header.empty()) {
      if (Lower(cells[0]) != "serial") return fail("the first column must be \"serial\"");
      for (std::size_t c = 1; c < cells.size(); ++c) {
        const auto& fields = Fields();
        auto f = std::find_if(fields.begin(), fields.end(), [&](const Field& field) {
          // Only fields with a parser can be columns; a column matches a field's file key or JSON
          // key with case ignored.
          return field.parse && ((field.fileKey && Lower(field.fileKey) == Lower(cells[c])) ||
                                 (field.jsonKey && Lower(field.jsonKey) == Lower(cells[c])));
        });
        if (f == fields.end()) return fail(Quoted(cells[c]) + " names no field of the settings");
        columns.push_back(static_cast<std::size_t>(f - fields.begin()));
      }
      if (columns.empty()) return fail("no field after the serial");
      header = cells;
      continue;
    }
    if (cells.size() != header.size()) return fail("a row needs " + std::to_string(header.size()) + " values");
    char* last = nullptr;
    const long long serial = std::strtoll(cells[0].c_str(), &last, 10);
    // The whole cell must be the number and it must fit int32_t, so "12a", "" and "3000000000" are
    // refused.
    if (cells[0].empty() || *last != '\0' || serial < INT32_MIN || serial > INT32_MAX) {
      return fail(Quoted(cells[0]) + " is no serial number");
    }
    if (list.count(static_cast<int32_t>(serial))) return fail(std::to_string(serial) + " is listed twice");
    UnitRow row;
    // A scratch block: parsing only proves the cell is good, and the row stores the cell's text.
    SettingsBlock check;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string& cell = cells[c + 1];
      // An empty cell adds nothing to row.fields.
      if (cell.empty()) continue;  // the order's value
      const Field& f = Fields()[columns[c]];
      const std::string value = ValueText(f, cell, separator);
      std::string why;
      if (!f.parse(value, check, why)) return fail("column " + Quoted(header[c + 1]) + ": " + why);
      row.fields.emplace_back(columns[c], value);
    }
    list.emplace(static_cast<int32_t>(serial), std::move(row));
  }
  // Reached when the text is empty or holds only blank lines.
  if (header.empty()) {
    error = "no header \"serial,tag,...\"";
    return std::nullopt;
  }
  return list;
}

std::optional<UnitList> ReadUnitList(const std::string& path, std::string& error) {
  std::string text, why;
  std::optional<UnitList> list;
  if (ReadWholeFile(path, text, why)) list = ParseUnitList(text, why);
  if (!list) error = Printable(path) + ": " + why;
  return list;
}

}  // namespace krv
