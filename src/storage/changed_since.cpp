#include "storage/changed_since.h"

#include "presentation/settings_compare.h"
#include "presentation/texts.h"

namespace krv {

std::string WriteStation(const LoggedWrite& write, bool english) {
  return write.entry.computer.empty() ? std::string(txt::kNotRecorded(english)) : write.entry.computer;
}

std::optional<ChangedSince> ChangedSinceLastWrite(const LoggedWrite& last, const std::string& station,
                                                  const SettingsBlock& found) {
  // Whether two values read alike does not depend on the language: the decision is taken in one.
  const SettingsDifferences d = CompareSettings(last.entry.written, found, true, '.');
  if (d.Same()) return std::nullopt;
  ChangedSince changed{last.time, station, {}, d.otherBytes, last.entry.written, found};
  for (const FieldDifference& f : d.fields) changed.fields.push_back(f.field);
  return changed;
}

}  // namespace krv
