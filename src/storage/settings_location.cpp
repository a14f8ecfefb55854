#include "storage/settings_location.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "storage/files.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace krv {

namespace {

#ifndef _WIN32
std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}
#endif

}  // namespace

std::string SettingsFilePath(const SettingsPlaceFacts& facts) {
  const std::string beside = JoinPath(facts.programDir, kSettingsFileName);
  if (facts.programDirWritable || (facts.besideFileExists && facts.besideFileWritable)) return beside;

  std::string configHome;
  if (facts.xdgConfigHome && facts.xdgConfigHome->starts_with('/')) {
    configHome = *facts.xdgConfigHome;
  } else if (facts.home && !facts.home->empty()) {
    configHome = JoinPath(*facts.home, ".config");
  } else {
    return beside;
  }
  return JoinPath(JoinPath(configHome, kSettingsFolderName), kSettingsFileName);
}

SettingsPlaceFacts GatherSettingsPlaceFacts(const std::string& programDir) {
  SettingsPlaceFacts facts;
  facts.programDir = programDir;
#ifdef _WIN32
  // The design's place on Windows, whatever the folder allows.
  facts.programDirWritable = true;
#else
  const std::string beside = JoinPath(programDir, kSettingsFileName);
  // access() judges for the real user: root may write /usr/bin, a user may not.
  facts.programDirWritable = access(programDir.c_str(), W_OK) == 0;
  facts.besideFileExists = access(beside.c_str(), F_OK) == 0;
  facts.besideFileWritable = facts.besideFileExists && access(beside.c_str(), W_OK) == 0;
  facts.xdgConfigHome = Environment("XDG_CONFIG_HOME");
  facts.home = Environment("HOME");
#endif
  return facts;
}

std::string PlaceSettingsFile(const SettingsPlaceFacts& facts) {
  const std::string path = SettingsFilePath(facts);
  const std::string folder = FolderOf(path);
  if (folder != facts.programDir) {
    // A folder that cannot be made shows up where the file is written, as "Unable to write to".
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  return path;
}

std::string PlaceSettingsFile(const std::string& programDir) {
  return PlaceSettingsFile(GatherSettingsPlaceFacts(programDir));
}

}  // namespace krv
