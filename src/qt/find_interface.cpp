// The adapter search: the remembered port first, then every candidate port, each by the handshake.
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>

#include "presentation/texts.h"
#include "serial/discovery.h"
#include "qt/config_krv.h"
#include "qt/shown_text.h"
#include "ui_config_krv.h"

namespace {
const QString kSettingsKey = QStringLiteral("ComPort/Name");
constexpr int kComFallbackCount = 255;

// Writes the port entry; false when the file could not be written. QSettings reports only the first
// error it meets, and a file that does not parse (zero bytes left by a power cut, say) gives one on
// reading that would hide how the write went. Such a file holds nothing of ours: it is started afresh
// and the write judged on its own.
bool RememberPort(const QString& path, const QString& entry) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(kSettingsKey, entry);
    ini.sync();
    if (ini.status() != QSettings::FormatError) return ini.status() == QSettings::NoError;
    QFile::remove(path);
  }
  return false;
}

bool DeniedForPermission(const krv::SerialLink& link) {
#ifdef _WIN32
  (void)link;
  return false;
#else
  return link.LastOpenStatus() == krv::OpenStatus::Failed &&
         (link.LastOpenError() == EACCES || link.LastOpenError() == EPERM);
#endif
}
}  // namespace

bool TForm1::ProbeEntry(const std::string& entry) {
  const bool found = krv::ProbeInterface(link(), clock(), entry);
  if (!found && DeniedForPermission(link())) deniedPorts_.push_back(entry);
  return found;
}

void TForm1::FindInterface() {
  // The search lets pending messages through, so a flag may be clicked while it runs: every text
  // takes the language of the moment it is set.
  const auto en = [this] { return state().english; };
  if (!host().Ask(krv::txt::kPlugAdapter.caption(en()), krv::txt::kPlugAdapter.text(en()),
                  krv::Buttons::OkCancel)) {
    host().Terminate();
    return;
  }
  ui().Label40->setText(krv::Shown(krv::txt::kSearchingAdapter, en()));
  ui().Label40->show();
  host().ProcessMessages();
  ui().Edit18->show();
  clock().Sleep(kSearchPause);

  deniedPorts_.clear();
  bool found = false;
  bool fromFile = false;
  const QString path = QString::fromStdString(settingsPath());
  if (QFileInfo::exists(path)) {
    QSettings ini(path, QSettings::IniFormat);
    ui().Edit18->setText(ini.value(kSettingsKey).toString());
    found = ProbeEntry(ui().Edit18->text().toStdString());
    fromFile = true;
  }

  if (!found) {
    std::vector<std::string> entries;
    ui().ComboBox6->clear();
    if (listPorts(entries)) {
      for (const auto& e : entries) ui().ComboBox6->addItem(QString::fromStdString(e));
    } else {
      for (int i = 1; i <= kComFallbackCount; ++i) ui().ComboBox6->addItem(QStringLiteral("COM%1").arg(i));
    }
    ui().ComboBox6->setCurrentIndex(0);
    fromFile = false;
    for (int i = 0; i < ui().ComboBox6->count() && !found; ++i) {
      ui().ComboBox6->setCurrentIndex(i);
      ui().Edit18->setText(ui().ComboBox6->currentText());
      host().ProcessMessages();
      found = ProbeEntry(ui().Edit18->text().toStdString());
    }
  }

  if (found) {
    state().rescanRequested = false;
    ui().BitBtn1->setText(krv::Shown(krv::txt::kConnect, en()));
    ui().BitBtn1->show();
    if (!fromFile) {
      if (!RememberPort(path, ui().Edit18->text())) {
        // The adapter counts as found all the same; the status line stays as it was.
        host().ErrorBox(krv::txt::kUnableToWrite + path.toStdString());
        return;
      }
    }
  } else {
    std::string text = krv::txt::kAdapterNotFound.text(en());
    // Linux refuses a serial device to users outside its group: say which one and how to fix it.
    if (!deniedPorts_.empty()) text += "\r";
    for (const auto& denied : deniedPorts_) {
      text += "\r";
      text += krv::txt::kNoPermissionPrefix(en()) + denied + krv::txt::kNoPermissionSuffix(en());
    }
    if (host().Ask(krv::txt::kAdapterNotFound.caption(en()), text, krv::Buttons::RetryCancel)) {
      state().rescanRequested = true;
    } else {
      host().Terminate();
    }
  }
  ui().Label40->hide();
}
