#pragma once
// A file the user names for what a command makes (a settings file saved, the record of a write): written
// where the user points, and never over something that is not a file of that kind.
#include <string>
#include <string_view>

namespace krv {

struct OutputKind {
  const char* what;                           // "a settings file": for the messages
  bool (*ours)(std::string_view firstBytes);  // a file of this kind, told by its first bytes
};

// Writes `content` to `path`. A link is followed: its target is replaced, the link stays. A named pipe or
// a character device is written through. A regular file is replaced atomically when it is empty or of
// this kind; the program's own settings file and service log (by their names), a file of another kind, a
// folder, a socket or a block device are refused. False with the reason.
bool WriteOutputFile(const std::string& path, std::string_view content, const OutputKind& kind, std::string& error);

}  // namespace krv
