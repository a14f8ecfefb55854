/*
 * Reads the computer and user names through the wide Win32 calls and narrows them to UTF-8,
 * returning "" when a call fails.
 */
#include <windows.h>

#include "platform/workstation.h"
#include "platform/win_wide_text.h"

namespace krv {

std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return "";
  return Narrow(std::wstring(name, size));
}

std::string UserName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  if (!GetUserNameW(name, &size) || size == 0) return "";
  return Narrow(std::wstring(name, size - 1));  // the count includes the terminating zero
}

}  // namespace krv
