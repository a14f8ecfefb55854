// krvctl: the world of a real run (the system clock and serial ports, K-config.ini where the window keeps
// it, Ctrl+C) handed to the commands.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#include "platform/win_wide_text.h"
#else
#include <unistd.h>
#endif

#include "cli/krvctl.h"
#include "serial/port_list.h"
#include "serial/serial_backend.h"
#include "storage/files.h"
#include "storage/ini_settings_file.h"
#include "storage/settings_location.h"

namespace {

volatile std::sig_atomic_t interruptedFlag = 0;

// Ctrl+C only raises the flag: the commands stop between steps, never inside the 64-byte block.
extern "C" void OnInterrupt(int) { interruptedFlag = 1; }

bool ErrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return ::isatty(STDERR_FILENO) != 0;
#endif
}

void CatchInterrupt() {
#ifdef _WIN32
  std::signal(SIGINT, OnInterrupt);
#else
  // No SA_RESTART: a question waiting for Enter gives up at once.
  struct sigaction action{};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
#endif
}

// The arguments as UTF-8, the encoding of every path and text inside the program.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  std::vector<std::string> args;
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  for (int i = 1; wide && i < n; ++i) args.push_back(krv::Narrow(wide[i]));
  if (wide) LocalFree(wide);
  SetConsoleOutputCP(CP_UTF8);
  return args;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  CatchInterrupt();
  krv::SystemClock clock;
  krv::IniSettingsFile settings(krv::PlaceSettingsFile(krv::ExecutableFolder()));
  krv::CliWorld world{std::cin, std::cout, std::cerr, ErrIsTerminal(), clock,
                      [] { return krv::MakeSystemSerialBackend(); },
                      [](std::vector<std::string>& list) { return krv::ListSerialPorts(list); }, settings};
  world.interrupted = [] { return interruptedFlag != 0; };
  return krv::RunKrvctl(Arguments(argc, argv), world);
}
