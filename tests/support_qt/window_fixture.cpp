#include "support_qt/window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>

#include "presentation/cp1250.h"
#include "protocol/bytes.h"

namespace krv::test {

WindowFixture::WindowFixture() = default;
WindowFixture::~WindowFixture() = default;

TForm1& WindowFixture::form() {
  if (!form_) {
    EXPECT_TRUE(dir_.isValid());
    settingsFile_ = std::make_unique<IniSettingsFile>(SettingsPath());
    ModelDeps deps{
        .clock = clock,
        .host = host,
        .backendFactory = [this] { return backendFactory(); },
        .listPorts =
            [this](std::vector<std::string>& list) {
              list = ports;
              return portsListed;
            },
        .settingsFile = *settingsFile_,
        .decimalSeparator = decimalSeparator,
    };
    form_ = std::make_unique<TForm1>(deps, runTimers);
  }
  return *form_;
}

std::string WindowFixture::SettingsPath() const {
  return settingsPathOverride ? *settingsPathOverride : dir_.filePath(QStringLiteral("K-config.ini")).toStdString();
}

void WindowFixture::Type(QLineEdit* field, const QString& text) {
  field->selectAll();
  QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(field, &erase);
  for (QChar c : text) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &key);
  }
}

void WindowFixture::Leave(QLineEdit* field) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(field, &out);
}

void WindowFixture::Click(QWidget* widget) {
  const QPointF at = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

void WindowFixture::Pick(QComboBox* list, int position) {
  list->setCurrentIndex(position);
  emit list->activated(position);
}

DeviceImage WindowFixture::MakeImage(const SettingsBlock& block, uint16_t type, int32_t serial) {
  DeviceImage image;
  std::copy(block.bytes.begin(), block.bytes.end(), image.bytes.begin());
  PutU16(&image.bytes[offs::DeviceType], type);
  PutU32(&image.bytes[offs::SerialNumber], static_cast<uint32_t>(serial));
  return image;
}

QString WithSeparator(const char* text, char decimalSeparator) {
  QString s = QString::fromUtf8(text);
  s.replace(QLatin1Char(','), QLatin1Char(decimalSeparator));
  return s;
}

}  // namespace krv::test
