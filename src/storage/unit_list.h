#pragma once
// The units of a station's order (a CSV file a spreadsheet saves): a header "serial,tag[,field...]" and a
// row per unit with the fields it gets besides the order's.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace krv {

struct UnitRow {
  std::vector<std::pair<std::size_t, std::string>> fields;  // the field table's index, the value's text
};
using UnitList = std::map<int32_t, UnitRow>;

// A column names a field by its file key or JSON key, in any case. An empty cell leaves that field at the
// order's value. Commas separate the cells, or semicolons where the header has them (a spreadsheet in a
// locale with a decimal comma saves so; a decimal comma is then taken in numbers); a byte-order mark is
// skipped. nullopt with `error` (the line, the column and what is wrong, printable) when it does not parse.
std::optional<UnitList> ParseUnitList(const std::string& text, std::string& error);
// The list in the file at `path`; its errors name the file.
std::optional<UnitList> ReadUnitList(const std::string& path, std::string& error);

}  // namespace krv
