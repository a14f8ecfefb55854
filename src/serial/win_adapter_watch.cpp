// The machine's COM ports named by the USB location the system reports for each; device-change messages
// to a hidden window tell when one is plugged in or pulled out.
#include <windows.h>
#include <dbt.h>
#include <setupapi.h>

#include <algorithm>
#include <map>

#include "platform/win_wide_text.h"
#include "serial/adapter_watch.h"
#include "serial/port_list.h"
#include "serial/port_names.h"

namespace krv {

namespace {

// The device interface class of serial ports (GUID_DEVINTERFACE_COMPORT).
const GUID kComPortInterface = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

std::wstring DeviceText(HDEVINFO set, SP_DEVINFO_DATA& info, DWORD property) {
  wchar_t buffer[512] = {};
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(set, &info, property, &type, reinterpret_cast<BYTE*>(buffer),
                                         sizeof buffer - sizeof(wchar_t), nullptr) ||
      (type != REG_SZ && type != REG_MULTI_SZ)) {
    return {};
  }
  return buffer;  // of several location paths, the first
}

// COM name -> the place of its device on the USB tree, for the ports present now. The location paths
// (Vista on) name the hub's port the whole way down; older systems give "Port_#0002.Hub_#0004".
std::map<std::string, std::string> PortLocations() {
  std::map<std::string, std::string> out;
  HDEVINFO set = SetupDiGetClassDevsW(&kComPortInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return out;
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    wchar_t name[64] = {};
    DWORD bytes = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    const LONG read = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &bytes);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ) continue;
    std::wstring location = DeviceText(set, info, SPDRP_LOCATION_PATHS);
    if (location.empty()) location = DeviceText(set, info, SPDRP_LOCATION_INFORMATION);
    if (!location.empty()) out[Narrow(name)] = Narrow(location);
  }
  SetupDiDestroyDeviceInfoList(set);
  return out;
}

class SystemAdapterWatch final : public AdapterWatch {
 public:
  SystemAdapterWatch() : changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (changed_ && ready_) thread_ = CreateThread(nullptr, 0, &SystemAdapterWatch::Listen, this, 0, nullptr);
    if (thread_) WaitForSingleObject(ready_, INFINITE);
  }
  ~SystemAdapterWatch() override {
    if (thread_) {
      if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    if (ready_) CloseHandle(ready_);
    if (changed_) CloseHandle(changed_);
  }

  std::vector<PluggedPort> Ports() override {
    std::vector<std::string> entries;
    if (!ListSerialPorts(entries)) return {};  // a station does not knock on 255 names
    const std::map<std::string, std::string> locations = PortLocations();
    std::vector<PluggedPort> ports;
    for (const std::string& entry : entries) {
      const std::size_t com = entry.find("COM");
      auto place = locations.find(com == std::string::npos ? entry : entry.substr(com));
      ports.push_back({place == locations.end() ? entry : place->second, entry});
    }
    std::sort(ports.begin(), ports.end(),
              [](const PluggedPort& a, const PluggedPort& b) { return NaturalLess(a.slot, b.slot); });
    return ports;
  }

  bool AwaitChange(std::chrono::milliseconds bound) override {
    if (!changed_ || !window_) {
      Sleep(static_cast<DWORD>(bound.count()));
      return false;
    }
    return WaitForSingleObject(changed_, static_cast<DWORD>(bound.count())) == WAIT_OBJECT_0;
  }

 private:
  // The hidden window's thread: it only receives the device-change messages and passes them on.
  static DWORD WINAPI Listen(void* self) {
    auto* watch = static_cast<SystemAdapterWatch*>(self);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &SystemAdapterWatch::OnMessage;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KrvAdapterWatch";
    RegisterClassExW(&wc);  // a second watch finds the class there already
    // A message-only window gets no broadcasts; the notification registered below reaches it all the same.
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                  nullptr);
    HDEVNOTIFY notify = nullptr;
    if (window) {
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(watch->changed_));
      DEV_BROADCAST_DEVICEINTERFACE_W filter{};
      filter.dbcc_size = sizeof filter;
      filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
      filter.dbcc_classguid = kComPortInterface;
      notify = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
      if (!notify) {
        DestroyWindow(window);
        window = nullptr;
      }
    }
    watch->window_ = window;
    SetEvent(watch->ready_);
    if (!window) return 0;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    UnregisterDeviceNotification(notify);
    return 0;
  }

  static LRESULT CALLBACK OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
      SetEvent(reinterpret_cast<HANDLE>(GetWindowLongPtrW(window, GWLP_USERDATA)));
      return TRUE;
    }
    if (message == WM_CLOSE) {
      DestroyWindow(window);
      return 0;
    }
    if (message == WM_DESTROY) {
      PostQuitMessage(0);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HANDLE changed_ = nullptr;
  HANDLE ready_ = nullptr;
  HANDLE thread_ = nullptr;
  HWND window_ = nullptr;
};

}  // namespace

std::unique_ptr<AdapterWatch> MakeSystemAdapterWatch() { return std::make_unique<SystemAdapterWatch>(); }

}  // namespace krv
