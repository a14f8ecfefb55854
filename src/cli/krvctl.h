#pragma once
// krvctl, the command line over the same core as the window: its commands as one library function, so
// tests run it in-process on a virtual clock against the simulator, and main() only supplies the world.
#include <ctime>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "storage/settings_file.h"
#include "serial/clock.h"
#include "serial/port_list.h"
#include "serial/serial_link.h"

namespace krv {

namespace exit_code {
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;        // declined, a file or the log not written, a batch or station with failures
inline constexpr int kUsage = 2;
inline constexpr int kNoAdapter = 3;     // the SB-7740R did not answer its handshake
inline constexpr int kNoReply = 4;       // the transmitter did not answer
inline constexpr int kVerifyFailed = 5;  // the block read back differs from the one written
inline constexpr int kBadFile = 6;       // a settings file that cannot be read or used
inline constexpr int kDiffers = 7;       // compare: the transmitter's settings differ from the file's
inline constexpr int kNotLogged = 8;     // report: the service log holds no write of that transmitter
inline constexpr int kOutputFailed = 10; // standard output could not be written
inline constexpr int kUnreachable = 9;   // record: the central record's server cannot be reached
inline constexpr int kSignal = 128;      // 128+N: stopped by signal N
inline constexpr int kInterrupted = 130; // Ctrl+C
}  // namespace exit_code

// What each exit code means, as --help lists them; the man page and the README are held to this list.
struct ExitCodeRow {
  int code;             // exit_code::kSignal stands for 128+N
  const char* meaning;  // lines of the help, broken with \n
};
inline constexpr ExitCodeRow kExitCodes[] = {
    {exit_code::kOk, "done"},
    {exit_code::kFailed, "declined, a file or the service log not written, a batch or a station with\n"
                         "failures (refused units are none), or a service log that is not whole or\n"
                         "cannot be read"},
    {exit_code::kUsage, "usage"},
    {exit_code::kNoAdapter, "the SB-7740R did not answer"},
    {exit_code::kNoReply, "the transmitter did not answer"},
    {exit_code::kVerifyFailed, "the settings read back differ from those written"},
    {exit_code::kBadFile, "a settings file that cannot be read or used"},
    {exit_code::kDiffers, "compare: the transmitter differs from the file"},
    {exit_code::kNotLogged, "report: the service log holds no write of that transmitter"},
    {exit_code::kUnreachable, "record: the central record's server cannot be reached (the lines wait)"},
    {exit_code::kOutputFailed, "standard output could not be written (a full disk, a closed pipe):\n"
                               "what was printed is not whole (a station stops taking units)"},
    {exit_code::kSignal, "stopped by signal N (130 Ctrl+C, 129 hang-up); a stop before the write\n"
                         "command cancels the write, a write that has begun is finished, verified\n"
                         "and logged first"},
};
// "0", "1", ... and "128+N".
std::string ExitCodeName(int code);

// The commands as the help names them ("log verify": a command of the family "log"), and every option.
std::vector<std::string> KrvctlCommands();
std::vector<std::string> KrvctlOptions();

struct CliWorld {
  std::istream& in;
  std::ostream& out;  // results
  std::ostream& err;  // errors, questions and the progress bar
  bool errIsTerminal = false;
  Clock& clock;
  SerialLink::BackendFactory backendFactory;
  PortLister listPorts;
  SettingsFile& settings;  // "K-config.ini": the remembered port; the service log lies beside it
  std::function<bool()> interrupted = [] { return false; };
  std::function<std::time_t()> now = [] { return std::time(nullptr); };
  // Results go to a terminal that takes cursor movements: the station draws its table in place there.
  bool outIsTerminal = false;
  // The station's clock for each slot (its own thread's pauses); none: the system's.
  std::function<std::unique_ptr<Clock>(const std::string& slot)> slotClock = {};
};

// args: the arguments after the program's name. Returns the exit code.
int RunKrvctl(const std::vector<std::string>& args, CliWorld& world);

}  // namespace krv
