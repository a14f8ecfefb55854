#pragma once
// SHA-256 from the system's maintained implementation (OpenSSL's libcrypto on Linux, CNG on Windows):
// the service log's fingerprints. Never written by hand.
#include <string>
#include <string_view>

namespace krv {

// The digest of `data` as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view data);

}  // namespace krv
