#include "presentation/settings_compare.h"

#include <array>

#include "presentation/texts.h"

namespace krv {

namespace {

// A coded value that no list names: its number, the same in both languages.
// (Appended, not prefixed: GCC 12 warns falsely about a literal put before a temporary string.)
std::string Unnamed(unsigned value) {
  std::string text = "(";
  text += std::to_string(value);
  return text + ")";
}

bool Preserved(std::size_t offset) { return offset >= offs::Preserved1 && offset < offs::PreservedEnd; }

}  // namespace

// The tag in quotes so an empty one shows. A list value that names no entry shows its number, so two such
// values never read alike.
std::string FieldValueText(const Field& f, const SettingsBlock& b, bool english, char separator) {
  std::optional<std::string> shown = ShownText(f, b, english, separator);
  if (!shown || (f.kind == FieldKind::Choice && shown->empty())) {
    const BlockPlace& p = f.place;
    const unsigned word = b.bytes[p.offset] | (b.bytes[p.offset + 1] << 8);
    return Unnamed(p.wordMask ? word & p.wordMask : word);
  }
  if (f.kind == FieldKind::Tag) {
    std::string quoted = "\"";
    quoted += *shown;
    return quoted + "\"";
  }
  const std::string unit = UnitText(f, b);
  return unit.empty() ? *shown : *shown + " " + unit;
}

std::vector<FieldText> BlockFieldTexts(const SettingsBlock& block, bool english, char decimalSeparator) {
  std::vector<FieldText> out;
  for (const Field& f : Fields()) {
    if (InFile(f)) out.push_back({f.id, FieldName(f, english), FieldValueText(f, block, english, decimalSeparator)});
  }
  return out;
}

SettingsDifferences CompareSettings(const SettingsBlock& device, const SettingsBlock& other, bool english,
                                    char decimalSeparator) {
  SettingsDifferences result;
  std::array<uint8_t, kBlockSize> explained{};
  for (const Field& f : Fields()) {
    if (!InFile(f)) continue;
    const auto bits = BitsOf(f);
    bool bitsDiffer = false;
    for (std::size_t i = 0; i < kBlockSize; ++i) bitsDiffer = bitsDiffer || ((device.bytes[i] ^ other.bytes[i]) & bits[i]);
    if (!bitsDiffer) continue;
    // Bytes that differ where the texts agree (another NaN, bytes after the tag's end) are left to the
    // list of other bytes, so no line reads "A -> A".
    const std::string was = FieldValueText(f, device, english, decimalSeparator);
    const std::string now = FieldValueText(f, other, english, decimalSeparator);
    if (was == now) continue;
    result.fields.push_back({f.id, FieldName(f, english), was, now});
    for (std::size_t i = 0; i < kBlockSize; ++i) explained[i] |= bits[i];
  }
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    const uint8_t differ = device.bytes[i] ^ other.bytes[i];
    if (Preserved(i)) {
      result.preservedDiffer = result.preservedDiffer || differ != 0;
    } else if (differ & ~explained[i]) {
      result.otherBytes.push_back(i);
    }
  }
  return result;
}

std::vector<std::string> ChangeLines(const SettingsDifferences& d, bool english) {
  std::vector<std::string> lines;
  for (const FieldDifference& f : d.fields) lines.push_back(f.name + ": " + f.was + " -> " + f.now);
  if (!d.otherBytes.empty()) {
    std::string offsets;
    for (std::size_t i : d.otherBytes) offsets += (offsets.empty() ? "" : ", ") + std::to_string(i);
    lines.push_back(txt::kOtherBytesPrefix(english) + offsets + txt::kOtherBytesSuffix(english));
  }
  return lines;
}

std::vector<std::string> DifferenceLines(const SettingsDifferences& d, bool english) {
  std::vector<std::string> lines;
  if (d.Same()) {
    lines.push_back(txt::kNoDifferences(english));
  } else {
    lines.push_back(txt::kDifferencesHeading(english));
    for (const std::string& line : ChangeLines(d, english)) lines.push_back("  " + line);
  }
  if (d.preservedDiffer) lines.push_back(txt::kPreservedNotCompared(english));
  return lines;
}

}  // namespace krv
