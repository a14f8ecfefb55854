#pragma once
// Where "K-config.ini" lives. Beside the program, as a portable copy expects; but an installed program
// keeps no files beside itself, whoever runs it (root may write /usr/bin, and a purge of the package
// must not take the user's service log with it), so its file goes to the user's configuration folder.
// The rule itself is a pure function of what was found on the machine.
#include <optional>
#include <string>

namespace krv {

inline constexpr const char* kSettingsFileName = "K-config.ini";
// The folder under the user's configuration folder.
inline constexpr const char* kSettingsFolderName = "KRV-config";

// What the rule is decided on.
struct SettingsPlaceFacts {
  std::string programDir;
  bool programDirWritable = false;
  bool besideFileExists = false;    // a K-config.ini in programDir
  bool besideFileWritable = false;  // ... which this user may write
  std::optional<std::string> xdgConfigHome;
  std::optional<std::string> home;  // $HOME, or the user's home folder in the password database
};

// Whether programDir is a folder of installed software (/usr and below, /bin, /sbin, /opt, /snap), where a
// program is installed for every user rather than copied for one.
bool IsInstalledProgramFolder(const std::string& programDir);

// The settings file's full path:
// - programDir/K-config.ini for a program outside the installed software's folders, when that folder is
//   writable, or when a copy there is writable;
// - else $XDG_CONFIG_HOME/KRV-config/K-config.ini (an absolute XDG_CONFIG_HOME only, as the XDG base
//   directory rules ask), else HOME/.config/KRV-config/K-config.ini;
// - with neither usable, beside the program all the same, where the write fails and says where (every
//   account in the password database has a home folder, so this is a program run with no account).
std::string SettingsFilePath(const SettingsPlaceFacts& facts);

// The facts for this process: the folder and the file judged for the running user, the two folders from
// the environment (the home folder from the password database when HOME is unset). On Windows the file
// always stays beside the executable.
SettingsPlaceFacts GatherSettingsPlaceFacts(const std::string& programDir);

// Where the settings file lives for the running program in programDir. When that is the user's
// configuration folder, the folder is made if missing, so the file and the service log beside it can
// be written on a fresh account.
std::string PlaceSettingsFile(const std::string& programDir);
// The same for facts already gathered.
std::string PlaceSettingsFile(const SettingsPlaceFacts& facts);

}  // namespace krv
