#pragma once
// Text that came from a file, a transmitter or a server, made safe to show on a terminal or a page: a
// control character there could move the cursor, rewrite the screen or answer back through the terminal,
// and a bidirectional control would turn the text after it around, the program's own words too.
#include <cstddef>
#include <string>
#include <string_view>

namespace krv {

// Every control character (C0, DEL and the C1 range as UTF-8) as \xNN, every bidirectional control
// (U+061C, U+200E, U+200F, U+202A-202E, U+2066-2069) as \uNNNN; everything else as it is.
std::string Printable(std::string_view text);
// Each line of `text` printable, its line ends ("\n") kept: a message of several lines.
std::string PrintableLines(std::string_view text);
// `text` printable and in double quotes, cut after `maxChars` characters with "..." where it is longer:
// a message repeats what it refuses, never a whole line of any length.
std::string Quoted(std::string_view text, std::size_t maxChars = 60);
// Whether `text` holds a character that Printable would escape.
bool HasControlCharacter(std::string_view text);

}  // namespace krv
