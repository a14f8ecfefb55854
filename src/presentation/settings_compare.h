#pragma once
// The fields of a settings block as texts in the window's language, and how two blocks differ field by
// field, from the field table: "Compare with file...", krvctl compare and write, a batch's warnings, the
// transmitter's history and the record of a write all show these.
#include <cstddef>
#include <string>
#include <vector>

#include "presentation/fields.h"
#include "protocol/records.h"

namespace krv {

struct FieldText {
  FieldId field;
  std::string name;   // the caption without its colon: "Dół zakresu" / "Lower Range Value"
  std::string value;  // with its unit: "-60 [°Cdp]"; a coded value no list names shows its number, "(7)"
};

// The field's value as the device panel shows it, with its unit: "-60 [°Cdp]"; the tag in quotes; a coded
// value no list names as its number, "(7)".
std::string FieldValueText(const Field& f, const SettingsBlock& block, bool english, char decimalSeparator);

// Every field of the block (the field table's settings rows), as the device panel shows them.
std::vector<FieldText> BlockFieldTexts(const SettingsBlock& block, bool english, char decimalSeparator);

struct FieldDifference {
  FieldId field;
  std::string name;
  std::string was;  // the first block's text (the transmitter's)
  std::string now;  // the second's (the file's)
};

struct SettingsDifferences {
  std::vector<FieldDifference> fields;
  // Bytes that differ where no differing field explains them (bits no field uses, the spare bytes, a NaN
  // of another payload). Bytes 40 to 49 are never among them.
  std::vector<std::size_t> otherBytes;
  // The preserved bytes 40 to 49 differ: not a difference, the transmitter's own; said so for clarity.
  bool preservedDiffer = false;
  bool Same() const { return fields.empty() && otherBytes.empty(); }
};

// How `other` differs from `device`. The preserved bytes 40 to 49 are the transmitter's own and never
// count as a difference.
SettingsDifferences CompareSettings(const SettingsBlock& device, const SettingsBlock& other, bool english,
                                    char decimalSeparator);

// One line a differing field ("Tag: "A" -> "B"") and one for the other bytes, without a heading: what a
// write changed, as the history lists it.
std::vector<std::string> ChangeLines(const SettingsDifferences& differences, bool english);
// The differences as lines of text: a heading and one line a field ("  Tag: "A" -> "B""), the other
// bytes, or one line saying they are the same; a note on the preserved bytes when they differ.
std::vector<std::string> DifferenceLines(const SettingsDifferences& differences, bool english);

}  // namespace krv
