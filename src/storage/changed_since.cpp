#include "storage/changed_since.h"

#include "presentation/settings_compare.h"
#include "presentation/texts.h"
#include "storage/history.h"

namespace krv {

std::string WriteStation(const LoggedWrite& write, bool english) {
  return write.entry.computer.empty() ? std::string(txt::kNotRecorded(english)) : write.entry.computer;
}

std::optional<ChangedSince> ChangedSinceLastWrite(const LoggedWrite& last, const std::string& station,
                                                  const SettingsBlock& found, bool english, char decimalSeparator) {
  const SettingsDifferences d = CompareSettings(last.entry.written, found, english, decimalSeparator);
  if (d.Same()) return std::nullopt;
  ChangedSince changed;
  changed.heading =
      txt::kChangedSince(english) + HistoryTime(last.time) + txt::kChangedSinceAt(english) + station + ":";
  changed.fields = ChangeLines(d, english);
  for (const FieldDifference& f : d.fields) changed.changed.push_back(f.field);
  changed.written = last.entry.written;
  return changed;
}

}  // namespace krv
