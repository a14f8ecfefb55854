// krvctl as a real process, with its own signal handling, against krv-sim as a process on a
// pseudo-terminal at the line's real pace: a hang-up in the middle of the block's data. The block goes
// out whole, is verified and logged, and krvctl ends with 128 + SIGHUP. Bounded in real time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "protocol/records.h"
#include "sim_core.h"
#include "storage/transmitter_settings_file.h"
#include "support/temp_folder.h"

namespace krv::test {
namespace {

using namespace std::chrono_literals;

pid_t Spawn(const std::vector<std::string>& args, const std::string& out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen(out.c_str(), "w", stdout);
    std::freopen((out + ".err").c_str(), "w", stderr);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// The tool's bytes in the simulator's trace ("ms < HEX ...").
std::vector<std::string> FromTool(const std::string& trace) {
  std::vector<std::string> bytes;
  std::istringstream in(TempFolder::Read(trace));
  std::string ms, dir, hex, rest;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    if (l >> ms >> dir >> hex && dir == "<") bytes.push_back(hex);
  }
  return bytes;
}

TEST(KrvctlProcess, AHangUpInTheMiddleOfTheDataLetsTheWriteFinishVerifyAndLog) {
  TempFolder folder;
  const std::string link = folder.File("ttyKRV"), state = folder.File("state.txt"), trace = folder.File("trace.txt");
  const pid_t sim = Spawn({KRV_SIM_PATH, "--link", link, "--state", state, "--trace", trace}, folder.File("sim.out"));
  for (int i = 0; i < 200 && ::access(link.c_str(), F_OK) != 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(::access(link.c_str(), F_OK), 0) << "the simulator did not start";

  SettingsBlock prepared;
  ResetEditBlock(prepared);
  prepared.SetRangeHigh(5.0f);
  std::string error;
  ASSERT_TRUE(WriteTransmitterSettingsFile(folder.File("set.krv"), prepared, error)) << error;
  // krvctl keeps K-config.ini and the log beside itself: a copy of it in the folder.
  const std::string krvctl = folder.File("krvctl");
  std::filesystem::copy_file(KRVCTL_PATH, krvctl);
  std::filesystem::permissions(krvctl, std::filesystem::perms::owner_all);
  const pid_t tool = Spawn({krvctl, "--port", link, "write", folder.File("set.krv"), "--yes"}, folder.File("out"));

  // The hang-up once 27 of the 64 data bytes are on the line (the "f" frame is 00 21 66).
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  bool sent = false;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!sent) {
      const auto bytes = FromTool(trace);
      for (std::size_t i = 2; i < bytes.size(); ++i) {
        if (bytes[i - 2] == "00" && bytes[i - 1] == "21" && bytes[i] == "66" && bytes.size() - i - 1 >= 27) {
          ::kill(tool, SIGHUP);
          sent = true;
          break;
        }
      }
    }
    if (::waitpid(tool, &status, WNOHANG) == tool) break;
    std::this_thread::sleep_for(5ms);
  }
  if (::waitpid(tool, &status, WNOHANG) == 0) {
    ::kill(tool, SIGKILL);
    ::waitpid(tool, &status, 0);
    ADD_FAILURE() << "krvctl did not end within 30 s";
  }
  ::kill(sim, SIGTERM);
  ::waitpid(sim, nullptr, 0);

  EXPECT_TRUE(sent);
  ASSERT_TRUE(WIFEXITED(status)) << "krvctl was ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP) << TempFolder::Read(folder.File("out.err"));
  EXPECT_NE(TempFolder::Read(folder.File("out")).find("written and verified"), std::string::npos);
  // The transmitter's own bytes 40 to 49 are kept.
  const SettingsBlock factory = sim::Options::DefaultBlock();
  std::copy(factory.bytes.begin() + offs::Preserved1, factory.bytes.begin() + offs::PreservedEnd,
            prepared.bytes.begin() + offs::Preserved1);
  std::string stateText = TempFolder::Read(state);
  while (!stateText.empty() && (stateText.back() == '\n' || stateText.back() == '\r')) stateText.pop_back();
  EXPECT_EQ(stateText, BlockHex(prepared));
  const std::string log = TempFolder::Read(folder.File("KRV-service-log.csv"));
  EXPECT_NE(log.find("," + BlockHex(prepared) + ",verified,"), std::string::npos) << log;
}

// What krvctl prints that does not reach standard output whole is a failure with its own exit code.
TEST(KrvctlProcess, AStandardOutputThatCannotBeWrittenIsAFailure) {
  TempFolder folder;
  const std::string log = folder.File("log.csv");
  TempFolder::Write(log, "time,serial number,device type,model,before,written,result\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{KRVCTL_PATH, "--help"}, std::vector<std::string>{KRVCTL_PATH, "log", "verify", log}}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::freopen("/dev/full", "w", stdout);
      std::freopen(folder.File("err").c_str(), "w", stderr);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << args[1];
    EXPECT_EQ(WEXITSTATUS(status), 10) << args[1];
  }
}

}  // namespace
}  // namespace krv::test
