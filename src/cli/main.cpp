// krvctl: the world of a real run (the system clock and serial ports, K-config.ini where the window keeps
// it, Ctrl+C and the other requests to stop) handed to the commands.
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
#include "cli/stop_signals.h"
#include "serial/port_list.h"
#include "serial/serial_backend.h"
#include "storage/files.h"
#include "storage/ini_settings_file.h"
#include "storage/settings_location.h"

namespace {

bool ErrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return ::isatty(STDERR_FILENO) != 0;
#endif
}

// Standard output is a terminal that takes cursor movements (on Windows, once asked to).
bool OutIsTerminal() {
#ifdef _WIN32
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (_isatty(_fileno(stdout)) == 0 || !GetConsoleMode(out, &mode)) return false;
  return SetConsoleMode(out, mode | 0x0004) != 0;  // ENABLE_VIRTUAL_TERMINAL_PROCESSING, Windows 10 on
#else
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) != 0 && term != nullptr && std::string(term) != "dumb";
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
  krv::StopSignals stopSignals;
#ifndef _WIN32
  // A file-size limit makes a write fail with its reason instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  krv::SystemClock clock;
  krv::IniSettingsFile settings(krv::PlaceSettingsFile(krv::ExecutableFolder()));
  krv::CliWorld world{std::cin, std::cout, std::cerr, ErrIsTerminal(), clock,
                      [] { return krv::MakeSystemSerialBackend(); },
                      [](std::vector<std::string>& list) { return krv::ListSerialPorts(list); }, settings};
  world.interrupted = [] { return krv::StopSignals::Caught() != 0; };
  world.outIsTerminal = OutIsTerminal();
  const int code = krv::RunKrvctl(Arguments(argc, argv), world);
  krv::StopSignals::CommandEnded();
  return code == krv::exit_code::kInterrupted ? krv::StopSignals::ExitCode() : code;
}
