#pragma once
// The few file operations the stored files need. Reading, replacing and appending are written once per
// platform (posix_files.cpp, win_files.cpp); paths are UTF-8 on both.
#include <string>
#include <string_view>

namespace krv {

bool FileExists(const std::string& path);
// The whole file; false, with the system's reason in `error`, when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& content, std::string& error);
// Writes `content` to a temporary file in the same folder, flushes it to the disk and renames it over
// `path`: a crash, a full disk or a refused write leaves the old file whole, never half a new one.
// False, with the reason in `error`, when the new file could not be put in place. A writable file in a
// folder this user may not write is the one exception: it is rewritten in place.
bool ReplaceFileAtomically(const std::string& path, std::string_view content, std::string& error);
// Appends `text` (after `header` when the file is new or empty) and has it on the disk before returning.
bool AppendDurably(const std::string& path, std::string_view header, std::string_view text, std::string& error);
// The folder of the running program ("" when the system cannot tell).
std::string ExecutableFolder();

// The folder part of a path ("." for a bare name), for either separator.
std::string FolderOf(const std::string& path);
// folder + separator + name, with the separator the folder already uses.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace krv
