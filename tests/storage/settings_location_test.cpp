/*
 * Tests where the settings file K-config.ini goes. SettingsFilePath decides from a
 * SettingsPlaceFacts record alone, so the table tests fill that record by hand.
 * GatherSettingsPlaceFacts fills it from the disk and the environment as the running user sees
 * them. PlaceSettingsFile combines the two and makes the configuration folder when the file goes
 * there. The disk tests work in a folder of their own under the system temporary folder. A check
 * that needs a folder the user cannot write runs, when the test runs as root, in a forked child
 * that has taken uid and gid 65534. Environment variables are set around the calls because the
 * gathering reads them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <functional>
#include <string>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "storage/files.h"
#include "storage/settings_location.h"

namespace krv {
namespace {

// The order the cases fix: a writable program folder keeps the file beside the program; in a
// read-only one, a writable copy there wins. Otherwise XDG_CONFIG_HOME is used when it is absolute
// and not empty, else HOME/.config, and with neither, beside the program.
TEST(SettingsFilePath, BesideTheProgramOrInTheUsersConfigurationFolder) {
  const std::string beside = "/home/ula/krv/K-config.ini";
  const std::string xdg = "/home/ula/cfg/KRV-config/K-config.ini";
  const std::string dotConfig = "/home/ula/.config/KRV-config/K-config.ini";
  struct Case {
    const char* name;
    bool dirWritable;
    bool fileExists;
    bool fileWritable;
    std::optional<std::string> xdgConfigHome;
    std::optional<std::string> home;
    std::string path;
  } const cases[] = {
      {"writable folder, no copy: beside (portable)", true, false, false, "/home/ula/cfg", "/home/ula", beside},
      {"writable folder, a copy: beside", true, true, true, "/home/ula/cfg", "/home/ula", beside},
      {"writable folder, read-only copy: still beside", true, true, false, std::nullopt, "/home/ula", beside},
      {"read-only folder, writable copy: the copy wins", false, true, true, "/home/ula/cfg", "/home/ula", beside},
      {"read-only folder, no copy, XDG set", false, false, false, "/home/ula/cfg", "/home/ula", xdg},
      {"read-only folder, no copy, XDG unset", false, false, false, std::nullopt, "/home/ula", dotConfig},
      {"read-only folder, read-only copy, XDG set", false, true, false, "/home/ula/cfg", "/home/ula", xdg},
      {"read-only folder, read-only copy, XDG unset", false, true, false, std::nullopt, "/home/ula", dotConfig},
      {"XDG set but empty counts as unset", false, false, false, "", "/home/ula", dotConfig},
      {"a relative XDG is ignored", false, false, false, "cfg", "/home/ula", dotConfig},
      {"XDG set, HOME unset", false, false, false, "/home/ula/cfg", std::nullopt, xdg},
      {"neither variable: beside, where the write will say it failed", false, false, false, std::nullopt,
       std::nullopt, beside},
      {"empty HOME counts as unset", false, false, false, std::nullopt, "", beside},
  };
  // SCOPED_TRACE puts the case's name on any failure reported inside this pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsPlaceFacts facts;
    // This folder is not an installed one, so only the table's facts decide.
    facts.programDir = "/home/ula/krv";
    facts.programDirWritable = c.dirWritable;
    facts.besideFileExists = c.fileExists;
    facts.besideFileWritable = c.fileWritable;
    facts.xdgConfigHome = c.xdgConfigHome;
    facts.home = c.home;
    EXPECT_EQ(SettingsFilePath(facts), c.path);
  }
}

// An installed program keeps nothing beside itself, even for root, who may write its folder and any copy
// there: its file, and the service log beside that, stay in the user's folder through a purge.
TEST(SettingsFilePath, InstalledProgramUsesTheConfigurationFolderWhoeverRunsIt) {
  // Installed folders are matched by whole path components: /usr/bin and /opt/krv-config/bin
  // count, while /usrdata/krv and /optics/bin do not, though their text starts the same way.
  struct Case {
    const char* programDir;
    bool installed;
  } const cases[] = {
      {"/usr/bin", true},         {"/usr/local/bin", true}, {"/usr", true},
      {"/bin", true},             {"/sbin", true},          {"/opt/krv-config/bin", true},
      {"/snap/krv-config/x1", true},
      {"/home/ula/krv/build/bin", false}, {"/usrdata/krv", false}, {"/optics/bin", false},
      {"/tmp/krv", false},        {"/media/stick/KRV", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.programDir);
    EXPECT_EQ(IsInstalledProgramFolder(c.programDir), c.installed);
    // All beside facts are true, which alone would keep the file beside the program; only the
    // installed check sends it away.
    SettingsPlaceFacts root;  // may write the folder and a copy left in it
    root.programDir = c.programDir;
    root.programDirWritable = true;
    root.besideFileExists = true;
    root.besideFileWritable = true;
    // No XDG_CONFIG_HOME is set, so an installed folder gives HOME/.config/KRV-config.
    root.home = "/root";
    EXPECT_EQ(SettingsFilePath(root), c.installed ? "/root/.config/KRV-config/K-config.ini"
                                                  : JoinPath(c.programDir, "K-config.ini"));
  }
}

// The facts come from the file system as the running user sees it.
class SettingsPlaceOnDisk : public ::testing::Test {
 protected:
  // The folder name carries the run's random seed and the test's name, so tests of one run never
  // share a folder; remove_all first clears anything left there by an earlier run.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("krv-settings-place-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "bin");
  }
  void TearDown() override {
    // Write permission on bin is given back first, because without it the files inside could not
    // be removed.
    std::filesystem::permissions(root_ / "bin", std::filesystem::perms::owner_all);
    std::filesystem::remove_all(root_);
  }
  std::string Bin() const { return (root_ / "bin").generic_string(); }
  void ReadOnlyFolder() {
    using std::filesystem::perms;
    // Only the write bits are removed for owner, group and others; read and search remain, so the
    // folder can still be listed and passed through.
    std::filesystem::permissions(root_ / "bin", perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
  // Runs check as this user, or as root in a child that has become "nobody"; its answer.
  static bool AsAnotherUser(const std::function<bool()>& check) {
    // A user other than root is already bound by the folder's permissions, so the check runs in
    // this process.
    if (::geteuid() != 0) return check();
    const pid_t child = ::fork();
    if (child == 0) {
      // The group is changed before the user, because once uid is no longer 0 the process may not
      // change its group. _exit ends the child without running the parent's exit handlers.
      const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && check();
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // True only when the fork succeeded and the child exited normally with status 0.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::filesystem::path root_;
};

TEST_F(SettingsPlaceOnDisk, FactsOfAWritableFolderAndItsCopy) {
  // A freshly made bin is writable and holds no copy yet.
  SettingsPlaceFacts facts = GatherSettingsPlaceFacts(Bin());
  EXPECT_TRUE(facts.programDirWritable);
  EXPECT_FALSE(facts.besideFileExists);
  std::ofstream(root_ / "bin" / "K-config.ini") << "[ComPort]\n";
  facts = GatherSettingsPlaceFacts(Bin());
  EXPECT_TRUE(facts.besideFileExists);
  EXPECT_TRUE(facts.besideFileWritable);
  // Given a path, PlaceSettingsFile gathers the facts itself.
  EXPECT_EQ(PlaceSettingsFile(Bin()), Bin() + "/K-config.ini");
}

// A folder this user may not write, as /usr/bin is to anyone but root. Root writes any folder, so as
// root the check runs in a child process that has become the user "nobody".
TEST_F(SettingsPlaceOnDisk, ReadOnlyFolderSendsTheFileToTheConfigurationFolder) {
  // This folder does not exist yet; the code under test has to make it.
  const std::string config = (root_ / "cfg").generic_string();
  // root_ is opened to everyone so that the child, as another user, can pass through it and make
  // cfg.
  std::filesystem::permissions(root_, std::filesystem::perms::all);
  ReadOnlyFolder();
  EXPECT_TRUE(AsAnotherUser([&] {
    // When not run as root, the lambda runs in this process, so the variable is unset again after
    // the call.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const SettingsPlaceFacts facts = GatherSettingsPlaceFacts(Bin());
    // The place is right only if the configuration folder was also made.
    return !facts.programDirWritable && !facts.besideFileExists &&
           PlaceSettingsFile(facts) == config + "/KRV-config/K-config.ini" &&
           std::filesystem::is_directory(config + "/KRV-config");
  }));
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsPlaceOnDisk, WritableCopyInAReadOnlyFolderWinsAndIsWritten) {
  const std::string beside = Bin() + "/K-config.ini";
  std::ofstream(beside) << "[ComPort]\nName=COM1\n";
  // The copy is made writable by all, so the other user may rewrite it even though it may not
  // write the folder.
  std::filesystem::permissions(beside, std::filesystem::perms::all);
  ReadOnlyFolder();
  EXPECT_TRUE(AsAnotherUser([&] {
    // Any answer from the configuration folder would differ from beside, so the comparison fails
    // unless the copy was chosen.
    setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    if (PlaceSettingsFile(Bin()) != beside) return false;
    std::string error;
    // The folder accepts no new file, so this succeeds only by rewriting the existing copy.
    return ReplaceFileAtomically(beside, "[ComPort]\nName=/dev/ttyUSB0\n", error);
  }));
  unsetenv("XDG_CONFIG_HOME");
  // Read back in the parent, after the child has ended.
  std::string content, error;
  ASSERT_TRUE(ReadWholeFile(beside, content, error));
  EXPECT_EQ(content, "[ComPort]\nName=/dev/ttyUSB0\n");
}

TEST_F(SettingsPlaceOnDisk, TheConfigurationFolderIsMadeWhenTheFileGoesThere) {
  SettingsPlaceFacts facts;
  facts.programDir = Bin();
  facts.xdgConfigHome = (root_ / "cfg").generic_string();
  facts.programDirWritable = true;
  // A writable program folder keeps the file beside it, and nothing is made under the XDG folder.
  EXPECT_EQ(PlaceSettingsFile(facts), Bin() + "/K-config.ini");
  EXPECT_FALSE(std::filesystem::exists(root_ / "cfg")) << "a portable copy leaves the user's folders alone";

  facts.programDirWritable = false;
  // Once the program folder is read-only, the path moves to the XDG folder, and its KRV-config
  // folder is made then.
  EXPECT_EQ(PlaceSettingsFile(facts), (root_ / "cfg" / "KRV-config" / "K-config.ini").generic_string());
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "cfg" / "KRV-config"));
}

// Run with no HOME (a service, `env -i`), the account's own home folder is used, not the program's folder.
TEST(SettingsPlaceFacts, WithoutHomeTheAccountsHomeFolderIsUsed) {
  // HOME is saved so it can be put back after the call.
  const char* saved = std::getenv("HOME");
  const std::optional<std::string> home = saved ? std::optional<std::string>(saved) : std::nullopt;
  unsetenv("HOME");
  const SettingsPlaceFacts facts = GatherSettingsPlaceFacts("/usr/bin");
  // HOME is restored before the assertions, because a failed ASSERT returns at once and would
  // leave it unset for later tests.
  if (home) setenv("HOME", home->c_str(), 1);
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  // The home folder comes from the account record of the real user id.
  EXPECT_EQ(facts.home, std::optional<std::string>(entry->pw_dir));
}

}  // namespace
}  // namespace krv
