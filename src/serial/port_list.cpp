/*
 * Lists the serial ports a search should try. On Linux it scans the tty class directory for
 * entries on a USB bus and returns their device nodes in natural order. On Windows it reads the
 * registry's serial device map. SearchCandidates uses a given lister and falls back to COM1
 * through COM255 when there is no lister or it fails.
 */
#include "serial/port_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "serial/port_names.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win_wide_text.h"
#endif

namespace krv {

namespace fs = std::filesystem;

namespace {

// A USB bus shows up in a sysfs device path as a component "usb1", "usb2", ...
bool UnderUsbBus(const fs::path& devicePath) {
  for (const auto& part : devicePath) {
    const std::string s = part.string();
    // The rest must be all digits: "usb1" matches, while "usb1-1.2" and "usbmon" do not.
    if (s.size() > 3 && s.starts_with("usb") &&
        std::all_of(s.begin() + 3, s.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> ListUsbSerialPorts(const std::string& sysClassTty, const std::string& devDir) {
  std::vector<std::string> ports;
  std::error_code ec;
  fs::directory_iterator it(sysClassTty, ec);
  if (ec) return ports;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // An error partway through ends the scan; the ports found so far are still sorted and
    // returned.
    if (ec) break;
    const std::string name = it->path().filename().string();
    // These names are taken as USB without resolving the link.
    bool usb = name.starts_with("ttyUSB") || name.starts_with("ttyACM");
    if (!usb) {
      // Class entries are symlinks into the device tree; where the link leads tells the bus.
      std::error_code linkError;
      fs::path real = fs::canonical(it->path(), linkError);
      usb = !linkError && UnderUsbBus(real);
    }
    if (!usb) continue;
    fs::path node = fs::path(devDir) / name;
    std::error_code nodeError;
    if (!fs::exists(node, nodeError)) continue;  // no device node (yet): nothing to open
    ports.push_back(node.string());
  }
  std::sort(ports.begin(), ports.end(), NaturalLess);
  return ports;
}

std::vector<std::string> SearchCandidates(const PortLister& lister) {
  constexpr int kComFallbackCount = 255;
  std::vector<std::string> ports;
  // An empty lister counts as a failed one, and a failed lister's partial list is cleared before
  // the fallback.
  if (lister && lister(ports)) return ports;
  ports.clear();
  for (int i = 1; i <= kComFallbackCount; ++i) ports.push_back("COM" + std::to_string(i));
  return ports;
}

#ifdef _WIN32

bool ListSerialPorts(std::vector<std::string>& list) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  DWORD count = 0, maxName = 0, maxData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName, &maxData,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return false;
  }
  list.clear();
  std::vector<std::pair<std::string, std::string>> values;
  // One more than the longest name, since the queried length leaves out the terminator.
  std::wstring name(maxName + 1, L'\0');
  std::wstring data(maxData / sizeof(wchar_t) + 1, L'\0');  // maxData counts bytes
  for (DWORD i = 0; i < count; ++i) {
    // Both lengths are reset for each value, because RegEnumValueW writes the lengths it used back
    // into them.
    DWORD nameLen = static_cast<DWORD>(name.size());
    DWORD dataBytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    DWORD type = 0;
    if (RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                      &dataBytes) != ERROR_SUCCESS) {
      // A value that cannot be read is skipped; the others are still listed.
      continue;
    }
    // A value that is not text fails the whole listing, so SearchCandidates tries the COM
    // fallback.
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
      RegCloseKey(key);
      return false;
    }
    std::wstring text(data.data(), dataBytes / sizeof(wchar_t));
    // The data may include its terminator, so the text is cut at the first NUL.
    text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
    values.emplace_back(Narrow(std::wstring(name.data(), nameLen)), Narrow(text));
  }
  RegCloseKey(key);
  list = RegistryEntries(values);
  return true;
}

#else

bool ListSerialPorts(std::vector<std::string>& list) {
  // Always true, so SearchCandidates never falls back to COM names with this lister, even when the
  // list is empty.
  list = ListUsbSerialPorts("/sys/class/tty", "/dev");
  return true;
}

#endif

}  // namespace krv
