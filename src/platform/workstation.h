#pragma once
// Who and where: the computer's name and the logged-in user's name, for the service log.
#include <string>

namespace krv {

// The computer's host name, UTF-8; "" when the system cannot tell.
std::string ComputerName();
// The name of the user running the program, UTF-8; "" when the system cannot tell.
std::string UserName();

}  // namespace krv
