#pragma once
// A transmitter's settings as a small text file that a technician can read, keep and hand on: the
// fields under the window's English names, with units, and the whole 64-byte block as hex so that
// nothing the fields cannot say is lost. The format is described in the README ("Settings files").
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/texts.h"
#include "protocol/records.h"

namespace krv {

inline constexpr const char* kSettingsFileHeading = "KRV-config transmitter settings";
// Format 2 closes a file with an "End" line, so a file cut short at a line end is refused too; files of
// format 1 are read as before.
inline constexpr int kSettingsFileFormat = 2;
inline constexpr const char* kSettingsFileExtension = ".krv";

// The file's text for `block`. A field is written only where its text gives back exactly the block's
// bytes; any other field is left to the block, with a comment saying so.
std::string FormatTransmitterSettings(const SettingsBlock& block);

// Strict reading: a file that is not ours, a newer format, a file cut short (a last line without its line
// end; no "End" line in format 2), an unknown or repeated name, a value that does not parse, a block of
// the wrong length, a tag with a control character, or a field that disagrees with the block: nullopt, with
// `error` naming the file, the line and what is wrong ("name:7: ..."). Fields and block may each be
// left out: the fields alone start from the editor's start-up settings.
std::optional<SettingsBlock> ParseTransmitterSettings(std::string_view text, const std::string& name,
                                                      std::string& error);

// Reads and parses a file; nothing is returned unless the whole file is good.
std::optional<SettingsBlock> ReadTransmitterSettingsFile(const std::string& path, std::string& error);
// Writes atomically; false with `error` ("cannot write PATH: reason") and the old file left whole.
bool WriteTransmitterSettingsFile(const std::string& path, const SettingsBlock& block, std::string& error);

// One field forced into its limits: the editor's rules, as when the value is typed and the field left.
struct ForcedField {
  std::string field;   // the window's English name, "Lower Range Value"
  std::string from;    // the value as it was, with its unit
  std::string to;      // the value the rule gave
  std::string limits;  // what the rule allows, "-120 .. 0 [°Cdp]"
};
// Forces lower and upper range (the upper against the forced lower), the pressure where the quantity
// uses it (ppm(V)), and both filter ranges; returns the fields that changed, in that order.
std::vector<ForcedField> ForceIntoLimits(SettingsBlock& block);

// The block as 128 hex digits, upper case, as the file and the service log write it.
std::string BlockHex(const SettingsBlock& block);
// A field's name: the window's English caption without its colon ("Lower Range Value").
std::string FieldName(const Text& caption);

// The fields' names and texts for `block`, in the file's order; a field no text can give is empty.
// For showing differences between two blocks.
std::vector<std::pair<std::string, std::string>> SettingsFieldTexts(const SettingsBlock& block);

}  // namespace krv
