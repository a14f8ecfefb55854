#pragma once
// UTF-8 and UTF-16, strictly: the one conversion the record's ODBC calls use, and the check a connection
// string goes through before it is used, so what is checked is what the driver is given.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace krv {

// Where `text` stops being UTF-8 (a stray or missing continuation byte, an over-long form, a surrogate, a
// code point past U+10FFFF, a sequence cut off at the end); nullopt when it is UTF-8 throughout.
std::optional<std::size_t> FirstBadUtf8Byte(std::string_view text);

// The UTF-16 of `text`; nullopt when it is not UTF-8 throughout: a bad byte is never replaced or skipped,
// as either would change what follows it.
std::optional<std::u16string> Utf16FromUtf8(std::string_view text);

// The UTF-8 of `text`; a lone surrogate (never valid UTF-16) becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

}  // namespace krv
