#include "presentation/printable.h"

namespace krv {

namespace {

// The length of the control character at `i` (1 for C0 and DEL, 2 for C1 in UTF-8), 0 for none.
std::size_t ControlAt(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x20 || c == 0x7F) return 1;
  if (c == 0xC2 && i + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

void AppendEscaped(std::string& out, unsigned char c) {
  static const char digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += digits[c >> 4];
  out += digits[c & 0x0F];
}

// Appends the character at `i` as it is, or escaped where it is a control character; returns the bytes it
// took from `text`.
std::size_t AppendPrintableAt(std::string& out, std::string_view text, std::size_t i) {
  const std::size_t n = ControlAt(text, i);
  if (n == 0) {
    out += text[i];
    return 1;
  }
  AppendEscaped(out, static_cast<unsigned char>(text[i + n - 1]));
  return n;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) i += AppendPrintableAt(out, text, i);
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
    i += AppendPrintableAt(out, text, i) - 1;
  }
  return out + (i < text.size() ? "\"..." : "\"");
}

bool HasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ControlAt(text, i)) return true;
  }
  return false;
}

}  // namespace krv
