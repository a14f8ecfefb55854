#pragma once
// CSV as the stored files write it: comma-separated fields, a field with a comma or a quote in quotes
// with its quotes doubled.
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// A text as one field: control characters would break the line, so they become "?"; a comma or a quote
// puts the field in quotes.
std::string CsvField(std::string_view text);
// The fields of one line (without its line end), split at `separator` outside quotes; false when a quoted
// field is not closed, with the fields read so far, the open one last.
bool SplitCsv(std::string_view line, std::vector<std::string>& fields, char separator = ',');

}  // namespace krv
