/*
 * Converts between the program's UTF-8 and Win32's UTF-16 with two calls each: the first call
 * sizes the output, and the second fills it.
 */
#include "platform/win_wide_text.h"

#include <windows.h>

namespace krv {

std::wstring Widen(const std::string& utf8) {
  // An empty text returns at once without calling the API.
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& utf16) {
  if (utf16.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::wstring WidenLines(const std::string& utf8) {
  std::string crlf;
  crlf.reserve(utf8.size() + 8);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    crlf += utf8[i];
    // Only a '\r' that is not already followed by '\n' gets one added, so "a\rb" becomes "a\r\nb"
    // while "a\r\nb" stays as it is.
    const bool lone = utf8[i] == '\r' && (i + 1 == utf8.size() || utf8[i + 1] != '\n');
    if (lone) crlf += '\n';
  }
  return Widen(crlf);
}

}  // namespace krv
