#pragma once
// Paths that are no regular file, each with what the program must call it: a named pipe (reading it
// would wait for a writer forever), an endless device, a folder and a socket.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace krv::test {

struct SpecialFile {
  const char* name;
  std::string path;
  std::string says;
};

class SpecialFiles {
 public:
  SpecialFiles() {
    const std::string fifo = folder_.File("fifo");
    ::mkfifo(fifo.c_str(), 0600);
    const std::string socketPath = folder_.File("socket");
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::mkdir(folder_.File("folder").c_str(), 0755);
    files_ = {{"FIFO", fifo, "a named pipe (FIFO), not a regular file"},
              {"endless device", "/dev/zero", "a character device, not a regular file"},
              {"folder", folder_.File("folder"), "a folder, not a regular file"},
              {"socket", socketPath, "a socket, not a regular file"}};
  }
  ~SpecialFiles() { ::close(socket_); }
  SpecialFiles(const SpecialFiles&) = delete;
  SpecialFiles& operator=(const SpecialFiles&) = delete;

  const std::vector<SpecialFile>& All() const { return files_; }

 private:
  TempFolder folder_;
  int socket_ = -1;
  std::vector<SpecialFile> files_;
};

}  // namespace krv::test
