#pragma once
// Text at the Windows API boundary: the program keeps UTF-8 inside, Win32's W functions take UTF-16.
#include <string>

namespace krv {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

// A text with "\r" line breaks (as the program's texts carry them) in the "\r\n" a Win32 control shows
// as a line break.
std::wstring WidenLines(const std::string& utf8);

}  // namespace krv
