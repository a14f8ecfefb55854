/*
 * Reads and sets one key in INI text, and backs IniSettingsFile with those rules. Text is cut into
 * lines and each line is classified by ParseLine; IniValue skips lines that do not parse, while
 * IniWithValue drops the whole text for the section alone. Read and Write go through ReadWholeFile
 * and ReplaceFileAtomically on the stored path.
 */
#include "storage/ini_settings_file.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "storage/files.h"

namespace krv {

namespace {

// Only spaces and tabs are stripped: "  a \t" gives "a", and an all-blank line gives "".
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  // Names of different length never match; the rest is compared byte by byte through std::tolower.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

struct IniLine {
  enum class Kind { Blank, Section, Entry } kind = Kind::Blank;
  std::string name;   // section name, or key
  std::string value;  // entry value
};

// One line of INI text; nullopt when it is none of blank, comment, [section] or key=value.
std::optional<IniLine> ParseLine(const std::string& raw) {
  const std::string line = Trim(raw);
  if (line.empty() || line[0] == ';' || line[0] == '#') return IniLine{};
  // A NUL anywhere, as in a zero-filled file, makes the line unparsable.
  if (line.find('\0') != std::string::npos) return std::nullopt;
  if (line.front() == '[') {
    if (line.back() != ']') return std::nullopt;
    return IniLine{IniLine::Kind::Section, Trim(line.substr(1, line.size() - 2)), ""};
  }
  const auto eq = line.find('=');
  // The line "=x" has no key and does not parse; "a=" gives the key a with an empty value.
  if (eq == std::string::npos || eq == 0) return std::nullopt;
  return IniLine{IniLine::Kind::Entry, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

// The text's lines without their line ends (LF or CRLF).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // A final line end adds no empty line: "a\n" gives one line, "" gives none.
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string IniValue(const std::string& text, const std::string& section, const std::string& key) {
  std::string current;
  for (const std::string& raw : Lines(text)) {
    const auto line = ParseLine(raw);
    if (!line) continue;  // reading takes what it can
    if (line->kind == IniLine::Kind::Section) current = line->name;
    // Entries before any section count as the section named ""; the first matching entry wins.
    if (line->kind == IniLine::Kind::Entry && SameName(current, section) && SameName(line->name, key)) {
      return line->value;
    }
  }
  return "";
}

std::string IniWithValue(const std::string& text, const std::string& section, const std::string& key,
                         const std::string& value) {
  const std::string entry = key + "=" + value;
  std::vector<std::string> lines = Lines(text);
  std::string current;
  std::optional<std::size_t> sectionEnd;  // where a missing key goes: after the section's last entry
  bool placed = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto line = ParseLine(lines[i]);
    if (!line) return "[" + section + "]\n" + entry + "\n";
    if (line->kind == IniLine::Kind::Section) current = line->name;
    if (!SameName(current, section)) continue;
    // Blank and comment lines do not move sectionEnd, so a missing key goes right after the
    // section's last entry, ahead of trailing blanks; with the section repeated, it goes into the
    // last occurrence.
    if (line->kind == IniLine::Kind::Section || line->kind == IniLine::Kind::Entry) sectionEnd = i + 1;
    // Only the first matching key is replaced; later duplicates stay as they were.
    if (!placed && line->kind == IniLine::Kind::Entry && SameName(line->name, key)) {
      lines[i] = entry;
      placed = true;
    }
  }
  if (!placed && sectionEnd) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), entry);
  } else if (!placed) {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  std::string out;
  // Every line ends in LF on output, so CRLF text comes back with LF line ends.
  for (const auto& l : lines) out += l + "\n";
  return out;
}

bool IniSettingsFile::Exists() const { return FileExists(path_); }

std::string IniSettingsFile::Read(const std::string& section, const std::string& key) const {
  std::string text, error;
  // An unreadable file reads as empty, the same as a missing key.
  if (!ReadWholeFile(path_, text, error)) return "";
  return IniValue(text, section, key);
}

bool IniSettingsFile::Write(const std::string& section, const std::string& key, const std::string& value) {
  std::string text, error;
  // An unreadable file, one over ReadWholeFile's size limit included, is rewritten as the section
  // alone.
  if (!ReadWholeFile(path_, text, error)) text.clear();
  return ReplaceFileAtomically(path_, IniWithValue(text, section, key, value), error);
}

}  // namespace krv
