#pragma once
// Text that came from a file or a transmitter, made safe to show on a terminal: a control character
// there could move the cursor, rewrite the screen or answer back through the terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace krv {

// Every control character (C0, DEL and the C1 range as UTF-8) as \xNN; everything else as it is.
std::string Printable(std::string_view text);
// `text` printable and in double quotes, cut after `maxChars` characters with "..." where it is longer:
// a message repeats what it refuses, never a whole line of any length.
std::string Quoted(std::string_view text, std::size_t maxChars = 60);
// Whether `text` holds a control character that Printable would escape.
bool HasControlCharacter(std::string_view text);

}  // namespace krv
