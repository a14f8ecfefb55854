/*
 * Builds the one table of field rows that the editor, the device panel, the settings file and
 * machine output share, plus the functions that read a row against a settings block or device
 * image. Each row starts from Setting or Identity and is then refined by Number, Choice, Service
 * and Shown, which fill in its accessors: get/set for numbers, position/choose for lists,
 * fileText/parse for the settings file. Fields() builds the table on its first call and returns
 * the same static array afterwards, so FieldOf and FieldOfEditor hand out references and pointers
 * into it. The text functions dispatch on the row's kind. ExactFileText parses a row's file text
 * back into a copy to prove it reproduces the block, and ForceIntoLimits walks the rows in table
 * order so the lower range value is forced before the upper one is checked against it.
 */
#include "presentation/fields.h"

#include <charconv>
#include <limits>

#include "presentation/cp1250.h"
#include "presentation/editor_rules.h"
#include "presentation/number_text.h"
#include "presentation/numbers.h"
#include "presentation/printable.h"
#include "presentation/quantity_table.h"
#include "presentation/texts.h"
#include "protocol/whole_number.h"

namespace krv {

namespace {

using C = ControlId;
// Rows without a control carry this value, so every lookup by control must treat it as "no
// control".
constexpr ControlId kNone = ControlId::Window;

// Fixed unit labels for FieldUnit; UnitText returns them and the file texts append them after a
// space.
constexpr const char* kMilliamps = "[mA]";
constexpr const char* kSeconds = "[s]";
constexpr const char* kHectopascals = "[hPa]";

// The lists whose entries are the same in both languages, as pairs like every other list.
template <std::size_t N>
constexpr std::array<Text, N> Same(const std::array<const char*, N>& texts) {
  // Both pointers of each pair are the same text, so PickEntry matches it whichever language is
  // asked for.
  std::array<Text, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = {texts[i], texts[i]};
  return out;
}
// These lists serve both as Choice entries in the window and as the values the settings file
// accepts.
constexpr auto kOutputEntries = Same(txt::kOutputSignals);
constexpr auto kFailureEntries = Same(txt::kFailureIndications);
constexpr auto kTimeConstEntries = Same(txt::kTimeConstants);
// The editor's quantity list offers the first four rows of the quantity table.
static_assert(txt::kQuantityNames.size() == kEditorRows);

// NonFiniteText gives a text only for NaN or infinity, so having no text means the value is
// finite.
bool IsFinite(float v) { return !detail::NonFiniteText(v); }

// Shortest text that reads back as the same single-precision value; "NAN"/"INF" for the rest.
std::string FloatText(float v) {
  if (auto text = detail::NonFiniteText(v)) return *text;
  char buf[32];
  // std::to_chars without a format gives the shortest text that reads back as the same float,
  // always with '.', whatever the locale; 32 characters are more than any float needs.
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// ---- Block access ----

// A NaN becomes a quiet one, judged by its bits: a signalling NaN from the transmitter is never widened,
// which would raise an invalid-operation fault where such faults are enabled.
template <float (SettingsBlock::*getter)() const>
double GetReal(const SettingsBlock& b) {
  const float v = (b.*getter)();
  // Any other value, infinity included, widens to double exactly.
  if (detail::NonFiniteText(v) == "NAN") return std::numeric_limits<double>::quiet_NaN();
  return v;
}
template <void (SettingsBlock::*setter)(float)>
void SetReal(SettingsBlock& b, double v) {
  (b.*setter)(static_cast<float>(v));  // single precision, as the transmitter holds it
}
template <uint16_t (SettingsBlock::*getter)() const>
double GetWhole(const SettingsBlock& b) {
  return (b.*getter)();
}
template <void (SettingsBlock::*setter)(uint16_t)>
void SetWhole(SettingsBlock& b, double v) {
  (b.*setter)(static_cast<uint16_t>(v));
}

// The list position is the quantity row the block's configuration word maps to.
int QuantityPosition(const SettingsBlock& b) { return RowOfCode(b.ConfigWord()); }
void ChooseQuantity(SettingsBlock& b, int position) {
  // A position outside the editor's rows, including -1 after typing into the list, leaves the word
  // unchanged.
  if (position < 0 || position >= kEditorRows) return;
  // Bits 6 to 15 (output options and the rest) are kept.
  const auto kept = static_cast<uint16_t>(b.ConfigWord() & ~bits::QuantityCodeMask);
  // Only the quantity bits are replaced, by the chosen row's code.
  b.SetConfigWord(static_cast<uint16_t>(kept | kQuantityTable[static_cast<std::size_t>(position)].code));
}

template <uint16_t mask>
int BitPosition(const SettingsBlock& b) {
  // Position 0 for a clear bit and 1 for a set one, matching the two-entry lists.
  return b.ConfigBit(mask) ? 1 : 0;
}
template <uint16_t mask>
void ChooseBit(SettingsBlock& b, int position) {
  // Any position other than 1, including -1 from typing, clears the bit.
  b.SetConfigBit(mask, position == 1);
}
// Only "on" (position 0) clears the bit; no selection, from typing, sets it.
void ChooseCompensation(SettingsBlock& b, int position) { b.SetConfigBit(bits::CompensationOff, position != 0); }

template <uint16_t (SettingsBlock::*getter)() const>
int TimeConstPosition(const SettingsBlock& b) {
  // A value that is no listed time constant gives a negative position, which TimeConstFileText
  // treats as having no entry.
  return PositionOfTimeConst((b.*getter)());
}
template <void (SettingsBlock::*setter)(uint16_t)>
void ChooseTimeConst(SettingsBlock& b, int position) {
  (b.*setter)(TimeConstOfPosition(position));
}

int ModePosition(const SettingsBlock& b) { return PositionOfModeWord(b.ModeWord()); }
void ChooseMode(SettingsBlock& b, int position) { b.SetModeWord(ModeWordOfPosition(position)); }

// Identity texts come from the transmitter's reply rather than from the block; the model name is
// derived from the device type.
std::string DeviceTypeText(const DeviceImage& image) { return std::to_string(image.DeviceType()); }
std::string ModelText(const DeviceImage& image) { return ModelName(image.DeviceType()); }
std::string SerialText(const DeviceImage& image) { return std::to_string(image.SerialNumber()); }

// The pressure row is shown, and forced into its limits, only while the quantity is the ppm row.
bool PressurePresent(const SettingsBlock& b) { return RowOfCode(b.ConfigWord()) == kPpmRow; }

// ---- Limits ----

const QuantityRow& RowLimits(int row) {
  // Any row outside the table, a negative one included, falls back to row 0, so the limit lambdas
  // never index past the table.
  if (row < 0 || row >= static_cast<int>(kQuantityTable.size())) row = 0;
  return kQuantityTable[static_cast<std::size_t>(row)];
}

// The lower value leaves room for the minimum span below the maximum: a row with minLow -120,
// maxHigh 0 and minSpan 20 allows -120 .. -20.
constexpr LimitRule kLowerRule{
    [](std::optional<double> typed, int row, double) { return LimitLowerRange(typed, row); },
    [](int row, double) {
      const QuantityRow& q = RowLimits(row);
      return Limits{q.minLow, q.maxHigh - q.minSpan};
    }};
// The upper value must lie at least minSpan above the forced lower value: with that row and lower
// -50 it allows -30 .. 0.
constexpr LimitRule kUpperRule{
    [](std::optional<double> typed, int row, double lower) { return LimitUpperRange(typed, lower, row); },
    [](int row, double lower) {
      const QuantityRow& q = RowLimits(row);
      return Limits{lower + q.minSpan, q.maxHigh};
    }};
constexpr LimitRule kPressureRule{
    [](std::optional<double> typed, int, double) { return LimitPressure(typed); },
    [](int, double) { return Limits{kPressureMin, kPressureMax}; }};
// Filter range limits ignore the quantity row and the lower value; the whole-number result is
// widened because set takes a double.
constexpr LimitRule kFilterRangeRule{
    [](std::optional<double> typed, int, double) { return static_cast<double>(LimitFilterRange(typed)); },
    [](int, double) { return Limits{kFilterRangeMin, kFilterRangeMax}; }};

// ---- The settings file's texts ----

// A value as a message quotes it: Quoted (printable.h), escaped and cut.

std::optional<double> FileNumber(std::string_view value, std::string& why) {
  // File texts always use '.', so a comma is refused here, whatever the window's separator is.
  auto v = ParseNumber(value, '.');
  // `why` is written only on failure.
  if (!v) why = Quoted(value) + " is not a number (a decimal point, no comma)";
  return v;
}

// One of a list's entries, by its English or Polish form; -1 for none.
int PickEntry(std::string_view value, std::span<const Text> list) {
  // The first exact match wins: the comparison is case-sensitive, with no trimming.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (value == list[i].en || value == list[i].pl) return static_cast<int>(i);
  }
  return -1;
}
// Only the English forms are listed, each in double quotes and separated by ", "; an empty list
// gives "".
std::string Choices(std::span<const Text> list) {
  std::string out;
  for (const Text& item : list) {
    if (!out.empty()) out += ", ";
    out += std::string("\"") + item.en + "\"";
  }
  return out;
}
// Always returns false, so a parser can return it directly.
bool NoneOf(std::string_view value, std::span<const Text> list, std::string& why) {
  why = Quoted(value) + " is none of " + Choices(list);
  return false;
}

std::optional<std::string> QuantityFileText(const SettingsBlock& b) {
  const uint16_t code = b.ConfigWord() & bits::QuantityCodeMask;
  // Only the editor's rows are named, so a code from a later row of kQuantityTable falls through
  // to "code N", which ParseQuantity refuses and ExactFileText therefore rejects.
  for (int row = 0; row < kEditorRows; ++row) {
    if (kQuantityTable[static_cast<std::size_t>(row)].code == code) return txt::kQuantityNames[row].en;
  }
  // A quantity the editor's list does not offer: shown by its code, which is never read back.
  return "code " + std::to_string(code);
}
bool ParseQuantity(std::string_view value, SettingsBlock& b, std::string& why) {
  // Either language's name is accepted; ChooseQuantity keeps the other bits of the configuration
  // word.
  const int row = PickEntry(value, txt::kQuantityNames);
  if (row < 0) return NoneOf(value, txt::kQuantityNames, why);
  ChooseQuantity(b, row);
  return true;
}

// "NAN" and "INF" are shown but never read back: such a value stays in the block.
template <float (SettingsBlock::*getter)() const>
std::optional<std::string> RealFileText(const SettingsBlock& b) {
  // ExactFileText parses this text back into a copy and compares the result with the block.
  return FloatText((b.*getter)());
}
template <void (SettingsBlock::*setter)(float)>
bool ParseReal(std::string_view value, SettingsBlock& b, std::string& why) {
  const auto v = FileNumber(value, why);
  if (!v) return false;
  // Stored in single precision, as the editor stores a typed value.
  const float stored = static_cast<float>(*v);
  // NaN and infinity are refused, so the file never puts a non-finite value into the block.
  if (!IsFinite(stored)) {
    why = Quoted(value) + " is too large for the transmitter";
    return false;
  }
  (b.*setter)(stored);
  return true;
}

template <uint16_t (SettingsBlock::*getter)() const>
std::optional<std::string> WholeFileText(const SettingsBlock& b) {
  return std::to_string((b.*getter)());
}
template <void (SettingsBlock::*setter)(uint16_t)>
bool ParseWhole(std::string_view value, SettingsBlock& b, std::string& why) {
  // The bounds make the later cast to uint16_t exact: "70000" is refused rather than wrapped.
  const auto v = WholeNumber(value, 0, 0xFFFF);
  if (!v) {
    why = Quoted(value) + " is not a whole number from 0 to 65535";
    return false;
  }
  (b.*setter)(static_cast<uint16_t>(*v));
  return true;
}

std::optional<std::string> OutputFileText(const SettingsBlock& b) {
  // The bit's 0 or 1 picks the entry.
  return kOutputEntries[static_cast<std::size_t>(BitPosition<bits::OutputInverted>(b))].en;
}
bool ParseOutput(std::string_view value, SettingsBlock& b, std::string& why) {
  const int i = PickEntry(value, kOutputEntries);
  if (i < 0) return NoneOf(value, kOutputEntries, why);
  // The matched index becomes the bit: entry 0 clears it and entry 1 sets it.
  ChooseBit<bits::OutputInverted>(b, i);
  return true;
}

// The failure list's "3,5" is written with a decimal point like every other number of the file.
constexpr std::array<Text, 2> kFailureFileEntries{{{"3.5", "3.5"}, {"23", "23"}}};
std::optional<std::string> FailureFileText(const SettingsBlock& b) {
  return kFailureFileEntries[static_cast<std::size_t>(BitPosition<bits::FailureHigh>(b))].en;
}
bool ParseFailure(std::string_view value, SettingsBlock& b, std::string& why) {
  // The file's spelling is tried first, then the window's forms such as "3,5"; the error message
  // names only the file's forms.
  int i = PickEntry(value, kFailureFileEntries);
  if (i < 0) i = PickEntry(value, kFailureEntries);
  if (i < 0) return NoneOf(value, kFailureFileEntries, why);
  ChooseBit<bits::FailureHigh>(b, i);
  return true;
}

// The tag in double quotes, with \" and \\; control characters are left to the block.
std::optional<std::string> TagFileText(const SettingsBlock& b) {
  // Only TagLength bytes of the block's tag are converted.
  const std::string utf8 = Cp1250ToUtf8(b.TagBytes().data(), b.TagLength());
  std::string out = "\"";
  for (char c : utf8) {
    // A control character gives no file text at all, so DifferenceText shows "" and ExactFileText
    // gives nullopt for this tag.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    // Quotes and backslashes are escaped so that ParseTag can undo them.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
bool ParseTag(std::string_view value, SettingsBlock& b, std::string& why) {
  // The size check guards front() and back() against empty input and refuses a lone quote.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
    why = "the tag goes in double quotes, \"like this\"";
    return false;
  }
  std::string text;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    // A backslash takes the next character literally unless that character is the closing quote:
    // "a\"b" in quotes gives a"b, while "a\" in quotes gives a\.
    if (value[i] == '\\' && i + 2 < value.size()) ++i;
    text += value[i];
  }
  // The editor's field cannot type one, and a terminal that shows the tag would obey it.
  if (HasControlCharacter(text)) {
    why = "the tag " + Quoted(text) + " holds a control character; the transmitter's tag is plain text";
    return false;
  }
  const std::vector<uint8_t> bytes = Utf8ToCp1250(text);
  // Converting back and comparing detects characters that code page 1250 cannot hold, since those
  // do not survive the round trip.
  if (Cp1250ToUtf8(bytes.data(), bytes.size()) != text) {
    why = "the tag holds a character the transmitter cannot store (its code page is 1250)";
    return false;
  }
  // Code page 1250 uses one byte per character, so this byte count is the character count.
  if (bytes.size() > kTagSize) {
    why = "the tag has " + std::to_string(bytes.size()) + " characters; the transmitter holds 16";
    return false;
  }
  b.SetTagBytes(bytes.data(), bytes.size());
  return true;
}

template <uint16_t (SettingsBlock::*getter)() const>
std::optional<std::string> TimeConstFileText(const SettingsBlock& b) {
  const int position = TimeConstPosition<getter>(b);
  // A code that is no listed time constant has no file text.
  if (position < 0) return std::nullopt;
  return kTimeConstEntries[static_cast<std::size_t>(position)].en;
}
template <void (SettingsBlock::*setter)(uint16_t)>
bool ParseTimeConst(std::string_view value, SettingsBlock& b, std::string& why) {
  const int position = PickEntry(value, kTimeConstEntries);
  if (position < 0) return NoneOf(value, kTimeConstEntries, why);
  ChooseTimeConst<setter>(b, position);
  return true;
}

std::optional<std::string> ModeFileText(const SettingsBlock& b) {
  // The editor writes the whole word, so only a word that is exactly a mode has a name here.
  for (int position = 0; position < static_cast<int>(txt::kModeNames.size()); ++position) {
    if (b.ModeWord() == ModeWordOfPosition(position)) return txt::kModeNames[position].en;
  }
  // No file text: DifferenceText shows "" and ExactFileText gives nullopt.
  return std::nullopt;
}
bool ParseMode(std::string_view value, SettingsBlock& b, std::string& why) {
  const int position = PickEntry(value, txt::kModeNames);
  if (position < 0) return NoneOf(value, txt::kModeNames, why);
  ChooseMode(b, position);
  return true;
}

std::optional<std::string> CompensationFileText(const SettingsBlock& b) {
  return txt::kCompensationNames[static_cast<std::size_t>(BitPosition<bits::CompensationOff>(b))].en;
}
bool ParseCompensation(std::string_view value, SettingsBlock& b, std::string& why) {
  const int i = PickEntry(value, txt::kCompensationNames);
  if (i < 0) return NoneOf(value, txt::kCompensationNames, why);
  // The file uses ChooseBit rather than ChooseCompensation, so a named entry 1 sets the bit and
  // entry 0 clears it, with no typed -1 to handle.
  ChooseBit<bits::CompensationOff>(b, i);
  return true;
}

// ---- The rows ----

Field Identity(FieldId id, Text caption, const char* jsonKey, bool number, std::string (*text)(const DeviceImage&),
               ControlId box, ControlId boxCaption) {
  // Value-initialization leaves every accessor null, the span empty, the flags false and fileKey
  // null, so InFile is false for identity rows.
  Field f{};
  f.id = id;
  f.kind = FieldKind::Identity;
  f.caption = caption;
  f.jsonKey = jsonKey;
  f.number = number;
  f.identity = text;
  f.editor = f.editorCaption = f.editorUnit = f.deviceUnit = kNone;
  f.deviceBox = box;
  f.deviceCaption = boxCaption;
  return f;
}

// The six controls in the order Setting copies them into the row.
struct Controls {
  ControlId editor, editorCaption, editorUnit, deviceBox, deviceCaption, deviceUnit;
};

Field Setting(FieldId id, FieldKind kind, BlockPlace place, Text caption, const char* fileKey, const char* jsonKey, FieldUnit unit,
              std::optional<std::string> (*fileText)(const SettingsBlock&),
              bool (*parse)(std::string_view, SettingsBlock&, std::string&), const Controls& c) {
  Field f{};
  f.id = id;
  f.kind = kind;
  f.place = place;
  f.caption = caption;
  f.fileKey = fileKey;
  f.jsonKey = jsonKey;
  f.unit = unit;
  // Choice may override this afterwards, for lists whose entries are numbers.
  f.number = kind == FieldKind::Real || kind == FieldKind::Whole;
  f.fileText = fileText;
  f.parse = parse;
  f.editor = c.editor;
  f.editorCaption = c.editorCaption;
  f.editorUnit = c.editorUnit;
  f.deviceBox = c.deviceBox;
  f.deviceCaption = c.deviceCaption;
  f.deviceUnit = c.deviceUnit;
  return f;
}

// Number, Choice, Service and Shown take the row by value and return the changed copy, so they
// nest around Setting.
Field Number(Field f, double (*get)(const SettingsBlock&), void (*set)(SettingsBlock&, double),
             const LimitRule* limit) {
  f.get = get;
  f.set = set;
  f.limit = limit;
  return f;
}

Field Choice(Field f, std::span<const Text> entries, int (*position)(const SettingsBlock&),
             void (*choose)(SettingsBlock&, int), bool numbers = false, bool keepsUnnamed = false) {
  f.entries = entries;
  f.position = position;
  f.choose = choose;
  // Passing false keeps a list out of the numbers that NumberText reports.
  f.number = numbers;
  f.keepsUnnamed = keepsUnnamed;
  return f;
}

Field Service(Field f) {
  f.service = true;
  return f;
}

Field Shown(Field f, bool (*present)(const SettingsBlock&)) {
  f.present = present;
  return f;
}

// The rows must follow FieldId's order, because FieldOf indexes the array by it.
std::array<Field, kFieldCount> MakeFields() {
  using F = FieldId;
  using K = FieldKind;
  using S = SettingsBlock;
  // ofQuantity makes UnitText read the unit label of the block's current quantity row.
  const FieldUnit none{};
  const FieldUnit ofQuantity{nullptr, true};
  const FieldUnit mA{kMilliamps};
  const FieldUnit seconds{kSeconds};
  const FieldUnit hPa{kHectopascals};
  // clang-format off
  return {{
    Identity(F::DeviceType, txt::kDeviceName, "deviceType", true, DeviceTypeText, C::DeviceTypeBox, C::DeviceNameCaption),
    Identity(F::Model, {"", ""}, "model", false, ModelText, C::ModelLabel, kNone),
    Identity(F::SerialNumber, txt::kSerialNumber, "serialNumber", true, SerialText, C::SerialBox, C::SerialCaption),
    Choice(Setting(F::Quantity, K::Choice, {offs::ConfigWord, 2, bits::QuantityCodeMask}, txt::kQuantity, file_key::kQuantity, "quantity", none,
                   QuantityFileText, ParseQuantity,
                   {C::QuantityList, C::EditorQuantityCaption, kNone, C::DeviceQuantityBox, C::DeviceQuantityCaption, kNone}),
           txt::kQuantityNames, QuantityPosition, ChooseQuantity),
    Number(Setting(F::LowerRange, K::Real, {offs::RangeLow, 4}, txt::kLowerRange, file_key::kLowerRange, "lowerRange", ofQuantity,
                   RealFileText<&S::RangeLow>, ParseReal<&S::SetRangeLow>,
                   {C::LowerField, C::EditorLowerCaption, C::EditorLowerUnit, C::DeviceLowerBox, C::DeviceLowerCaption, C::DeviceLowerUnit}),
           GetReal<&S::RangeLow>, SetReal<&S::SetRangeLow>, &kLowerRule),
    Number(Setting(F::UpperRange, K::Real, {offs::RangeHigh, 4}, txt::kUpperRange, file_key::kUpperRange, "upperRange", ofQuantity,
                   RealFileText<&S::RangeHigh>, ParseReal<&S::SetRangeHigh>,
                   {C::UpperField, C::EditorUpperCaption, C::EditorUpperUnit, C::DeviceUpperBox, C::DeviceUpperCaption, C::DeviceUpperUnit}),
           GetReal<&S::RangeHigh>, SetReal<&S::SetRangeHigh>, &kUpperRule),
    Shown(Number(Setting(F::Pressure, K::Real, {offs::Pressure, 4}, txt::kPressure, file_key::kPressure, "pressure", hPa,
                         RealFileText<&S::Pressure>, ParseReal<&S::SetPressure>,
                         {C::PressureField, C::EditorPressureCaption, C::EditorPressureUnit, C::DevicePressureBox, C::DevicePressureCaption, C::DevicePressureUnit}),
                 GetReal<&S::Pressure>, SetReal<&S::SetPressure>, &kPressureRule),
          PressurePresent),
    Choice(Setting(F::OutputSignal, K::Choice, {offs::ConfigWord, 2, bits::OutputInverted}, txt::kOutputSignal, file_key::kOutputSignal, "outputSignal", mA,
                   OutputFileText, ParseOutput,
                   {C::OutputList, C::EditorOutputCaption, C::EditorOutputUnit, C::DeviceOutputBox, C::DeviceOutputCaption, C::DeviceOutputUnit}),
           kOutputEntries, BitPosition<bits::OutputInverted>, ChooseBit<bits::OutputInverted>),
    Choice(Setting(F::FailureIndication, K::Choice, {offs::ConfigWord, 2, bits::FailureHigh}, txt::kFailureIndication, file_key::kFailureIndication, "failureIndication", mA,
                   FailureFileText, ParseFailure,
                   {C::FailureList, C::EditorFailureCaption, C::EditorFailureUnit, C::DeviceFailureBox, C::DeviceFailureCaption, C::DeviceFailureUnit}),
           kFailureEntries, BitPosition<bits::FailureHigh>, ChooseBit<bits::FailureHigh>, true),
    Setting(F::Tag, K::Tag, {offs::Tag, kTagSize}, txt::kTag, file_key::kTag, "tag", none, TagFileText, ParseTag,
            {C::TagField, C::EditorTagCaption, kNone, C::DeviceTagBox, C::DeviceTagCaption, kNone}),
    Service(Choice(Setting(F::TimeConstC, K::Choice, {offs::TimeConstC, 2}, txt::kTimeConstC, file_key::kTimeConstC, "timeConstantC", seconds,
                           TimeConstFileText<&S::TimeConstC>, ParseTimeConst<&S::SetTimeConstC>,
                           {C::TimeConstCList, C::EditorTimeConstCCaption, C::EditorTimeConstCUnit, C::DeviceTimeConstCBox, C::DeviceTimeConstCCaption, C::DeviceTimeConstCUnit}),
                   kTimeConstEntries, TimeConstPosition<&S::TimeConstC>, ChooseTimeConst<&S::SetTimeConstC>, true)),
    Service(Choice(Setting(F::TimeConstR, K::Choice, {offs::TimeConstR, 2}, txt::kTimeConstR, file_key::kTimeConstR, "timeConstantR", seconds,
                           TimeConstFileText<&S::TimeConstR>, ParseTimeConst<&S::SetTimeConstR>,
                           {C::TimeConstRList, C::EditorTimeConstRCaption, C::EditorTimeConstRUnit, C::DeviceTimeConstRBox, C::DeviceTimeConstRCaption, C::DeviceTimeConstRUnit}),
                   kTimeConstEntries, TimeConstPosition<&S::TimeConstR>, ChooseTimeConst<&S::SetTimeConstR>, true)),
    Service(Number(Setting(F::FilterRangeC, K::Whole, {offs::FilterRangeC, 2}, txt::kFilterRangeC, file_key::kFilterRangeC, "filterRangeC", none,
                           WholeFileText<&S::FilterRangeC>, ParseWhole<&S::SetFilterRangeC>,
                           {C::FilterRangeCField, C::EditorFilterRangeCCaption, kNone, C::DeviceFilterRangeCBox, C::DeviceFilterRangeCCaption, kNone}),
                   GetWhole<&S::FilterRangeC>, SetWhole<&S::SetFilterRangeC>, &kFilterRangeRule)),
    Service(Number(Setting(F::FilterRangeR, K::Whole, {offs::FilterRangeR, 2}, txt::kFilterRangeR, file_key::kFilterRangeR, "filterRangeR", none,
                           WholeFileText<&S::FilterRangeR>, ParseWhole<&S::SetFilterRangeR>,
                           {C::FilterRangeRField, C::EditorFilterRangeRCaption, kNone, C::DeviceFilterRangeRBox, C::DeviceFilterRangeRCaption, kNone}),
                   GetWhole<&S::FilterRangeR>, SetWhole<&S::SetFilterRangeR>, &kFilterRangeRule)),
    Service(Choice(Setting(F::ModeAfterReset, K::Choice, {offs::ModeWord, 2}, txt::kModeAfterReset, file_key::kModeAfterReset, "modeAfterReset", none,
                           ModeFileText, ParseMode,
                           {C::ModeList, C::EditorModeCaption, kNone, C::DeviceModeBox, C::DeviceModeCaption, kNone}),
                   txt::kModeNames, ModePosition, ChooseMode, false, true)),
    Choice(Setting(F::Compensation, K::Choice, {offs::ConfigWord, 2, bits::CompensationOff}, txt::kCompensation, file_key::kCompensation, "compensation", none,
                   CompensationFileText, ParseCompensation,
                   {C::CompensationList, C::EditorCompensationCaption, kNone, C::DeviceCompensationBox, C::DeviceCompensationCaption, kNone}),
           txt::kCompensationNames, BitPosition<bits::CompensationOff>, ChooseCompensation),
  }};
  // clang-format on
}

std::string RealShown(double value, char decimalSeparator) {
  // Non-finiteness is checked after narrowing to float, so the window shows "NAN" or "INF" exactly
  // when the block's float is one.
  if (auto text = detail::NonFiniteText(static_cast<float>(value))) return *text;
  return FormatGeneral(value, decimalSeparator);
}

}  // namespace

const std::array<Field, kFieldCount>& Fields() {
  // A function-local static is initialized once, on the first call, and that initialization is
  // thread-safe in C++.
  static const std::array<Field, kFieldCount> fields = MakeFields();
  return fields;
}

const Field* FieldOfEditor(ControlId id) {
  // Many rows carry kNone as their editor, so without this early return the first such row
  // (DeviceType) would match.
  if (id == kNone) return nullptr;
  for (const Field& f : Fields()) {
    if (f.editor == id) return &f;
  }
  return nullptr;
}

std::string FieldName(const Field& f, bool english) {
  std::string name = f.caption(english);
  // Only one trailing colon is removed; the model's empty caption stays empty.
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

std::array<uint8_t, kBlockSize> BitsOf(const Field& f) {
  std::array<uint8_t, kBlockSize> mask{};
  const BlockPlace& p = f.place;
  for (std::size_t i = 0; i < p.size; ++i) {
    // Example: a wordMask of 0x0030 over 2 bytes gives 0x30 for the first byte and 0x00 for the
    // second, while a wordMask of 0 gives 0xFF for each byte; an identity row, with size 0, gives
    // an all-zero mask.
    mask[p.offset + i] = p.wordMask == 0 ? 0xFF : static_cast<uint8_t>(p.wordMask >> (8 * i));
  }
  return mask;
}

std::string UnitText(const Field& f, const SettingsBlock& block) {
  // The label follows the block's quantity, so the range values change unit when the quantity
  // does.
  if (f.unit.ofQuantity) return std::string(kQuantityTable[static_cast<std::size_t>(RowOfCode(block.ConfigWord()))].unitLabel);
  return f.unit.fixed ? f.unit.fixed : "";
}

// A row without a present function is always shown.
bool Present(const Field& f, const SettingsBlock& block) { return !f.present || f.present(block); }

std::optional<std::string> ShownText(const Field& f, const DeviceImage& image, bool english, char decimalSeparator) {
  // Only an identity row needs the image; every other row is read from the image's block.
  if (f.kind == FieldKind::Identity) return f.identity(image);
  return ShownText(f, image.Block(), english, decimalSeparator);
}

std::optional<std::string> ShownText(const Field& f, const SettingsBlock& block, bool english, char decimalSeparator) {
  switch (f.kind) {
    case FieldKind::Identity: return std::nullopt;
    case FieldKind::Real: return RealShown(f.get(block), decimalSeparator);
    // Casting back to uint16_t prints the value without decimals.
    case FieldKind::Whole: return std::to_string(static_cast<uint16_t>(f.get(block)));
    case FieldKind::Choice: {
      const int position = f.position(block);
      if (position >= 0 && position < static_cast<int>(f.entries.size())) {
        return f.entries[static_cast<std::size_t>(position)](english);
      }
      // A value that names no entry gives nullopt for rows that keep the control's text, and
      // otherwise "", which clears the control.
      if (f.keepsUnnamed) return std::nullopt;
      return std::string();
    }
    // The tag is shown even when it holds control characters, which TagFileText refuses.
    case FieldKind::Tag: return Cp1250ToUtf8(block.TagBytes().data(), block.TagLength());
  }
  return std::nullopt;
}

std::string NumberShown(const Field& f, double value, char decimalSeparator) {
  if (f.kind == FieldKind::Whole) return std::to_string(static_cast<uint16_t>(value));
  return FormatGeneral(value, decimalSeparator);
}

std::optional<std::string> NumberText(const Field& f, const DeviceImage& image) {
  // Device type and serial number are numbers; the model is not, and the block overload then gives
  // nullopt for it.
  if (f.number && f.kind == FieldKind::Identity) return f.identity(image);
  return NumberText(f, image.Block());
}

std::optional<std::string> NumberText(const Field& f, const SettingsBlock& block) {
  if (!f.number) return std::nullopt;
  switch (f.kind) {
    case FieldKind::Identity: return std::nullopt;
    case FieldKind::Real: {
      // The shortest text that reads back as the same single-precision value; NaN and infinity are none.
      const auto v = static_cast<float>(f.get(block));
      if (!IsFinite(v)) return std::nullopt;
      return FloatText(v);
    }
    case FieldKind::Whole: return std::to_string(static_cast<uint16_t>(f.get(block)));
    case FieldKind::Choice: {
      const int position = f.position(block);
      if (position < 0 || position >= static_cast<int>(f.entries.size())) return std::nullopt;
      // The entries of a list of numbers are the window's texts ("3,5"): with a decimal point here.
      std::string text = f.entries[static_cast<std::size_t>(position)].en;
      // Every comma becomes a point: "3,5" gives "3.5".
      for (char& c : text) {
        if (c == ',') c = '.';
      }
      return text;
    }
    case FieldKind::Tag: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> ExactFileText(const Field& f, const SettingsBlock& block) {
  if (!InFile(f)) return std::nullopt;
  const auto text = f.fileText(block);
  if (!text) return std::nullopt;
  // Parsing into a copy and comparing the whole block catches any bit the text fails to reproduce,
  // such as a NaN's bits or a quantity shown as "code N".
  SettingsBlock check = block;
  std::string why;
  if (!f.parse(*text, check, why) || check != block) return std::nullopt;
  const std::string unit = UnitText(f, block);
  return unit.empty() ? *text : *text + " " + unit;
}

std::string DifferenceText(const Field& f, const SettingsBlock& block) {
  // Unlike ExactFileText, the text is not checked against the block, so it may not reproduce the
  // block's bytes.
  if (!InFile(f)) return "";
  const auto text = f.fileText(block);
  const std::string unit = UnitText(f, block);
  return text ? (unit.empty() ? *text : *text + " " + unit) : "";
}

std::vector<ForcedField> ForceIntoLimits(SettingsBlock& block) {
  std::vector<ForcedField> changed;
  // The row is read once: no limited field changes the configuration word, so the quantity stays
  // fixed during the loop.
  const int row = RowOfCode(block.ConfigWord());
  // Only the upper rule reads this value, and the upper row comes after LowerRange in table order.
  double lower = 0;
  for (const Field& f : Fields()) {
    // Rows without a limit rule are skipped, and so is the pressure unless the quantity is ppm.
    if (!f.limit || !Present(f, block)) continue;
    const SettingsBlock before = block;
    const double was = f.get(block);
    // A value that is no finite number is no number to the editor's rules: it takes the fallback.
    const std::optional<double> typed =
        f.kind == FieldKind::Real && !IsFinite(static_cast<float>(was)) ? std::nullopt : std::optional<double>(was);
    // The limits are taken before the value is set, with the same lower value, so the message
    // reports the rule that was applied.
    const Limits limits = f.limit->limits(row, lower);
    f.set(block, f.limit->force(typed, row, lower));
    if (f.id == FieldId::LowerRange) lower = f.get(block);  // the upper value is checked against it
    // The whole block is compared, so only fields whose bytes actually changed are reported.
    if (block == before) continue;
    const std::string unit = UnitText(f, block);
    const std::string suffix = unit.empty() ? "" : " " + unit;
    // Below its least is too close to the lower value: the span is the rule the value broke.
    const bool spanTooSmall = f.id == FieldId::UpperRange && !(was >= limits.least);
    // Every limited row is Real or Whole, whose file text always exists, so these dereferences
    // always have a value.
    changed.push_back({FieldName(f), *f.fileText(before) + suffix, *f.fileText(block) + suffix,
                       FormatGeneral(limits.least, '.') + " .. " + FormatGeneral(limits.most, '.') + suffix,
                       spanTooSmall ? FormatGeneral(RowLimits(row).minSpan, '.') + suffix : ""});
  }
  return changed;
}

std::string ForcedReason(const ForcedField& forced, bool english) {
  // An empty minSpan means the value broke its limits; otherwise the span sentence is followed by
  // the span.
  return forced.minSpan.empty() ? forced.limits : txt::kRangeSpan(english) + forced.minSpan;
}

}  // namespace krv
