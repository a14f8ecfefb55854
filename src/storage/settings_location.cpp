#include "storage/settings_location.h"

#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace krv {

namespace fs = std::filesystem;

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).generic_string();
}

#ifndef _WIN32
std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}
#endif

}  // namespace

std::string SettingsFilePath(const SettingsPlaceFacts& facts) {
  const std::string beside = Join(facts.programDir, kSettingsFileName);
  if (facts.programDirWritable || (facts.besideFileExists && facts.besideFileWritable)) return beside;

  std::string configHome;
  if (facts.xdgConfigHome && fs::path(*facts.xdgConfigHome).is_absolute()) {
    configHome = *facts.xdgConfigHome;
  } else if (facts.home && !facts.home->empty()) {
    configHome = Join(*facts.home, ".config");
  } else {
    return beside;
  }
  return Join(Join(configHome, kSettingsFolderName), kSettingsFileName);
}

SettingsPlaceFacts GatherSettingsPlaceFacts(const std::string& programDir) {
  SettingsPlaceFacts facts;
  facts.programDir = programDir;
#ifdef _WIN32
  // The design's place on Windows, whatever the folder allows.
  facts.programDirWritable = true;
#else
  const std::string beside = Join(programDir, kSettingsFileName);
  // access() judges for the real user: root may write /usr/bin, a user may not.
  facts.programDirWritable = access(programDir.c_str(), W_OK) == 0;
  facts.besideFileExists = access(beside.c_str(), F_OK) == 0;
  facts.besideFileWritable = facts.besideFileExists && access(beside.c_str(), W_OK) == 0;
  facts.xdgConfigHome = Environment("XDG_CONFIG_HOME");
  facts.home = Environment("HOME");
#endif
  return facts;
}

std::string SettingsFilePathFor(const std::string& programDir) {
  return SettingsFilePath(GatherSettingsPlaceFacts(programDir));
}

}  // namespace krv
