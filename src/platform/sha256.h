#pragma once
// SHA-256 from the system's maintained implementation (OpenSSL's libcrypto on Linux, CNG on Windows):
// the service log's fingerprints. Never written by hand.
#include <cstddef>
#include <string>
#include <string_view>

namespace krv {

// The digest of `data` as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view data);

// A digest's bytes as lower-case hex digits, two a byte: how each backend spells what it computed.
inline std::string DigestHex(const unsigned char* digest, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

}  // namespace krv
