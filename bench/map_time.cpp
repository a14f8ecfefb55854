// krv-bench-map: start-up as the X server sees it. The time from the exec of a program to the first
// MapNotify of a top-level window on $DISPLAY, taken from outside the program, for Conf_KRV and for a bare
// Qt window (an empty QWidget, krv-bench-empty) in turn, so that whatever else the machine does weighs on
// both. Prints the medians, their ratio and the peak memory at the map; asserts nothing. The processor
// time each program spent until it was stopped at its map is printed too: on a busy machine the wall
// clock mostly measures the others.
//   krv-bench-map [--runs N] [PROGRAM YARDSTICK]
// Without programs it takes Conf_KRV and krv-bench-empty from its own folder. Needs an X server without a
// window manager (Xvfb), where a top-level window is mapped the moment the program shows it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRatioAim = 1.2;
constexpr std::chrono::seconds kGiveUp{30};

struct Run {
  double ms = -1;     // exec to the first map of a top-level window
  double cpuMs = -1;  // processor time, user and system, up to then
  long peakKb = 0;    // peak resident set up to then
};

struct Runs {
  std::vector<double> ms;
  std::vector<double> cpuMs;
  long peakKb = 0;
  std::string failure;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Events of runs before this one (the last program's windows going away) are not this run's.
void Drain(xcb_connection_t* x) {
  free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));  // a round trip: all sent are in
  while (xcb_generic_event_t* event = xcb_poll_for_event(x)) free(event);
}

Run TimeToMap(xcb_connection_t* x, const std::string& program) {
  Drain(x);
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      ::dup2(quiet, STDOUT_FILENO);
      ::dup2(quiet, STDERR_FILENO);
    }
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Run run;
  const Clock::time_point until = start + kGiveUp;
  while (run.ms < 0 && Clock::now() < until) {
    xcb_generic_event_t* event = xcb_poll_for_event(x);
    if (event == nullptr) {
      if (xcb_connection_has_error(x)) break;
      pollfd p{xcb_get_file_descriptor(x), POLLIN, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    free(event);
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  run.peakKb = usage.ru_maxrss;
  return run;
}

std::string Figure(const Runs& r, const std::vector<double>& ms) {
  if (!r.failure.empty()) return r.failure;
  const auto [lo, hi] = std::minmax_element(ms.begin(), ms.end());
  char text[96];
  std::snprintf(text, sizeof text, "%.1f ms (median of %zu, %.1f to %.1f ms)", Median(ms), ms.size(), *lo, *hi);
  return text;
}

std::string OwnFolder() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string self(path, static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/'));
}

}  // namespace

int main(int argc, char* argv[]) {
  int runs = 9;
  std::vector<std::string> programs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      programs.push_back(arg);
    }
  }
  if (programs.empty()) programs = {OwnFolder() + "/Conf_KRV", OwnFolder() + "/krv-bench-empty"};
  if (programs.size() != 2) {
    std::fprintf(stderr, "usage: krv-bench-map [--runs N] [PROGRAM YARDSTICK]\n");
    return 2;
  }

  int screenNumber = 0;
  xcb_connection_t* x = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(x)) {
    std::fprintf(stderr, "krv-bench-map: no X server (DISPLAY)\n");
    return 1;
  }
  // Every window mapped as a child of the root, that is every top-level window, is reported to us.
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, screens.data->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(x);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);

  Runs ours, yardstick;
  for (int i = 0; i < runs; ++i) {
    for (auto [program, into] : {std::pair{&programs[1], &yardstick}, std::pair{&programs[0], &ours}}) {
      const Run run = TimeToMap(x, *program);
      if (!into->failure.empty()) continue;
      if (run.ms < 0) {
        into->failure = "no window mapped";
        continue;
      }
      into->ms.push_back(run.ms);
      into->cpuMs.push_back(run.cpuMs);
      into->peakKb = std::max(into->peakKb, run.peakKb);
    }
  }
  xcb_disconnect(x);

  std::printf("| measure | figure | aim | within |\n|---|---|---|---|\n");
  std::printf("| exec to the first mapped window: Conf_KRV (xcb) | %s | - | - |\n", Figure(ours, ours.ms).c_str());
  std::printf("| - a bare Qt window (an empty QWidget) (xcb) | %s | - | - |\n",
              Figure(yardstick, yardstick.ms).c_str());
  if (ours.failure.empty() && yardstick.failure.empty()) {
    const double ratio = Median(ours.ms) / Median(yardstick.ms);
    std::printf("| - Conf_KRV against the bare window | %.2f times | at most %.1f times | %s |\n", ratio, kRatioAim,
                ratio <= kRatioAim ? "yes" : "no");
    std::printf("| processor time to the map: Conf_KRV | %s | - | - |\n", Figure(ours, ours.cpuMs).c_str());
    std::printf("| - the bare window | %s | - | - |\n", Figure(yardstick, yardstick.cpuMs).c_str());
    std::printf("| - Conf_KRV against the bare window | %.2f times | - | - |\n",
                Median(ours.cpuMs) / Median(yardstick.cpuMs));
    std::printf("| peak memory of Conf_KRV at its map | %.1f MiB | - | - |\n", ours.peakKb / 1024.0);
    std::printf("| peak memory of the bare window at its map | %.1f MiB | - | - |\n", yardstick.peakKb / 1024.0);
  }
  return 0;
}
