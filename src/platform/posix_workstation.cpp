#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/workstation.h"

namespace krv {

std::string ComputerName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string UserName() {
  std::vector<char> buf(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_name) {
    return found->pw_name;
  }
  // A user the password database does not know (a container's bare uid): what the shell says.
  if (const char* user = std::getenv("USER")) return user;
  return "";
}

}  // namespace krv
