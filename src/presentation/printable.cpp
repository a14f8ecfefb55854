#include "presentation/printable.h"

namespace krv {

namespace {

// A character that must not reach a terminal or a page as it is: a control character (C0, DEL, C1 in
// UTF-8), which could move the cursor or answer back, or a bidirectional control (U+061C, U+200E-200F,
// U+202A-202E, U+2066-2069), which turns the text around it, the program's own words too.
struct Control {
  std::size_t length = 0;  // its bytes in UTF-8; 0 for none
  char32_t code = 0;
};

Control ControlAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
  const unsigned c = byte(0);
  if (c < 0x20 || c == 0x7F) return {1, c};
  if (c == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) return {2, byte(1)};
  if (c == 0xD8 && byte(1) == 0x9C) return {2, 0x061C};
  if (c == 0xE2 && (byte(1) == 0x80 || byte(1) == 0x81) && (byte(2) & 0xC0) == 0x80) {
    const char32_t code = 0x2000 | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    if (code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) {
      return {3, code};
    }
  }
  return {};
}

// \xNN for a control character below 0x100, \uNNNN for a bidirectional one.
void AppendEscaped(std::string& out, char32_t code) {
  static const char digits[] = "0123456789ABCDEF";
  const int nibbles = code < 0x100 ? 2 : 4;
  out += nibbles == 2 ? "\\x" : "\\u";
  for (int n = nibbles - 1; n >= 0; --n) out += digits[(code >> (4 * n)) & 0x0F];
}

// Appends the character at `i` as it is, or escaped where it is a control character; returns the bytes it
// took from `text`.
std::size_t AppendPrintableAt(std::string& out, std::string_view text, std::size_t i) {
  const Control control = ControlAt(text, i);
  if (control.length == 0) {
    out += text[i];
    return 1;
  }
  AppendEscaped(out, control.code);
  return control.length;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) i += AppendPrintableAt(out, text, i);
  return out;
}

std::string PrintableLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) i += text[i] == '\n' ? (out += '\n', 1) : AppendPrintableAt(out, text, i);
  return out;
}

std::string Quoted(std::string_view text, std::size_t maxChars) {
  // Cut after maxChars characters, or sooner where escapes or stray bytes make the text long anyway.
  const std::size_t maxBytes = 4 * maxChars;
  std::string out = "\"";
  std::size_t chars = 0, i = 0, following = 0;  // continuation bytes the last lead byte announced
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool continues = (c & 0xC0) == 0x80 && following > 0;
    // Never inside a character; stray continuation bytes count as characters of their own.
    if (!continues && (chars++ == maxChars || out.size() > maxBytes)) break;
    following = continues ? following - 1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    const std::size_t took = AppendPrintableAt(out, text, i);
    if (took > 1) following = 0;  // an escape took the whole character
    i += took - 1;
  }
  return out + (i < text.size() ? "\"..." : "\"");
}

bool HasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ControlAt(text, i).length) return true;
  }
  return false;
}

}  // namespace krv
