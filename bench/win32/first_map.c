/* Built for Linux by bench/wine-startup: runs a command and prints the milliseconds from just before its
 * exec to the first top-level window mapped on the X server, and the CPU time its threads had run by then
 * (which other load on the machine stretches far less than the first), then asks that window to close (as a window
 * manager would) and waits for the command to end; it kills the command if it has not ended in 10 s.
 * The command's output goes to /dev/null.
 * Usage: first_map COMMAND [ARG...]   (on DISPLAY, with no window manager) */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* The CPU time all threads of `pid` have run, in milliseconds: the first figure of each one's schedstat. */
static double cpu_ms(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
  DIR* tasks = opendir(path);
  if (tasks == NULL) return -1;
  double total = 0;
  struct dirent* task;
  while ((task = readdir(tasks)) != NULL) {
    if (task->d_name[0] == '.') continue;
    char stat_path[400];
    snprintf(stat_path, sizeof stat_path, "%s/%s/schedstat", path, task->d_name);
    FILE* file = fopen(stat_path, "r");
    unsigned long long ns = 0;
    if (file != NULL) {
      if (fscanf(file, "%llu", &ns) == 1) total += ns / 1e6;
      fclose(file);
    }
  }
  closedir(tasks);
  return total;
}

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: first_map COMMAND [ARG...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "first_map: no X display\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  /* Watching before the command starts, so no map is missed. */
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = now_ms();
  pid_t child = fork();
  if (child == 0) {
    /* Its output, and that of any process it leaves running, goes nowhere: not into the caller's pipe. */
    int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  Window mapped = None;
  double at = 0, cpu = 0;
  while (mapped == None) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
      at = now_ms();
      cpu = cpu_ms(child);
      mapped = event.xmap.window;
    }
  }
  printf("%.1f %.1f\n", at - start, cpu);
  fflush(stdout);

  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  XEvent close = {0};
  close.xclient.type = ClientMessage;
  close.xclient.window = mapped;
  close.xclient.message_type = protocols;
  close.xclient.format = 32;
  close.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, mapped, False, NoEventMask, &close);
  XFlush(display);

  int status = 0;
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(child, &status, WNOHANG) == child) return 0;
    nanosleep(&(struct timespec){0, 10000000}, NULL);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return 0;
}
