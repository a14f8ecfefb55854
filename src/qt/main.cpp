// Conf_KRV: creates the window (which runs its start-up) and runs the message loop.
#include <QApplication>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <vector>

#include "qt/main_window.h"
#include "qt/qt_host.h"
#include "serial/clock.h"
#include "serial/port_list.h"
#include "serial/serial_backend.h"
#include "storage/ini_settings_file.h"
#include "storage/settings_location.h"

namespace {

// Numbers are typed and shown with the system locale's decimal separator.
char SystemDecimalSeparator() {
  const QString point = QLocale::system().decimalPoint();
  // Only a single ASCII character fits the char the parser takes; a comma, for example, is
  // returned as it is, and any other separator falls back to the point.
  if (point.size() == 1 && point.at(0).unicode() < 0x80) return static_cast<char>(point.at(0).unicode());
  return '.';
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);

  krv::SystemClock clock;
  krv::QtHost host;
  // The settings file is placed from the directory the executable is in.
  krv::IniSettingsFile settingsFile(krv::PlaceSettingsFile(QCoreApplication::applicationDirPath().toStdString()));
  krv::ModelDeps deps{
      .clock = clock,
      .host = host,
      .backendFactory = [] { return krv::MakeSystemSerialBackend(); },
      .listPorts = [](std::vector<std::string>& list) { return krv::ListSerialPorts(list); },
      .settingsFile = settingsFile,
      .decimalSeparator = SystemDecimalSeparator(),
  };

  krv::MainWindow window(deps);
  // The host asks the model for the language on each call, so its boxes follow a flag clicked
  // after start-up.
  host.SetLanguage([&window] { return window.model().State().english; });
  host.SetFont(window.font());
  // Centres the window on its screen's free area, at the size its constructor already gave it.
  window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                         window.screen()->availableGeometry()));
  window.show();
  return app.exec();
}
