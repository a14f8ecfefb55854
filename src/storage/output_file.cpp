/*
 * Writes a file the user names, after following a link and checking what sits at the target: it
 * refuses the program's own files by name, writes through pipes and devices, and refuses other
 * non-regular kinds and files whose first bytes belong to another kind.
 */
#include "storage/output_file.h"

#include <algorithm>
#include <cctype>

#include "storage/files.h"
#include "storage/service_log.h"
#include "storage/settings_location.h"

namespace krv {

namespace {

std::string LowerName(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  // Only the last path part, cut at either separator, is lowered, so the check matches that name
  // in any folder.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

bool Named(const std::string& path, const char* name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return LowerName(path) == lower;
}

}  // namespace

bool WriteOutputFile(const std::string& path, std::string_view content, const OutputKind& kind, std::string& error) {
  std::string target;
  if (!LinkTarget(path, target, error)) return false;
  if (target.empty()) target = path;
  // The check runs on the link's target, so a link with another name still cannot reach these
  // files.
  if (Named(target, kSettingsFileName) || Named(target, kServiceLogName)) {
    error = std::string(Named(target, kServiceLogName) ? "it is the service log" : "it is the program's settings file") +
            ", which is never replaced by " + kind.what;
    return false;
  }
  if (IsPipeOrDevice(target)) return WriteThrough(target, content, error);
  if (const std::string other = NotARegularFile(target); !other.empty()) {
    error = "it is " + other;
    return false;
  }
  if (FileExists(target)) {
    ReadOnlyFile file;
    std::string head;
    if (!file.Open(target, error) || !file.ReadAt(0, 512, head, error)) return false;
    // An empty file is taken as free to replace.
    if (!head.empty() && !kind.ours(head)) {
      error = std::string("it holds something other than ") + kind.what +
              ", and is left as it is (name another file, or remove it first)";
      return false;
    }
  }
  // The target, not the link, is replaced, so the link stays.
  return ReplaceFileAtomically(target, content, error);
}

}  // namespace krv
