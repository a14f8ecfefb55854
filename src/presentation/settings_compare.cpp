#include "presentation/settings_compare.h"

#include <array>

#include "presentation/cp1250.h"
#include "presentation/editor_rules.h"
#include "presentation/number_text.h"
#include "presentation/numbers.h"
#include "presentation/quantity_table.h"
#include "presentation/texts.h"

namespace krv {

namespace {

using Render = std::string (*)(const SettingsBlock&, bool english, char separator);

// A field: its caption, the bits of the block it holds, and its text.
struct FieldSpec {
  BlockField field;
  const Text& caption;
  std::size_t offset;
  std::size_t size;
  uint16_t wordMask;  // for a field that is bits of a word; 0 for whole bytes
  Render render;
};

// A coded value that no list names: its number, the same in both languages.
// (Appended, not prefixed: GCC 12 warns falsely about a literal put before a temporary string.)
std::string Unnamed(unsigned value) {
  std::string text = "(";
  text += std::to_string(value);
  return text + ")";
}

std::string Real(float stored, char separator) {
  if (auto text = detail::NonFiniteText(stored)) return *text;
  return FormatGeneral(static_cast<double>(stored), separator);
}

std::string UnitOf(const SettingsBlock& b) { return std::string(kQuantityTable[RowOfCode(b.ConfigWord())].unitLabel); }

std::string QuantityText(const SettingsBlock& b, bool en, char) {
  const uint16_t code = b.ConfigWord() & bits::QuantityCodeMask;
  for (std::size_t row = 0; row < txt::kQuantityNames.size(); ++row) {
    if (kQuantityTable[row].code == code) return txt::kQuantityNames[row](en);
  }
  return Unnamed(code);
}
std::string LowerText(const SettingsBlock& b, bool, char sep) { return Real(b.RangeLow(), sep) + " " + UnitOf(b); }
std::string UpperText(const SettingsBlock& b, bool, char sep) { return Real(b.RangeHigh(), sep) + " " + UnitOf(b); }
std::string PressureText(const SettingsBlock& b, bool, char sep) { return Real(b.Pressure(), sep) + " [hPa]"; }
std::string OutputText(const SettingsBlock& b, bool, char) {
  return std::string(txt::kOutputSignals[b.ConfigBit(bits::OutputInverted) ? 1 : 0]) + " [mA]";
}
std::string FailureText(const SettingsBlock& b, bool, char sep) {
  std::string text = "3";
  text += sep;
  text += "5";
  return (b.ConfigBit(bits::FailureHigh) ? std::string("23") : text) + " [mA]";
}
std::string TagText(const SettingsBlock& b, bool, char) {
  std::string text = "\"";
  text += Cp1250ToUtf8(b.TagBytes().data(), b.TagLength());
  return text + "\"";
}
template <uint16_t (SettingsBlock::*get)() const>
std::string TimeConstText(const SettingsBlock& b, bool, char) {
  const int position = PositionOfTimeConst((b.*get)());
  return position < 0 ? Unnamed((b.*get)()) : std::string(txt::kTimeConstants[position]) + " [s]";
}
template <uint16_t (SettingsBlock::*get)() const>
std::string WholeText(const SettingsBlock& b, bool, char) {
  return std::to_string((b.*get)());
}
std::string ModeText(const SettingsBlock& b, bool en, char) {
  // The whole word: one that is exactly a mode has its name, any other its number.
  for (int position = 0; position < static_cast<int>(txt::kModeNames.size()); ++position) {
    if (b.ModeWord() == ModeWordOfPosition(position)) return txt::kModeNames[position](en);
  }
  return Unnamed(b.ModeWord());
}
std::string CompensationText(const SettingsBlock& b, bool en, char) {
  return txt::kCompensationNames[b.ConfigBit(bits::CompensationOff) ? 1 : 0](en);
}

const std::array<FieldSpec, kBlockFieldCount> kFieldSpecs{{
    {BlockField::Quantity, txt::kQuantity, offs::ConfigWord, 2, bits::QuantityCodeMask, QuantityText},
    {BlockField::LowerRange, txt::kLowerRange, offs::RangeLow, 4, 0, LowerText},
    {BlockField::UpperRange, txt::kUpperRange, offs::RangeHigh, 4, 0, UpperText},
    {BlockField::Pressure, txt::kPressure, offs::Pressure, 4, 0, PressureText},
    {BlockField::OutputSignal, txt::kOutputSignal, offs::ConfigWord, 2, bits::OutputInverted, OutputText},
    {BlockField::FailureIndication, txt::kFailureIndication, offs::ConfigWord, 2, bits::FailureHigh, FailureText},
    {BlockField::Tag, txt::kTag, offs::Tag, kTagSize, 0, TagText},
    {BlockField::TimeConstC, txt::kTimeConstC, offs::TimeConstC, 2, 0, TimeConstText<&SettingsBlock::TimeConstC>},
    {BlockField::TimeConstR, txt::kTimeConstR, offs::TimeConstR, 2, 0, TimeConstText<&SettingsBlock::TimeConstR>},
    {BlockField::FilterRangeC, txt::kFilterRangeC, offs::FilterRangeC, 2, 0, WholeText<&SettingsBlock::FilterRangeC>},
    {BlockField::FilterRangeR, txt::kFilterRangeR, offs::FilterRangeR, 2, 0, WholeText<&SettingsBlock::FilterRangeR>},
    {BlockField::ModeAfterReset, txt::kModeAfterReset, offs::ModeWord, 2, 0, ModeText},
    {BlockField::Compensation, txt::kCompensation, offs::ConfigWord, 2, bits::CompensationOff, CompensationText},
}};

std::string NameOf(const Text& caption, bool english) {
  std::string name = caption(english);
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

// The bits of each byte that the field holds.
std::array<uint8_t, kBlockSize> BitsOf(const FieldSpec& f) {
  std::array<uint8_t, kBlockSize> mask{};
  for (std::size_t i = 0; i < f.size; ++i) {
    mask[f.offset + i] = f.wordMask == 0 ? 0xFF : static_cast<uint8_t>(f.wordMask >> (8 * i));
  }
  return mask;
}

bool Preserved(std::size_t offset) { return offset >= offs::Preserved1 && offset < offs::PreservedEnd; }

}  // namespace

std::vector<FieldText> BlockFieldTexts(const SettingsBlock& block, bool english, char decimalSeparator) {
  std::vector<FieldText> out;
  for (const FieldSpec& f : kFieldSpecs) {
    out.push_back({f.field, NameOf(f.caption, english), f.render(block, english, decimalSeparator)});
  }
  return out;
}

SettingsDifferences CompareSettings(const SettingsBlock& device, const SettingsBlock& other, bool english,
                                    char decimalSeparator) {
  SettingsDifferences result;
  std::array<uint8_t, kBlockSize> explained{};
  for (const FieldSpec& f : kFieldSpecs) {
    const auto bits = BitsOf(f);
    bool bitsDiffer = false;
    for (std::size_t i = 0; i < kBlockSize; ++i) bitsDiffer = bitsDiffer || ((device.bytes[i] ^ other.bytes[i]) & bits[i]);
    if (!bitsDiffer) continue;
    // Bytes that differ where the texts agree (another NaN, bytes after the tag's end) are left to the
    // list of other bytes, so no line reads "A -> A".
    const std::string was = f.render(device, english, decimalSeparator);
    const std::string now = f.render(other, english, decimalSeparator);
    if (was == now) continue;
    result.fields.push_back({f.field, NameOf(f.caption, english), was, now});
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

std::vector<std::string> DifferenceLines(const SettingsDifferences& d, bool english) {
  std::vector<std::string> lines;
  if (d.Same()) {
    lines.push_back(txt::kNoDifferences(english));
  } else {
    lines.push_back(txt::kDifferencesHeading(english));
    for (const FieldDifference& f : d.fields) lines.push_back("  " + f.name + ": " + f.was + " -> " + f.now);
    if (!d.otherBytes.empty()) {
      std::string offsets;
      for (std::size_t i : d.otherBytes) offsets += (offsets.empty() ? "" : ", ") + std::to_string(i);
      lines.push_back(std::string("  ") + txt::kOtherBytesPrefix(english) + offsets + txt::kOtherBytesSuffix(english));
    }
  }
  if (d.preservedDiffer) lines.push_back(txt::kPreservedNotCompared(english));
  return lines;
}

}  // namespace krv
