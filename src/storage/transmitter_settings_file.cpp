#include "storage/transmitter_settings_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include "presentation/cp1250.h"
#include "presentation/editor_rules.h"
#include "presentation/number_text.h"
#include "presentation/numbers.h"
#include "presentation/printable.h"
#include "presentation/quantity_table.h"
#include "presentation/texts.h"
#include "storage/files.h"

namespace krv {

namespace {

constexpr const char* kFormatKey = "Format";
constexpr const char* kBlockKey = "Block";
// The line that closes a file: without it a file of format 2 was cut short.
constexpr const char* kEndLine = "End";
constexpr int kFirstFormatWithEnd = 2;
constexpr const char* kMilliamps = "[mA]";
constexpr const char* kSeconds = "[s]";
constexpr const char* kHectopascals = "[hPa]";

// Shortest text that reads back as the same single-precision value; "NAN"/"INF" for the rest.
std::string FloatText(float v) {
  if (auto text = detail::NonFiniteText(v)) return *text;
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string UnitOfRow(const SettingsBlock& b) {
  return std::string(kQuantityTable[RowOfCode(b.ConfigWord())].unitLabel);
}

bool IsFinite(float v) { return !detail::NonFiniteText(v); }

// A field of the block described once: its name, its unit, how the block gives its text and how a
// text sets it. `render` returns nullopt where no text can say what the block holds.
struct Field {
  const Text& caption;
  std::string (*unit)(const SettingsBlock&);
  std::optional<std::string> (*render)(const SettingsBlock&);
  // Sets the field from `value` (unit already removed); false with `why` when the value does not parse.
  bool (*apply)(std::string_view value, SettingsBlock&, std::string& why);
};

std::string NoUnit(const SettingsBlock&) { return ""; }
std::string MilliampUnit(const SettingsBlock&) { return kMilliamps; }
std::string SecondUnit(const SettingsBlock&) { return kSeconds; }
std::string PressureUnit(const SettingsBlock&) { return kHectopascals; }

std::optional<double> Number(std::string_view value, std::string& why) {
  auto v = ParseNumber(value, '.');
  if (!v) why = Quoted(value) + " is not a number (a decimal point, no comma)";
  return v;
}

// Picks one of a list's texts, by its English or Polish form.
template <std::size_t N>
int Pick(std::string_view value, const std::array<Text, N>& list) {
  for (std::size_t i = 0; i < N; ++i) {
    if (value == list[i].en || value == list[i].pl) return static_cast<int>(i);
  }
  return -1;
}
template <std::size_t N>
int Pick(std::string_view value, const std::array<const char*, N>& list) {
  for (std::size_t i = 0; i < N; ++i) {
    if (value == list[i]) return static_cast<int>(i);
  }
  return -1;
}
template <typename List>
std::string Choices(const List& list) {
  std::string out;
  for (const auto& item : list) {
    if (!out.empty()) out += ", ";
    if constexpr (std::is_same_v<std::decay_t<decltype(item)>, Text>) {
      out += std::string("\"") + item.en + "\"";
    } else {
      out += std::string("\"") + item + "\"";
    }
  }
  return out;
}

std::optional<std::string> QuantityText(const SettingsBlock& b) {
  const uint16_t code = b.ConfigWord() & bits::QuantityCodeMask;
  for (int row = 0; row < kEditorRows; ++row) {
    if (kQuantityTable[row].code == code) return txt::kQuantityNames[row].en;
  }
  // A quantity the editor's list does not offer: shown by its code, which is never read back.
  return "code " + std::to_string(code);
}
bool ApplyQuantity(std::string_view value, SettingsBlock& b, std::string& why) {
  const int row = Pick(value, txt::kQuantityNames);
  if (row < 0) {
    why = Quoted(value) + " is none of " + Choices(txt::kQuantityNames);
    return false;
  }
  b.SetConfigWord(static_cast<uint16_t>((b.ConfigWord() & ~bits::QuantityCodeMask) | kQuantityTable[row].code));
  return true;
}

// "NAN" and "INF" are shown but never read back: such a value stays in the block.
template <float (SettingsBlock::*get)() const>
std::optional<std::string> RealText(const SettingsBlock& b) {
  return FloatText((b.*get)());
}
template <void (SettingsBlock::*set)(float)>
bool ApplyReal(std::string_view value, SettingsBlock& b, std::string& why) {
  const auto v = Number(value, why);
  if (!v) return false;
  // Stored in single precision, as the editor stores a typed value.
  const float stored = static_cast<float>(*v);
  if (!IsFinite(stored)) {
    why = Quoted(value) + " is too large for the transmitter";
    return false;
  }
  (b.*set)(stored);
  return true;
}

std::optional<std::string> OutputText(const SettingsBlock& b) {
  return txt::kOutputSignals[b.ConfigBit(bits::OutputInverted) ? 1 : 0];
}
bool ApplyOutput(std::string_view value, SettingsBlock& b, std::string& why) {
  const int i = Pick(value, txt::kOutputSignals);
  if (i < 0) {
    why = Quoted(value) + " is none of " + Choices(txt::kOutputSignals);
    return false;
  }
  b.SetConfigBit(bits::OutputInverted, i == 1);
  return true;
}

// The failure list's "3,5" is written with a decimal point like every other number of the file.
constexpr std::array<const char*, 2> kFailureTexts{"3.5", "23"};
std::optional<std::string> FailureText(const SettingsBlock& b) {
  return kFailureTexts[b.ConfigBit(bits::FailureHigh) ? 1 : 0];
}
bool ApplyFailure(std::string_view value, SettingsBlock& b, std::string& why) {
  int i = Pick(value, kFailureTexts);
  if (i < 0) i = Pick(value, txt::kFailureIndications);
  if (i < 0) {
    why = Quoted(value) + " is none of " + Choices(kFailureTexts);
    return false;
  }
  b.SetConfigBit(bits::FailureHigh, i == 1);
  return true;
}

// The tag in double quotes, with \" and \\; control characters are left to the block.
std::optional<std::string> TagText(const SettingsBlock& b) {
  const std::string utf8 = Cp1250ToUtf8(b.TagBytes().data(), b.TagLength());
  std::string out = "\"";
  for (char c : utf8) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
bool ApplyTag(std::string_view value, SettingsBlock& b, std::string& why) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
    why = "the tag goes in double quotes, \"like this\"";
    return false;
  }
  std::string text;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\' && i + 2 < value.size()) ++i;
    text += value[i];
  }
  // The editor's field cannot type one, and a terminal that shows the tag would obey it.
  if (HasControlCharacter(text)) {
    why = "the tag " + Quoted(text) + " holds a control character; the transmitter's tag is plain text";
    return false;
  }
  const std::vector<uint8_t> bytes = Utf8ToCp1250(text);
  if (Cp1250ToUtf8(bytes.data(), bytes.size()) != text) {
    why = "the tag holds a character the transmitter cannot store (its code page is 1250)";
    return false;
  }
  if (bytes.size() > kTagSize) {
    why = "the tag has " + std::to_string(bytes.size()) + " characters; the transmitter holds 16";
    return false;
  }
  b.SetTagBytes(bytes.data(), bytes.size());
  return true;
}

template <uint16_t (SettingsBlock::*get)() const>
std::optional<std::string> TimeConstText(const SettingsBlock& b) {
  const int position = PositionOfTimeConst((b.*get)());
  if (position < 0) return std::nullopt;
  return txt::kTimeConstants[position];
}
template <void (SettingsBlock::*set)(uint16_t)>
bool ApplyTimeConst(std::string_view value, SettingsBlock& b, std::string& why) {
  const int position = Pick(value, txt::kTimeConstants);
  if (position < 0) {
    why = Quoted(value) + " is none of " + Choices(txt::kTimeConstants);
    return false;
  }
  (b.*set)(TimeConstOfPosition(position));
  return true;
}

template <uint16_t (SettingsBlock::*get)() const>
std::optional<std::string> WholeText(const SettingsBlock& b) {
  return std::to_string((b.*get)());
}
template <void (SettingsBlock::*set)(uint16_t)>
bool ApplyWhole(std::string_view value, SettingsBlock& b, std::string& why) {
  unsigned v = 0;
  const auto res = std::from_chars(value.data(), value.data() + value.size(), v);
  if (value.empty() || res.ec != std::errc() || res.ptr != value.data() + value.size() || v > 0xFFFF) {
    why = Quoted(value) + " is not a whole number from 0 to 65535";
    return false;
  }
  (b.*set)(static_cast<uint16_t>(v));
  return true;
}

std::optional<std::string> ModeText(const SettingsBlock& b) {
  // The editor writes the whole word, so only a word that is exactly a mode has a name here.
  for (int position = 0; position < static_cast<int>(txt::kModeNames.size()); ++position) {
    if (b.ModeWord() == ModeWordOfPosition(position)) return txt::kModeNames[position].en;
  }
  return std::nullopt;
}
bool ApplyMode(std::string_view value, SettingsBlock& b, std::string& why) {
  const int position = Pick(value, txt::kModeNames);
  if (position < 0) {
    why = Quoted(value) + " is none of " + Choices(txt::kModeNames);
    return false;
  }
  b.SetModeWord(ModeWordOfPosition(position));
  return true;
}

std::optional<std::string> CompensationText(const SettingsBlock& b) {
  return txt::kCompensationNames[b.ConfigBit(bits::CompensationOff) ? 1 : 0].en;
}
bool ApplyCompensation(std::string_view value, SettingsBlock& b, std::string& why) {
  const int i = Pick(value, txt::kCompensationNames);
  if (i < 0) {
    why = Quoted(value) + " is none of " + Choices(txt::kCompensationNames);
    return false;
  }
  b.SetConfigBit(bits::CompensationOff, i == 1);
  return true;
}

// The quantity comes first: the range values' unit depends on it.
const std::array<Field, 13> kFields{{
    {txt::kQuantity, NoUnit, QuantityText, ApplyQuantity},
    {txt::kLowerRange, UnitOfRow, RealText<&SettingsBlock::RangeLow>, ApplyReal<&SettingsBlock::SetRangeLow>},
    {txt::kUpperRange, UnitOfRow, RealText<&SettingsBlock::RangeHigh>, ApplyReal<&SettingsBlock::SetRangeHigh>},
    {txt::kPressure, PressureUnit, RealText<&SettingsBlock::Pressure>, ApplyReal<&SettingsBlock::SetPressure>},
    {txt::kOutputSignal, MilliampUnit, OutputText, ApplyOutput},
    {txt::kFailureIndication, MilliampUnit, FailureText, ApplyFailure},
    {txt::kTag, NoUnit, TagText, ApplyTag},
    {txt::kTimeConstC, SecondUnit, TimeConstText<&SettingsBlock::TimeConstC>,
     ApplyTimeConst<&SettingsBlock::SetTimeConstC>},
    {txt::kTimeConstR, SecondUnit, TimeConstText<&SettingsBlock::TimeConstR>,
     ApplyTimeConst<&SettingsBlock::SetTimeConstR>},
    {txt::kFilterRangeC, NoUnit, WholeText<&SettingsBlock::FilterRangeC>, ApplyWhole<&SettingsBlock::SetFilterRangeC>},
    {txt::kFilterRangeR, NoUnit, WholeText<&SettingsBlock::FilterRangeR>, ApplyWhole<&SettingsBlock::SetFilterRangeR>},
    {txt::kModeAfterReset, NoUnit, ModeText, ApplyMode},
    {txt::kCompensation, NoUnit, CompensationText, ApplyCompensation},
}};

// The field's text with its unit, when that text gives back exactly the block's bytes.
std::optional<std::string> ExactText(const Field& f, const SettingsBlock& block) {
  const auto text = f.render(block);
  if (!text) return std::nullopt;
  SettingsBlock check = block;
  std::string why;
  if (!f.apply(*text, check, why) || check != block) return std::nullopt;
  const std::string unit = f.unit(block);
  return unit.empty() ? *text : *text + " " + unit;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

struct Entry {
  std::string value;
  int line = 0;
};

}  // namespace

std::string FieldName(const Text& caption) {
  std::string name = caption.en;
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

std::string BlockHex(const SettingsBlock& b) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t byte : b.bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
  }
  return out;
}

std::string FormatTransmitterSettings(const SettingsBlock& block) {
  std::string out = std::string(kSettingsFileHeading) + "\n";
  out += std::string(kFormatKey) + ": " + std::to_string(kSettingsFileFormat) + "\n";
  for (const Field& f : kFields) {
    const std::string name = FieldName(f.caption);
    if (auto text = ExactText(f, block)) {
      out += name + ": " + *text + "\n";
    } else {
      out += "# " + name + ": no text says what the block holds; the block keeps it\n";
    }
  }
  out += "# The whole 64-byte settings block; the fields above must agree with it.\n";
  out += std::string(kBlockKey) + ": " + BlockHex(block) + "\n";
  out += std::string(kEndLine) + "\n";
  return out;
}

std::optional<SettingsBlock> ParseTransmitterSettings(std::string_view text, const std::string& name,
                                                      std::string& error) {
  const auto fail = [&](int line, const std::string& what) {
    error = name + ":" + std::to_string(line) + ": " + what;
    return std::nullopt;
  };
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  // A last line without its line end is the sign of a file cut short (a full disk, a copy broken off).
  if (!text.empty() && text.back() != '\n') {
    const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
    return fail(static_cast<int>(lines), "the file ends inside this line: it was cut short");
  }

  std::map<std::string, Entry> entries;
  int lineNo = 0;
  bool formatSeen = false;
  int version = 0;
  int endLine = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string line = Trim(raw);
    if (lineNo == 1) {
      if (line != kSettingsFileHeading) {
        return fail(1, std::string("not a KRV-config settings file (its first line must read \"") +
                           kSettingsFileHeading + "\")");
      }
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    if (endLine) return fail(lineNo, "text after \"End\" (line " + std::to_string(endLine) + ")");
    if (formatSeen && line == kEndLine) {
      endLine = lineNo;
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) return fail(lineNo, "expected \"name: value\", found " + Quoted(line));
    const std::string key = Trim(std::string_view(line).substr(0, colon));
    const std::string value = Trim(std::string_view(line).substr(colon + 1));

    if (!formatSeen) {
      if (key != kFormatKey) return fail(lineNo, "expected \"Format: 1\" before anything else");
      const auto res = std::from_chars(value.data(), value.data() + value.size(), version);
      if (res.ec != std::errc() || res.ptr != value.data() + value.size() || version < 1) {
        return fail(lineNo, Quoted(value) + " is not a format number");
      }
      if (version > kSettingsFileFormat) {
        return fail(lineNo, "format " + value + " is newer than this program reads (" +
                                std::to_string(kSettingsFileFormat) + "); use a newer KRV-config");
      }
      formatSeen = true;
      continue;
    }
    const bool known = key == kBlockKey || std::any_of(kFields.begin(), kFields.end(), [&](const Field& f) {
                         return FieldName(f.caption) == key;
                       });
    if (!known) return fail(lineNo, "unknown name " + Quoted(key));
    if (auto seen = entries.find(key); seen != entries.end()) {
      return fail(lineNo, Quoted(key) + " given again (first on line " + std::to_string(seen->second.line) + ")");
    }
    entries[key] = {value, lineNo};
  }
  if (lineNo == 0) return fail(1, "empty, not a KRV-config settings file");
  if (!formatSeen) return fail(lineNo, "no \"Format:\" line");
  if (version >= kFirstFormatWithEnd && !endLine) {
    return fail(lineNo, "no \"End\" line: the file was cut short");
  }

  std::optional<SettingsBlock> fileBlock;
  if (auto it = entries.find(kBlockKey); it != entries.end()) {
    std::vector<uint8_t> bytes;
    int high = -1;
    for (char c : it->second.value) {
      if (c == ' ' || c == '\t') continue;
      const int d = HexDigit(c);
      if (d < 0) return fail(it->second.line, "the block holds '" + Printable(std::string(1, c)) + "', which is no hex digit");
      if (high < 0) {
        high = d;
      } else {
        bytes.push_back(static_cast<uint8_t>(high * 16 + d));
        high = -1;
      }
    }
    if (high >= 0) return fail(it->second.line, "the block has an odd number of hex digits");
    if (bytes.size() != kBlockSize) {
      return fail(it->second.line, "the block has " + std::to_string(bytes.size()) + " bytes, not 64");
    }
    fileBlock.emplace();
    std::copy(bytes.begin(), bytes.end(), fileBlock->bytes.begin());
  }

  // Without a block the fields start from what the editor shows at start-up.
  SettingsBlock block;
  if (fileBlock) {
    block = *fileBlock;
  } else {
    ResetEditBlock(block);
  }
  for (const Field& f : kFields) {
    const std::string key = FieldName(f.caption);
    const auto it = entries.find(key);
    if (it == entries.end()) continue;
    std::string value = it->second.value;
    const std::string expected = f.unit(block);
    if (!expected.empty() && value.size() > 1 && value.back() == ']') {
      const auto open = value.rfind('[');
      const std::string unit = value.substr(open == std::string::npos ? 0 : open);
      if (open == std::string::npos || unit != expected) {
        return fail(it->second.line, key + ": the unit " + Printable(unit.substr(0, 60)) + " is not the field's " + expected);
      }
      value = Trim(std::string_view(value).substr(0, open));
    }
    std::string why;
    SettingsBlock alone = fileBlock ? *fileBlock : block;
    if (!f.apply(value, block, why) || !f.apply(value, alone, why)) return fail(it->second.line, key + ": " + why);
    if (fileBlock && alone != *fileBlock) {
      const auto held = f.render(*fileBlock);
      return fail(it->second.line, key + " " + Printable(value.substr(0, 60)) + (value.size() > 60 ? "..." : "") + " disagrees with the block, which holds " +
                                       (held ? *held : std::string("a value no text can say")) +
                                       "; correct or delete one of them");
    }
  }
  return block;
}

std::optional<SettingsBlock> ReadTransmitterSettingsFile(const std::string& path, std::string& error) {
  std::string text, why;
  if (!ReadWholeFile(path, text, why)) {
    error = path + ": " + why;
    return std::nullopt;
  }
  return ParseTransmitterSettings(text, path, error);
}

bool WriteTransmitterSettingsFile(const std::string& path, const SettingsBlock& block, std::string& error) {
  std::string why;
  if (ReplaceFileAtomically(path, FormatTransmitterSettings(block), why)) return true;
  error = "cannot write " + path + ": " + why;
  return false;
}

std::vector<ForcedField> ForceIntoLimits(SettingsBlock& block) {
  std::vector<ForcedField> changed;
  const int row = RowOfCode(block.ConfigWord());
  const QuantityRow& q = kQuantityTable[row];
  const std::string unit(q.unitLabel);
  // A value that is no finite number is no number to the editor's rules: it takes the fallback.
  const auto typed = [](float v) -> std::optional<double> {
    if (!IsFinite(v)) return std::nullopt;
    return static_cast<double>(v);
  };
  const auto note = [&](const Text& caption, float from, float to, double low, double high, const std::string& u) {
    uint32_t a, b;
    std::memcpy(&a, &from, 4);
    std::memcpy(&b, &to, 4);
    if (a == b) return;
    const std::string suffix = u.empty() ? "" : " " + u;
    changed.push_back({FieldName(caption), FloatText(from) + suffix, FloatText(to) + suffix,
                       FormatGeneral(low, '.') + " .. " + FormatGeneral(high, '.') + suffix});
  };

  const float low = block.RangeLow();
  block.SetRangeLow(static_cast<float>(LimitLowerRange(typed(low), row)));
  note(txt::kLowerRange, low, block.RangeLow(), q.minLow, q.maxHigh - q.minSpan, unit);

  const float high = block.RangeHigh();
  const double newLow = block.RangeLow();
  block.SetRangeHigh(static_cast<float>(LimitUpperRange(typed(high), newLow, row)));
  note(txt::kUpperRange, high, block.RangeHigh(), newLow + q.minSpan, q.maxHigh, unit);

  // Only ppm(V) shows the pressure in the editor; for the other quantities it travels as it is.
  if (row == kPpmRow) {
    const float pressure = block.Pressure();
    block.SetPressure(static_cast<float>(LimitPressure(typed(pressure))));
    note(txt::kPressure, pressure, block.Pressure(), kPressureMin, kPressureMax, kHectopascals);
  }

  const auto filter = [&](const Text& caption, uint16_t (SettingsBlock::*get)() const,
                          void (SettingsBlock::*set)(uint16_t)) {
    const uint16_t was = (block.*get)();
    (block.*set)(LimitFilterRange(static_cast<double>(was)));
    if ((block.*get)() != was) {
      changed.push_back({FieldName(caption), std::to_string(was), std::to_string((block.*get)()),
                         FormatGeneral(kFilterRangeMin, '.') + " .. " + FormatGeneral(kFilterRangeMax, '.')});
    }
  };
  filter(txt::kFilterRangeC, &SettingsBlock::FilterRangeC, &SettingsBlock::SetFilterRangeC);
  filter(txt::kFilterRangeR, &SettingsBlock::FilterRangeR, &SettingsBlock::SetFilterRangeR);
  return changed;
}

std::vector<std::pair<std::string, std::string>> SettingsFieldTexts(const SettingsBlock& block) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Field& f : kFields) {
    const auto text = f.render(block);
    const std::string unit = f.unit(block);
    out.emplace_back(FieldName(f.caption), text ? (unit.empty() ? *text : *text + " " + unit) : "");
  }
  return out;
}

}  // namespace krv
