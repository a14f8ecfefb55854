#pragma once
// Every transmitter field described once: a row per field of the 64-byte settings block and per identity
// field of the device panel. The editor, the device panel, the captions in both languages, the limits, the
// settings file, the differences and krvctl's text and JSON loop over these rows: adding a field is adding
// a row here and its controls to the design.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/control_id.h"
#include "presentation/texts.h"
#include "protocol/records.h"

namespace krv {

// In the device panel's order; the settings fields in the settings file's order (the quantity before the
// range values, whose unit depends on it).
enum class FieldId {
  DeviceType,
  Model,
  SerialNumber,
  Quantity,
  LowerRange,
  UpperRange,
  Pressure,
  OutputSignal,
  FailureIndication,
  Tag,
  TimeConstC,
  TimeConstR,
  FilterRangeC,
  FilterRangeR,
  ModeAfterReset,
  Compensation,
};
inline constexpr std::size_t kFieldCount = 16;

enum class FieldKind {
  Identity,  // from the transmitter's identity (bytes 64 on of its reply): shown, never edited nor filed
  Real,      // a single-precision number of the block
  Whole,     // an unsigned 16-bit number of the block
  Choice,    // one entry of a list
  Tag,       // the tag's text, code page 1250 in the block
};

// The settings file's names. Files are read by these, so they keep their spelling whatever the window's
// captions become (they were the English captions when the format began).
namespace file_key {
inline constexpr const char* kQuantity = "Output Quantity";
inline constexpr const char* kLowerRange = "Lower Range Value";
inline constexpr const char* kUpperRange = "Upper Range Value";
inline constexpr const char* kPressure = "Pressure";
inline constexpr const char* kOutputSignal = "Output Signal";
inline constexpr const char* kFailureIndication = "Failure Indication";
inline constexpr const char* kTag = "Tag";
inline constexpr const char* kTimeConstC = "Filter Constant for C";
inline constexpr const char* kTimeConstR = "Filter Constant for R";
inline constexpr const char* kFilterRangeC = "Filter Range for C";
inline constexpr const char* kFilterRangeR = "Filter Range for R";
inline constexpr const char* kModeAfterReset = "Mode after Reset";
inline constexpr const char* kCompensation = "Temperature compens.";
}  // namespace file_key

struct FieldUnit {
  const char* fixed = nullptr;  // "[mA]", or none
  bool ofQuantity = false;      // the quantity row's unit label ("[°Cdp]")
};

// What a number may be: the editor's rule for a typed value, also applied to loaded files.
struct Limits {
  double least;
  double most;
};
struct LimitRule {
  // The typed value (nullopt when it was no number) forced into the limits; `row` is the quantity row,
  // `lower` the lower range value the upper one is checked against.
  double (*force)(std::optional<double> typed, int row, double lower);
  Limits (*limits)(int row, double lower);
};

// Where a settings field lies in the 64-byte block: `size` bytes from `offset`, little-endian; a field
// that is some bits of a word names them in `wordMask` (0: every bit of its bytes).
struct BlockPlace {
  std::size_t offset = 0;
  std::size_t size = 0;  // 0 for an identity field, which lies outside the block
  uint16_t wordMask = 0;
};

struct Field {
  FieldId id;
  FieldKind kind;
  BlockPlace place;
  Text caption;         // the window's caption, with its colon; empty for the model label
  const char* fileKey;  // file_key::..., nullptr for an identity field
  const char* jsonKey;  // krvctl read --json
  FieldUnit unit;
  bool number;          // a number to machines (JSON): reals, whole numbers, lists of numbers, identities
  bool service;         // one of the service rows (start-up hides them)

  // Real and Whole: the value in the block.
  double (*get)(const SettingsBlock&);
  void (*set)(SettingsBlock&, double);
  const LimitRule* limit;  // nullptr: any value the block holds is allowed

  // Choice: the list's entries, the entry the block holds (-1 none) and the block taking a picked entry
  // (-1 for none, as an editable list gives after typing).
  std::span<const Text> entries;
  int (*position)(const SettingsBlock&);
  void (*choose)(SettingsBlock&, int position);
  bool keepsUnnamed;  // a value that names no entry leaves what the control shows

  // Identity: the text, from the transmitter's reply.
  std::string (*identity)(const DeviceImage&);

  // The settings file: English, a decimal point; nullopt where no text says what the block holds. `parse`
  // sets the field from a value (unit already removed), false with `why` when it does not parse.
  std::optional<std::string> (*fileText)(const SettingsBlock&);
  bool (*parse)(std::string_view value, SettingsBlock&, std::string& why);

  // The field is shown for this block (nullptr: always); the pressure only for ppm(V).
  bool (*present)(const SettingsBlock&);

  // The controls; ControlId::Window where there is none.
  ControlId editor, editorCaption, editorUnit;
  ControlId deviceBox, deviceCaption, deviceUnit;
};

// Every field, indexed by FieldId.
const std::array<Field, kFieldCount>& Fields();
inline const Field& FieldOf(FieldId id) { return Fields()[static_cast<std::size_t>(id)]; }
// The field an editor control edits, or null.
const Field* FieldOfEditor(ControlId id);
inline bool InFile(const Field& f) { return f.fileKey != nullptr; }

// The caption without its colon ("Lower Range Value"), as messages and krvctl name a field: English
// unless told otherwise.
std::string FieldName(const Field& f, bool english = true);
// The bits of each byte of the block that the field holds (none for an identity field).
std::array<uint8_t, kBlockSize> BitsOf(const Field& f);
// The field's unit for `block`, "" for none.
std::string UnitText(const Field& f, const SettingsBlock& block);
bool Present(const Field& f, const SettingsBlock& block);

// What the window shows (an editor field, a device panel box; krvctl read in English with '.'). nullopt:
// the control keeps its text. An identity field needs the image.
std::optional<std::string> ShownText(const Field& f, const DeviceImage& image, bool english, char decimalSeparator);
std::optional<std::string> ShownText(const Field& f, const SettingsBlock& block, bool english, char decimalSeparator);
// A value typed into an editor field forced into its limits (Real and Whole), as text and as stored.
std::string NumberShown(const Field& f, double value, char decimalSeparator);

// The field as a number with a decimal point, for machines: nullopt for a field that is no number, or one
// whose value is none (NaN, infinity, a list value without an entry).
std::optional<std::string> NumberText(const Field& f, const DeviceImage& image);
// The same for a field the block holds (an identity field, which needs the image, gives nullopt).
std::optional<std::string> NumberText(const Field& f, const SettingsBlock& block);

// The file's text with its unit, when that text gives back exactly the block's bytes.
std::optional<std::string> ExactFileText(const Field& f, const SettingsBlock& block);
// The file's text with its unit, or "" where no text says what the block holds: what differences show.
std::string DifferenceText(const Field& f, const SettingsBlock& block);

// One number forced into its limits (the editor's rules, as when the value is typed and the field left).
struct ForcedField {
  std::string field;   // FieldName: "Lower Range Value"
  std::string from;    // the value as it was, with its unit
  std::string to;      // the value the rule gave
  std::string limits;  // what the rule allows, "-120 .. 0 [°Cdp]"
  // An upper range value too close to the lower one: the span the quantity needs, "20 [%RH]"; else empty.
  std::string minSpan;
};
// Why a field was forced, in words: "the range must span at least 20 [%RH]" where the span was too small,
// else the limits, "-120 .. 0 [°Cdp]".
std::string ForcedReason(const ForcedField& forced, bool english);
// Forces every number that has limits and is shown for the block, in the table's order (the upper range
// value against the forced lower one, the pressure only for ppm(V)); returns the fields that changed.
std::vector<ForcedField> ForceIntoLimits(SettingsBlock& block);

}  // namespace krv
