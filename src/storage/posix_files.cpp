#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "storage/files.h"

namespace krv {

namespace {

std::string Reason() { return std::strerror(errno); }
std::string Reason(int code) { return std::strerror(code); }

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "no regular file";
}

std::string NotRegular(mode_t mode) { return KindOf(mode) + ", not a regular file"; }

// Opens without waiting (a named pipe with no other end would block the open itself) and takes only a
// regular file. -1 with `error` set otherwise.
int OpenRegular(const std::string& path, int flags, std::string& error, mode_t create = 0) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, create);
  if (fd < 0) {
    const int code = errno;
    struct stat st{};
    // A socket or a pipe without a reader refuses the open: say what it is rather than "No such device".
    error = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? NotRegular(st.st_mode) : Reason(code);
    errno = code;
    return -1;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = ::fstat(fd, &st) == 0 ? NotRegular(st.st_mode) : Reason();
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool ReadAll(int fd, std::size_t limit, std::string& content, std::string& error) {
  content.clear();
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Reason();
      return false;
    }
    if (n == 0) return true;
    content.append(buf, static_cast<std::size_t>(n));
    if (content.size() > limit) {
      error = "larger than " + std::to_string(limit >> 20) + " MB, which no file of this program is";
      return false;
    }
  }
}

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

bool SizeOf(int fd, std::uint64_t& size, std::string& error) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    error = Reason();
    return false;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool PreadAll(int fd, std::uint64_t offset, std::size_t count, std::string& out, std::string& error) {
  out.resize(count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, out.data() + got, count - got, static_cast<off_t>(offset + got));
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

// The rename itself reaches the disk only with its folder.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool PutAt(int fd, std::string_view data) {
  return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, data);
}

// Overwrites the file through its own blocks: first a check that the disk has room for what the new
// text adds, then the new text over the old and the file cut to its length. A write that fails all the
// same (a quota, a file-size limit) puts the old text back into the blocks it held.
bool RewriteInPlace(const std::string& path, std::string_view content, std::string& error) {
  const int fd = OpenRegular(path, O_RDWR, error);
  if (fd < 0) return false;
  std::string old;
  struct statvfs disk{};
  bool ok = ReadAll(fd, kMaxStoredFileSize, old, error);
  if (ok && content.size() > old.size() && ::fstatvfs(fd, &disk) == 0 &&
      static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < content.size() - old.size() + 4096) {
    error = Reason(ENOSPC);
    ok = false;
  } else if (ok) {
    ok = PutAt(fd, content) && ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 && ::fsync(fd) == 0;
    if (!ok) {
      error = Reason();
      const bool restored = PutAt(fd, old) && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && ::fsync(fd) == 0;
      if (!restored) error += "; the old contents could not be put back either";
    }
  }
  if (::close(fd) != 0 && ok) {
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

std::string NotARegularFile(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  return NotRegular(st.st_mode);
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
    // The reason now: the calls below set errno again.
    const int refused = errno;
    // A writable file in a folder we may not write (a portable copy beside an installed program) can
    // only be rewritten in place.
    if ((refused == EACCES || refused == EPERM) && ::access(path.c_str(), W_OK) == 0) {
      return RewriteInPlace(path, content, error);
    }
    error = Reason(refused);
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

LockedAppendFile::~LockedAppendFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // closing releases the lock
}

bool LockedAppendFile::Open(const std::string& path, std::string& error) {
  // A pipe or a device in the log's place is never written to.
  const int fd = OpenRegular(path, O_RDWR | O_APPEND | O_CREAT, error, 0666);
  if (fd < 0) return false;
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
  return SizeOf(static_cast<int>(handle_), size, error);
}

bool LockedAppendFile::ReadAt(std::uint64_t offset, std::size_t count, std::string& out, std::string& error) {
  return PreadAll(static_cast<int>(handle_), offset, count, out, error);
}

bool LockedAppendFile::AppendDurably(std::string_view text, std::string& error) {
  const int fd = static_cast<int>(handle_);
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    error = Reason();
    return false;
  }
  if (WriteAll(fd, text) && ::fsync(fd) == 0) return true;
  error = Reason();
  // Whatever part went in is taken out again: the lock keeps every other appender waiting meanwhile.
  if (::ftruncate(fd, st.st_size) != 0 || ::fsync(fd) != 0) {
    error += "; what was written of the line could not be taken out again: " + Reason();
  }
  return false;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool ReadOnlyFile::Open(const std::string& path, std::string& error) {
  const int fd = OpenRegular(path, O_RDONLY, error);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

bool ReadOnlyFile::Size(std::uint64_t& size, std::string& error) {
  return SizeOf(static_cast<int>(handle_), size, error);
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, std::size_t count, std::string& out, std::string& error) {
  return PreadAll(static_cast<int>(handle_), offset, count, out, error);
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
  struct statvfs disk{};
  if (::statvfs(path.c_str(), &disk) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
}

std::string CannotCreateIn(const std::string& folder) {
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return "";
  return Reason();
}

bool LinkTarget(const std::string& path, std::string& target, std::string& error) {
  target.clear();
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) {
    error = "a link to something that is not there (" + Reason() + ")";
    return false;
  }
  target = resolved;
  std::free(resolved);
  return true;
}

bool IsPipeOrDevice(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

bool WriteThrough(const std::string& path, std::string_view content, std::string& error) {
  // Blocking: a pipe is written once its reader is there, as a shell's redirection would.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = Reason();
    return false;
  }
  bool ok = WriteAll(fd, content);
  if (!ok) error = Reason();
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = Reason();
  }
  return ok;
}

std::string ExecutableFolder() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  return FolderOf(std::string(buf, static_cast<std::size_t>(n)));
}

}  // namespace krv
