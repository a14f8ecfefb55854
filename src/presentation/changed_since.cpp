/*
 * Puts a ChangedSince record into words. The heading carries the write's time and station, and the
 * lines come from ChangeLines over each differing field's value written and value found.
 * ChangedSinceLine joins all of it into one line.
 */
#include "presentation/changed_since.h"

#include "presentation/settings_compare.h"
#include "presentation/texts.h"

namespace krv {

std::string HistoryTime(const std::string& logged) {
  std::string when = logged;
  // Only a time long enough to have 'T' at index 10 changes, so "2026-12-15T09:25:07+01:00" reads
  // "2026-12-15 09:25:07+01:00"; any other text is shown as logged.
  if (when.size() > 10 && when[10] == 'T') when[10] = ' ';
  return when;
}

ChangedSinceText DescribeChangedSince(const ChangedSince& changed, bool english, char decimalSeparator) {
  ChangedSinceText text;
  const std::string station = changed.station.empty() ? std::string(txt::kNotRecorded(english)) : changed.station;
  text.heading = txt::kChangedSince(english) + HistoryTime(changed.time) + txt::kChangedSinceAt(english) + station + ":";
  SettingsDifferences d;
  for (const FieldId id : changed.fields) {
    const Field& f = FieldOf(id);
    d.fields.push_back({id, FieldName(f, english), FieldValueText(f, changed.written, english, decimalSeparator),
                        FieldValueText(f, changed.found, english, decimalSeparator)});
  }
  d.otherBytes = changed.otherBytes;
  text.lines = ChangeLines(d, english);
  return text;
}

std::string ChangedSinceLine(const ChangedSince& changed, bool english, char decimalSeparator) {
  const ChangedSinceText text = DescribeChangedSince(changed, english, decimalSeparator);
  std::string line = text.heading;
  // The first line follows the heading after a space, and each later line after "; ".
  for (std::size_t i = 0; i < text.lines.size(); ++i) line += (i == 0 ? " " : "; ") + text.lines[i];
  return line;
}

}  // namespace krv
