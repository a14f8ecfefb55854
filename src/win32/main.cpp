// Conf_KRV for Windows: creates the window (whose model runs the start-up) and runs the message loop.
#include <windows.h>

#include <commctrl.h>
#include <mmsystem.h>

#include <vector>

#include "model/window_model.h"
#include "serial/clock.h"
#include "serial/port_list.h"
#include "serial/serial_backend.h"
#include "storage/files.h"
#include "storage/settings_location.h"
#include "storage/win_profile_settings_file.h"
#include "win32/main_window.h"
#include "win32/win32_host.h"

namespace {

// Numbers are typed and shown with the decimal separator of the user's locale.
char SystemDecimalSeparator() {
  wchar_t separator[4] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4) == 2 && separator[0] < 0x80) {
    return static_cast<char>(separator[0]);
  }
  return '.';
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  krv::SystemClock clock;
  krv::Win32Host host;
  krv::WinProfileSettingsFile settings(krv::PlaceSettingsFile(krv::ExecutableFolder()));
  krv::ModelDeps deps{
      .clock = clock,
      .host = host,
      .backendFactory = [] { return krv::MakeSystemSerialBackend(); },
      .listPorts = [](std::vector<std::string>& list) { return krv::ListSerialPorts(list); },
      .settingsFile = settings,
      .decimalSeparator = SystemDecimalSeparator(),
  };
  krv::WindowModel model(deps);
  krv::MainWindow window(model);
  if (!window.Create(instance)) return 1;
  host.SetOwner(window.Handle());
  host.SetShowChanges([&window] { window.ShowChanges(); });
  host.SetPreTranslate([&window](MSG& msg) { return window.PreTranslate(msg); });
  host.SetLanguage([&model] { return model.State().english; });
  ShowWindow(window.Handle(), SW_SHOWNORMAL);
  UpdateWindow(window.Handle());
  // Every byte sent is followed by a 20 ms pause: the default 15.6 ms tick of the system clock would
  // stretch each one to about 31 ms. Nothing is sent before the window is up, so the finer tick is asked
  // for once it shows, and its library (with the sound drivers' it brings) is loaded only then.
  using PeriodFunction = MMRESULT(WINAPI*)(UINT);
  const auto beginPeriod = krv::SystemFunction<PeriodFunction>(L"winmm.dll", "timeBeginPeriod");
  const auto endPeriod = krv::SystemFunction<PeriodFunction>(L"winmm.dll", "timeEndPeriod");
  if (beginPeriod != nullptr) beginPeriod(1);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (host.PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (endPeriod != nullptr) endPeriod(1);
  return static_cast<int>(msg.wParam);
}
