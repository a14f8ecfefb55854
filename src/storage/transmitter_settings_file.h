#pragma once
// A transmitter's settings as a small text file that a technician can read, keep and hand on: the
// fields under their file keys (presentation/fields.h), with units, and the whole 64-byte block as hex
// so that nothing the fields cannot say is lost. The format is described in docs/file-formats.md.
#include <optional>
#include <string>
#include <string_view>

#include "presentation/fields.h"
#include "presentation/settings_compare.h"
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
// left out: the fields alone start from the editor's start-up settings. `statesBlock`, where given, says
// whether the file had its block line (without it, bytes 40..49 and the spare bytes are no file's word).
std::optional<SettingsBlock> ParseTransmitterSettings(std::string_view text, const std::string& name,
                                                      std::string& error, bool* statesBlock = nullptr);

// Reads and parses a file; nothing is returned unless the whole file is good.
std::optional<SettingsBlock> ReadTransmitterSettingsFile(const std::string& path, std::string& error,
                                                         bool* statesBlock = nullptr);
// How the settings file at `path` differs from `device` ("Compare with file...", krvctl compare); a file
// without its block line says nothing of bytes 40..49, so no word on them. nullopt with `error` as above.
std::optional<SettingsDifferences> CompareWithSettingsFile(const SettingsBlock& device, const std::string& path,
                                                           bool english, char decimalSeparator, std::string& error);
// Writes atomically; false with `error` ("cannot write PATH: reason") and the old file left whole.
bool WriteTransmitterSettingsFile(const std::string& path, const SettingsBlock& block, std::string& error);

}  // namespace krv
