/*
 * Writes a settings block as a text file of "name: value" lines and reads such a file back into a
 * block. FormatTransmitterSettings writes the heading, the format number, each file field that has
 * an exact text, the whole block in hex and a closing End line. ParseTransmitterSettings first
 * checks the layout line by line. It then starts from the file's block, or from the editor's
 * start-up block, and applies each named field, rejecting any field that disagrees with a stated
 * block. The read and compare functions wrap it for a path, and WriteTransmitterSettingsFile
 * writes through WriteOutputFile with a check that recognises an existing settings file by its
 * heading.
 */
#include "storage/transmitter_settings_file.h"

#include <algorithm>
#include <climits>
#include <map>

#include "presentation/fields.h"
#include "presentation/printable.h"
#include "protocol/whole_number.h"
#include "storage/files.h"
#include "storage/output_file.h"

namespace krv {

namespace {

constexpr const char* kFormatKey = "Format";
constexpr const char* kBlockKey = "Block";
// The line that closes a file: without it a file of format 2 was cut short.
constexpr const char* kEndLine = "End";
// A format 1 file needs no End line; from format 2 on, a missing End line means the file was cut
// short.
constexpr int kFirstFormatWithEnd = 2;

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

// Each value keeps its line number, so later errors point to where the key was given.
struct Entry {
  std::string value;
  int line = 0;
};

}  // namespace

std::string FormatTransmitterSettings(const SettingsBlock& block) {
  std::string out = std::string(kSettingsFileHeading) + "\n";
  out += std::string(kFormatKey) + ": " + std::to_string(kSettingsFileFormat) + "\n";
  for (const Field& f : Fields()) {
    if (!InFile(f)) continue;
    const std::string name = f.fileKey;
    // A field with no exact text is written only as a comment, so on reading back its value comes
    // from the Block line alone.
    if (auto text = ExactFileText(f, block)) {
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
                                                      std::string& error, bool* statesBlock) {
  const auto fail = [&](int line, const std::string& what) {
    error = name + ":" + std::to_string(line) + ": " + what;
    return std::nullopt;
  };
  // A leading UTF-8 byte-order mark is skipped.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  // A last line without its line end is the sign of a file cut short (a full disk, a copy broken off).
  if (!text.empty() && text.back() != '\n') {
    // The unfinished line's number is the count of newlines plus one; for "a\nb" it is 2.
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
    // The heading must be the very first line; blank and comment lines are skipped only after it.
    if (lineNo == 1) {
      if (line != kSettingsFileHeading) {
        return fail(1, std::string("not a KRV-config settings file (its first line must read \"") +
                           kSettingsFileHeading + "\")");
      }
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    // After End, only blank and comment lines may follow.
    if (endLine) return fail(lineNo, "text after \"End\" (line " + std::to_string(endLine) + ")");
    // End counts only after Format. Before it, the line has no colon and fails the "name: value"
    // check.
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
      const auto number = WholeNumber(value, 1, INT_MAX);
      if (!number) return fail(lineNo, Quoted(value) + " is not a format number");
      version = static_cast<int>(*number);
      if (version > kSettingsFileFormat) {
        return fail(lineNo, "format " + value + " is newer than this program reads (" +
                                std::to_string(kSettingsFileFormat) + "); use a newer KRV-config");
      }
      formatSeen = true;
      continue;
    }
    // Only Block and the file keys are accepted, each at most once, so a file cannot hold two
    // values for one key.
    const bool known = key == kBlockKey || std::any_of(Fields().begin(), Fields().end(), [&](const Field& f) {
                         return InFile(f) && f.fileKey == key;
                       });
    if (!known) return fail(lineNo, "unknown name " + Quoted(key));
    if (auto seen = entries.find(key); seen != entries.end()) {
      return fail(lineNo, Quoted(key) + " given again (first on line " + std::to_string(seen->second.line) + ")");
    }
    entries[key] = {value, lineNo};
  }
  // lineNo stays 0 only for a text that was empty, or held nothing but the byte-order mark.
  if (lineNo == 0) return fail(1, "empty, not a KRV-config settings file");
  if (!formatSeen) return fail(lineNo, "no \"Format:\" line");
  if (version >= kFirstFormatWithEnd && !endLine) {
    return fail(lineNo, "no \"End\" line: the file was cut short");
  }

  std::optional<SettingsBlock> fileBlock;
  if (auto it = entries.find(kBlockKey); it != entries.end()) {
    const HexReading hex = ReadHex(it->second.value);
    if (hex.notHex) {
      return fail(it->second.line, "the block holds '" + Printable(std::string(1, *hex.notHex)) + "', which is no hex digit");
    }
    if (hex.oddDigits) return fail(it->second.line, "the block has an odd number of hex digits");
    // The hex must give exactly kBlockSize bytes, checked after the digit and pairing checks.
    if (hex.bytes.size() != kBlockSize) {
      return fail(it->second.line, "the block has " + std::to_string(hex.bytes.size()) + " bytes, not 64");
    }
    fileBlock.emplace();
    std::copy(hex.bytes.begin(), hex.bytes.end(), fileBlock->bytes.begin());
  }

  // Without a block the fields start from what the editor shows at start-up.
  SettingsBlock block;
  if (fileBlock) {
    block = *fileBlock;
  } else {
    ResetEditBlock(block);
  }
  for (const Field& f : Fields()) {
    if (!InFile(f)) continue;
    const std::string key = f.fileKey;
    const auto it = entries.find(key);
    if (it == entries.end()) continue;
    std::string value = it->second.value;
    const std::string expected = UnitText(f, block);
    // A value ending in "]" must end with the text from its last '[' equal to the field's unit
    // text. That unit is then cut off; any other bracketed tail fails.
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
    // Each field is parsed twice. Parsing into block collects every field. Parsing into alone, a
    // copy of the stated block or of block so far, lets the check below see whether this field
    // alone changes the stated block.
    if (!f.parse(value, block, why) || !f.parse(value, alone, why)) return fail(it->second.line, key + ": " + why);
    if (fileBlock && alone != *fileBlock) {
      const auto held = f.fileText(*fileBlock);
      return fail(it->second.line, key + " " + Printable(value.substr(0, 60)) + (value.size() > 60 ? "..." : "") + " disagrees with the block, which holds " +
                                       (held ? *held : std::string("a value no text can say")) +
                                       "; correct or delete one of them");
    }
  }
  // Tells the caller whether the file had a Block line.
  if (statesBlock) *statesBlock = fileBlock.has_value();
  return block;
}

std::optional<SettingsBlock> ReadTransmitterSettingsFile(const std::string& path, std::string& error,
                                                         bool* statesBlock) {
  std::string text, why;
  if (!ReadWholeFile(path, text, why)) {
    error = path + ": " + why;
    return std::nullopt;
  }
  return ParseTransmitterSettings(text, path, error, statesBlock);
}

std::optional<SettingsDifferences> CompareWithSettingsFile(const SettingsBlock& device, const std::string& path,
                                                           bool english, char decimalSeparator, std::string& error) {
  bool statesBlock = false;
  const std::optional<SettingsBlock> file = ReadTransmitterSettingsFile(path, error, &statesBlock);
  if (!file) return std::nullopt;
  SettingsDifferences differences = CompareSettings(device, *file, english, decimalSeparator);
  // preservedDiffer is kept only when the file gave a Block line; without one, the rest of the
  // block came from ResetEditBlock, not from the file.
  differences.preservedDiffer = differences.preservedDiffer && statesBlock;
  return differences;
}

bool WriteTransmitterSettingsFile(const std::string& path, const SettingsBlock& block, std::string& error) {
  static constexpr OutputKind kSettingsFile{"a settings file", [](std::string_view head) {
    // A byte-order mark is allowed, and the heading must make up the whole first line.
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    const std::string_view heading(kSettingsFileHeading);
    return head.starts_with(heading) && (head.size() == heading.size() || head[heading.size()] == '\n' ||
                                         head[heading.size()] == '\r');
  }};
  std::string why;
  if (WriteOutputFile(path, FormatTransmitterSettings(block), kSettingsFile, why)) return true;
  error = "cannot write " + path + ": " + why;
  return false;
}

}  // namespace krv
