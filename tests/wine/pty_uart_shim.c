/* Test-only LD_PRELOAD library for running the Windows program under wine against the simulator.
 *
 * Wine's serial driver asks the device for its modem status and line status. A pseudo-terminal refuses
 * both, so a transmitter-empty wait returns at once with no event and every drain after a write fails.
 * For pseudo-terminal descriptors this library answers those requests as a UART would: the modem lines
 * are whatever was last set, and the transmitter reports empty once the bytes written have had their
 * time on the line (KRV_SHIM_BYTE_US microseconds a byte, default 4167: 10 bits at 2400 baud).
 * Wine also carries out a flush of the transmit side (FlushFileBuffers, a purge) as a discard of the
 * output queue; on a pseudo-terminal that empties the other end's input, so bytes already sent would be
 * lost before the simulator read them. On a UART they would be on the wire: the discard is skipped.
 * Every other descriptor and request goes to the system unchanged. Built once for each of wine's loaders
 * (64- and 32-bit): each skips the other's build in LD_PRELOAD.
 * With KRV_SHIM_WRITE_LOG naming a file, every byte written to a pseudo-terminal is logged there as it
 * leaves the program ("microseconds hex", monotonic clock): the tool's own pacing, free of the reader's
 * scheduling. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#define MAX_FD 4096

static long long tx_done_us[MAX_FD]; /* when the last byte written has left the line */
static int modem_bits[MAX_FD];

static long long now_us(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

static long long byte_us(void) {
  static long long value = -1;
  if (value < 0) {
    const char* text = getenv("KRV_SHIM_BYTE_US");
    value = text ? atoll(text) : 4167;
    if (value < 0) value = 0;
  }
  return value;
}

/* Unix 98 pseudo-terminal slaves have majors 136 to 143. */
static int is_pty(int fd) {
  struct stat st;
  if (fd < 0 || fd >= MAX_FD || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

static ssize_t (*real_write)(int, const void*, size_t);

static void log_bytes(const unsigned char* bytes, ssize_t n, long long at_us) {
  static int log_fd = -2;
  if (log_fd == -2) {
    const char* path = getenv("KRV_SHIM_WRITE_LOG");
    log_fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }
  for (ssize_t i = 0; log_fd >= 0 && i < n; ++i) {
    char line[48];
    int length = snprintf(line, sizeof line, "%lld %02x\n", at_us, bytes[i]);
    real_write(log_fd, line, (size_t)length); /* one line a call: appends stay whole */
  }
}

ssize_t write(int fd, const void* buf, size_t n) {
  if (!real_write) real_write = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  ssize_t done = real_write(fd, buf, n);
  if (done > 0 && is_pty(fd)) {
    long long start = now_us();
    log_bytes((const unsigned char*)buf, done, start);
    if (tx_done_us[fd] > start) start = tx_done_us[fd];
    tx_done_us[fd] = start + done * byte_us();
  }
  return done;
}

int tcflush(int fd, int queue) {
  static int (*real_tcflush)(int, int);
  if (!real_tcflush) real_tcflush = (int (*)(int, int))dlsym(RTLD_NEXT, "tcflush");
  if (is_pty(fd) && queue == TCOFLUSH) return 0;
  if (is_pty(fd) && queue == TCIOFLUSH) queue = TCIFLUSH;
  return real_tcflush(fd, queue);
}

typedef int (*ioctl_fn)(int, unsigned long, ...);

static int uart_ioctl(ioctl_fn real_ioctl, int fd, unsigned long request, void* arg) {
  if (is_pty(fd)) {
    switch (request) {
      case TIOCMGET:
        *(int*)arg = modem_bits[fd];
        return 0;
      case TIOCMSET:
        modem_bits[fd] = *(const int*)arg;
        return 0;
      case TIOCMBIS:
        modem_bits[fd] |= *(const int*)arg;
        return 0;
      case TIOCMBIC:
        modem_bits[fd] &= ~*(const int*)arg;
        return 0;
      case TCFLSH:
        if ((long)arg == TCOFLUSH) return 0;
        if ((long)arg == TCIOFLUSH) return real_ioctl(fd, request, (long)TCIFLUSH);
        break;
      case TIOCSERGETLSR:
        *(int*)arg = now_us() >= tx_done_us[fd] ? TIOCSER_TEMT : 0;
        return 0;
      default:
        break;
    }
  }
  return real_ioctl(fd, request, arg);
}

int ioctl(int fd, unsigned long request, ...) {
  static ioctl_fn real_ioctl;
  if (!real_ioctl) real_ioctl = (ioctl_fn)dlsym(RTLD_NEXT, "ioctl");
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return uart_ioctl(real_ioctl, fd, request, arg);
}

#ifndef __LP64__
/* A 32-bit program built with a 64-bit time_t (as 32-bit wine is) calls ioctl under this name. */
int __ioctl_time64(int fd, unsigned long request, ...) {
  static ioctl_fn real_ioctl;
  if (!real_ioctl) real_ioctl = (ioctl_fn)dlsym(RTLD_NEXT, "__ioctl_time64");
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return uart_ioctl(real_ioctl, fd, request, arg);
}
#endif
