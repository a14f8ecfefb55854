#pragma once
// A unit found holding other settings than its last logged write left, as data, and the one place that
// puts it into words: the windows and the station's tiles in the window's language and decimal separator,
// krvctl's text and the review in English with a point; krvctl read --json gives the data itself.
#include <cstddef>
#include <string>
#include <vector>

#include "presentation/fields.h"
#include "protocol/records.h"

namespace krv {

struct ChangedSince {
  std::string time;     // the write's, as logged: ISO 8601 with the UTC offset of the computer that wrote it
  std::string station;  // where it was made: the central record's station name, else the log's computer;
                        // empty where the log did not record it
  std::vector<FieldId> fields;          // the fields that differ, in the field table's order
  std::vector<std::size_t> otherBytes;  // bytes that differ where no differing field explains them
  SettingsBlock written;                // what the write left: each field's value written
  SettingsBlock found;                  // what the unit holds: each field's value found
};

// A logged time as it is shown: "2026-12-15 09:25:07+01:00".
std::string HistoryTime(const std::string& logged);

struct ChangedSinceText {
  std::string heading;             // "changed since its last write on 2026-12-15 09:25:07+01:00 at bench-3:"
  std::vector<std::string> lines;  // a line a field, from the value written to the one found: "Tag: "A" -> "B""
};
ChangedSinceText DescribeChangedSince(const ChangedSince& changed, bool english, char decimalSeparator);
// On one line, as a station's tile and its events show it: the heading, then the lines with "; " between.
std::string ChangedSinceLine(const ChangedSince& changed, bool english, char decimalSeparator);

}  // namespace krv
