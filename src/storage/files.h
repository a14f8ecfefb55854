#pragma once
// The few file operations the stored files need. Reading, replacing and appending are written once per
// platform (posix_files.cpp, win_files.cpp); paths are UTF-8 on both.
#include <cstddef>
#include <string>
#include <string_view>

namespace krv {

bool FileExists(const std::string& path);
// A stored file of ours is small: a larger one is not ours, and is never read into memory.
inline constexpr std::size_t kMaxStoredFileSize = 1 << 20;
// The whole file; false, with the reason in `error`, when it cannot be read. Only a regular file of at
// most kMaxStoredFileSize bytes is read: a pipe, a device, a folder or a socket is named for what it is
// (a pipe would wait for a writer forever, a device could give bytes without end).
bool ReadWholeFile(const std::string& path, std::string& content, std::string& error);
// "" for a regular file or a path that does not exist; else what the path is ("a named pipe (FIFO),
// not a regular file").
std::string NotARegularFile(const std::string& path);
// Writes `content` to a temporary file in the same folder, flushes it to the disk and renames it over
// `path`: a crash, a full disk or a refused write leaves the old file whole, never half a new one.
// False, with the reason in `error`, when the new file could not be put in place. A writable file in a
// folder this user may not write is the one exception: it is rewritten in place, after a check that the
// disk has room, and its old contents are put back when the rewrite fails.
bool ReplaceFileAtomically(const std::string& path, std::string_view content, std::string& error);
// Appends `text` (after `header` when the file is new or empty) and has it on the disk before returning.
// Writers at the same moment take turns, so a new file gets one header; a last line left without its
// line end (a crash, an editor) is ended first, so `text` starts a line of its own. Only a regular file
// is appended to.
bool AppendDurably(const std::string& path, std::string_view header, std::string_view text, std::string& error);
// The folder of the running program ("" when the system cannot tell).
std::string ExecutableFolder();

// The folder part of a path ("." for a bare name), for either separator.
std::string FolderOf(const std::string& path);
// folder + separator + name, with the separator the folder already uses.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace krv
