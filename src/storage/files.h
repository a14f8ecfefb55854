#pragma once
// The few file operations the stored files need. Reading, replacing and appending are written once per
// platform (posix_files.cpp, win_files.cpp); paths are UTF-8 on both.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krv {

bool FileExists(const std::string& path);
// A stored file of ours is small: a larger one is not ours, and is never read into memory.
inline constexpr std::size_t kMaxStoredFileSize = 1 << 20;
// The whole file; false, with the reason in `error`, when it cannot be read. Only a regular file of at
// most `limit` bytes is read: a pipe, a device, a folder or a socket is named for what it is (a pipe would
// wait for a writer forever, a device could give bytes without end).
bool ReadWholeFile(const std::string& path, std::string& content, std::string& error,
                   std::size_t limit = kMaxStoredFileSize);
// "" for a regular file or a path that does not exist; else what the path is ("a named pipe (FIFO),
// not a regular file").
std::string NotARegularFile(const std::string& path);
// Writes `content` to a temporary file in the same folder, flushes it to the disk and renames it over
// `path`: a crash, a full disk or a refused write leaves the old file whole, never half a new one.
// False, with the reason in `error`, when the new file could not be put in place. A writable file in a
// folder this user may not write is the one exception: it is rewritten in place, after a check that the
// disk has room, and its old contents are put back when the rewrite fails.
bool ReplaceFileAtomically(const std::string& path, std::string_view content, std::string& error);
// Bytes at any offset: a file read a piece at a time, or a text in memory (text_lines.h).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual bool Size(std::uint64_t& size, std::string& error) = 0;
  // Up to `count` bytes from `offset` (fewer at the end).
  virtual bool ReadAt(std::uint64_t offset, std::size_t count, std::string& out, std::string& error) = 0;
};

// A file opened for reading and appending under an exclusive lock that every appender takes (flock on
// Linux, LockFileEx on Windows), so that what one process reads and then appends is not interleaved with
// another's: a new file gets one header, a line goes on from the last one. Only a regular file is opened.
// The lock is released when the object goes.
class LockedAppendFile : public ByteSource {
 public:
  LockedAppendFile() = default;
  ~LockedAppendFile() override;
  LockedAppendFile(const LockedAppendFile&) = delete;
  LockedAppendFile& operator=(const LockedAppendFile&) = delete;

  // Opens `path`, creating it empty when it is missing, and waits for the lock.
  bool Open(const std::string& path, std::string& error);
  bool Size(std::uint64_t& size, std::string& error) override;
  bool ReadAt(std::uint64_t offset, std::size_t count, std::string& out, std::string& error) override;
  // Appends `text` and has it on the disk before returning. When it cannot (a full disk, a quota), the
  // file is cut back to the size it had, so no part of `text` stays.
  bool AppendDurably(std::string_view text, std::string& error);

 private:
  std::intptr_t handle_ = -1;
};

// The target of a symbolic link at `path` (made absolute); "" when `path` is no link (always on Windows).
// False, with the reason, for a link to nothing.
bool LinkTarget(const std::string& path, std::string& target, std::string& error);
// True for a named pipe or a character device (a terminal, /dev/null): what a user names to have the
// output go through it, not a file to replace.
bool IsPipeOrDevice(const std::string& path);
// Writes `content` into what is at `path` as it is (a pipe, a device), never making or replacing a file.
bool WriteThrough(const std::string& path, std::string_view content, std::string& error);

// A regular file opened for reading at any offset, never whole: the readers of a file that may be large
// (the service log, a recording) go through it a piece at a time.
class ReadOnlyFile : public ByteSource {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile() override;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Only a regular file is opened: a pipe, a device, a folder or a socket is named for what it is.
  bool Open(const std::string& path, std::string& error);
  bool Size(std::uint64_t& size, std::string& error) override;
  bool ReadAt(std::uint64_t offset, std::size_t count, std::string& out, std::string& error) override;

 private:
  std::intptr_t handle_ = -1;
};

// The bytes this user may still write on the disk that holds `path` (a file or a folder); nullopt when
// the system cannot tell.
std::optional<std::uint64_t> FreeBytes(const std::string& path);
// "" when a new file can be made in `folder`; else why not.
std::string CannotCreateIn(const std::string& folder);

// The folder of the running program ("" when the system cannot tell).
std::string ExecutableFolder();

// The folder part of a path ("." for a bare name), for either separator.
std::string FolderOf(const std::string& path);
// folder + separator + name, with the separator the folder already uses.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace krv
