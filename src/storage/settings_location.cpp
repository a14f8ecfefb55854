#include "storage/settings_location.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "storage/files.h"

#ifndef _WIN32
#include <pwd.h>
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

std::optional<std::string> HomeFolder() {
  if (auto home = Environment("HOME")) return home;
  // A service or a bare `env -i` may run without HOME; the account still has its folder.
  const passwd* entry = ::getpwuid(::getuid());
  if (entry == nullptr || entry->pw_dir == nullptr) return std::nullopt;
  return std::string(entry->pw_dir);
}
#endif

}  // namespace

bool IsInstalledProgramFolder(const std::string& programDir) {
  for (const std::string_view top : {"/usr", "/bin", "/sbin", "/opt", "/snap"}) {
    if (programDir.starts_with(top) &&
        (programDir.size() == top.size() || programDir[top.size()] == '/')) {
      return true;
    }
  }
  return false;
}

std::string SettingsFilePath(const SettingsPlaceFacts& facts) {
  const std::string beside = JoinPath(facts.programDir, kSettingsFileName);
  const bool besideAllowed = !IsInstalledProgramFolder(facts.programDir) &&
                             (facts.programDirWritable || (facts.besideFileExists && facts.besideFileWritable));
  if (besideAllowed) return beside;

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
  facts.home = HomeFolder();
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
