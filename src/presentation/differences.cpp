/*
 * Compares two settings blocks over the table's in-file fields by their shown texts, and turns the
 * result into lines that use the captions without their colon.
 */
#include "presentation/differences.h"

namespace krv {

BlockDifferences Differences(const SettingsBlock& from, const SettingsBlock& to) {
  BlockDifferences d;
  for (const Field& f : Fields()) {
    if (!InFile(f)) continue;
    // Texts are compared rather than bytes, so two blocks whose bytes differ but read the same
    // count as no change.
    std::string was = DifferenceText(f, from), will = DifferenceText(f, to);
    if (was != will) d.fields.push_back({&f, std::move(was), std::move(will)});
  }
  // Raw bytes are listed only when no field's text differs; once any field changes, byte
  // differences go unlisted.
  if (d.fields.empty()) {
    for (std::size_t i = 0; i < kBlockSize; ++i) {
      if (from.bytes[i] != to.bytes[i]) d.otherBytes.push_back(i);
    }
  }
  return d;
}

std::string FieldName(const Field& f, bool english) {
  std::string name = f.caption(english);
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

std::vector<std::string> DifferenceLines(const BlockDifferences& d, bool english) {
  std::vector<std::string> lines;
  for (const FieldChange& c : d.fields) lines.push_back(FieldName(*c.field, english) + ": " + c.from + " -> " + c.to);
  if (!d.otherBytes.empty()) {
    std::string offsets;
    for (std::size_t i : d.otherBytes) offsets += (offsets.empty() ? "" : ", ") + std::to_string(i);
    lines.push_back(txt::kBytesNoFieldShowsPrefix(english) + offsets + txt::kBytesNoFieldShowsSuffix(english));
  }
  return lines;
}

}  // namespace krv
