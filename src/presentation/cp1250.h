#pragma once
// The transmitter's tag is 8-bit text in code page 1250 (Central European). The window speaks UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// UTF-8 to cp1250 bytes; a character cp1250 cannot hold (or malformed UTF-8) becomes '?'.
std::vector<uint8_t> Utf8ToCp1250(std::string_view utf8);
// The first `characters` characters of a UTF-8 text (a field's length limit counts characters).
std::string Utf8Prefix(std::string_view utf8, std::size_t characters);
// cp1250 bytes to UTF-8; the five unassigned bytes become U+FFFD.
std::string Cp1250ToUtf8(const uint8_t* bytes, std::size_t n);

}  // namespace krv
