/*
 * Checks UTF-8 and converts between it and UTF-16 through one strict decoder. Decode reads a
 * single sequence and returns 0 for an over-long form, a surrogate, a value past U+10FFFF or a
 * cut-off tail. FirstBadUtf8Byte and Utf16FromUtf8 both walk the text with Decode, so a text
 * passes the check exactly when it converts. Utf8FromUtf16 encodes the other way and pairs
 * surrogates.
 */
#include "platform/utf16.h"

namespace krv {

namespace {

// Decodes the sequence at `i`: its code point and length, or 0 for a bad sequence.
std::size_t Decode(std::string_view text, std::size_t i, char32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t length = 0;
  char32_t least = 0;
  // Lead bytes C0 and C1 are left out because they could only start an over-long two-byte form of
  // an ASCII value.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2, least = 0x80, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, least = 0x800, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, least = 0x10000, cp = c & 0x07;
  } else {
    return 0;  // a continuation byte on its own, or a lead byte no code point needs
  }
  // The whole sequence must fit in what remains; i < size holds here, so the subtraction never
  // wraps.
  if (text.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Example: E0 80 80 decodes to 0, which is below least 0x800, so the over-long form is rejected;
  // ED A0 80 decodes to 0xD800, a surrogate, and is rejected too.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
  return length;
}

}  // namespace

std::optional<std::size_t> FirstBadUtf8Byte(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t length = Decode(text, i, cp);
    if (length == 0) return i;
    i += length;
  }
  return std::nullopt;
}

std::optional<std::u16string> Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t length = Decode(text, i, cp);
    if (length == 0) return std::nullopt;
    i += length;
    // Example: U+1F600 minus 0x10000 is 0xF600; its top ten bits, 0x3D, give D83D, and its low ten
    // bits, 0x200, give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate joins the next unit only when that unit is a low one; testing i + 1 first
    // keeps the read in bounds.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace krv
