#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "storage/files.h"

namespace krv {

namespace {

std::string Reason() { return std::strerror(errno); }

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The rename itself reaches the disk only with its folder.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool RewriteInPlace(const std::string& path, std::string_view content, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool ok = fd >= 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
  if (!ok) error = Reason();
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    error = Reason();
  }
  return ok;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

bool ReadWholeFile(const std::string& path, std::string& content, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Reason();
    return false;
  }
  content.clear();
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Reason();
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    content.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view content, std::string& error) {
  const std::string folder = FolderOf(path);
  // A hidden name beside the target, so the rename never crosses file systems.
  std::string name(1, '.');
  name.append(path, path.find_last_of('/') + 1);
  name.append(".XXXXXX");
  std::string temp = JoinPath(folder, name);
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    // A writable file in a folder we may not write (a portable copy beside an installed program) can
    // only be rewritten in place.
    if ((errno == EACCES || errno == EPERM) && ::access(path.c_str(), W_OK) == 0) {
      return RewriteInPlace(path, content, error);
    }
    error = Reason();
    return false;
  }
  // mkstemp makes the file private; a settings file is as readable as any other the user makes.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
  if (!ok) error = Reason();
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = Reason();
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = Reason();
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

bool AppendDurably(const std::string& path, std::string_view header, std::string_view text, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = Reason();
    return false;
  }
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && st.st_size == 0) ok = WriteAll(fd, header);
  ok = ok && WriteAll(fd, text) && ::fsync(fd) == 0;
  if (!ok) error = Reason();
  ::close(fd);
  return ok;
}

LockedAppendFile::~LockedAppendFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // closing releases the lock
}

bool LockedAppendFile::Open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = Reason();
    return false;
  }
  // A pipe or a device in the log's place is never written to.
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISREG(st.st_mode) ? Reason() : "not a regular file";
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    error = Reason();
    ::close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

bool LockedAppendFile::Size(std::uint64_t& size, std::string& error) {
  struct stat st{};
  if (::fstat(static_cast<int>(handle_), &st) != 0) {
    error = Reason();
    return false;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool LockedAppendFile::ReadAt(std::uint64_t offset, std::size_t count, std::string& out, std::string& error) {
  out.assign(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(static_cast<int>(handle_), out.data() + got, count - got,
                              static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Reason();
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return true;
}

bool LockedAppendFile::AppendDurably(std::string_view text, std::string& error) {
  const int fd = static_cast<int>(handle_);
  if (WriteAll(fd, text) && ::fsync(fd) == 0) return true;
  error = Reason();
  return false;
}

std::string ExecutableFolder() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return FolderOf(std::string(buf, static_cast<std::size_t>(n)));
}

}  // namespace krv
