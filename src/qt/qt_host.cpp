#include "qt/qt_host.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <vector>

#include "qt/shown_text.h"

namespace krv {
namespace {

// The buttons in their order; the first is the default and the positive answer.
std::vector<QMessageBox::StandardButton> ButtonsOf(Buttons buttons) {
  switch (buttons) {
    case Buttons::OkCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
    case Buttons::RetryCancel: return {QMessageBox::Retry, QMessageBox::Cancel};
    case Buttons::YesNo: return {QMessageBox::Yes, QMessageBox::No};
    case Buttons::Ok: return {QMessageBox::Ok};
  }
  return {QMessageBox::Ok};
}

}  // namespace

bool QtHost::Ask(const std::string& caption, const std::string& text, Buttons buttons) {
  QMessageBox box(QApplication::activeWindow());
  box.setIcon(QMessageBox::NoIcon);
  box.setWindowTitle(Shown(caption));
  box.setText(Shown(text));
  box.setTextFormat(Qt::PlainText);
  const std::vector<QMessageBox::StandardButton> order = ButtonsOf(buttons);
  QAbstractButton* positive = nullptr;
  for (QMessageBox::StandardButton b : order) {
    QAbstractButton* added = box.addButton(b);
    if (!positive) positive = added;
  }
  box.setDefaultButton(order.front());
  box.exec();
  // Closing the box counts as the negative answer.
  return box.clickedButton() == positive;
}

void QtHost::ErrorBox(const std::string& text) {
  QMessageBox::critical(QApplication::activeWindow(), QGuiApplication::applicationDisplayName(),
                        Shown(text), QMessageBox::Ok);
}

std::string QtHost::ChooseFile(FileDialog kind, const std::string& title, const std::string& suggestedName) {
  QFileDialog dialog(QApplication::activeWindow(), Shown(title), QDir::homePath(),
                     QStringLiteral("KRV-config (*.krv)"));
  if (kind == FileDialog::Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("krv"));
    dialog.selectFile(Shown(suggestedName));
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

void QtHost::ProcessMessages() {
  // One pass is not enough: showing a control posts a request for an update, and handling that request
  // posts the repaint itself. sync() runs a pass, lets the window system catch up and runs another, so
  // what the handler changed is on the screen before it blocks again (a status line before a write).
  QGuiApplication::sync();
}

void QtHost::Terminate() {
  // Queued, so the handler that asks for it finishes first; quitting also ends any modal loop.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace krv
