/*
 * Connects MainWindow to the model fixture: BuildModel makes the window own the model, and the
 * static helpers deliver synthetic events straight to a widget with sendEvent, so its handlers run
 * at once without an event loop or real focus.
 */
#include "support_qt/window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace krv::test {

WindowFixture::WindowFixture() = default;
WindowFixture::~WindowFixture() = default;

ControlId IdOf(const MainWindow& window, const QWidget* widget) {
  for (const ControlDesign& design : Design()) {
    if (window.widget(design.id) == widget) return design.id;
  }
  return ControlId::Window;
}

std::string NameOf(const MainWindow& window, const QWidget* widget) {
  const ControlId id = IdOf(window, widget);
  return id == ControlId::Window ? "?" : NameOf(id);
}

MainWindow& WindowFixture::window() {
  // Called for its side effect: the first model() runs BuildModel below, which creates window_.
  model();
  return *window_;
}

WindowModel& WindowFixture::BuildModel(const ModelDeps& deps) {
  window_ = std::make_unique<MainWindow>(deps, runTimers);
  if (buildAll) window_->BuildAll();
  // The fixture's model_ then points into the window, and ownModel_ stays empty.
  return window_->model();
}

void WindowFixture::PressButton(ControlId button) {
  auto* widget = qobject_cast<QAbstractButton*>(window().widget(button));
  // ASSERT returns from this helper only; the failure is recorded and the click is skipped.
  ASSERT_NE(widget, nullptr) << NameOf(button) << " is no button";
  widget->click();
}

void WindowFixture::Type(QLineEdit* field, const QString& text) {
  field->selectAll();
  // Backspace erases the selection, so the field is empty before the keys arrive.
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
  // The release reports no button still held.
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

void WindowFixture::Pick(QComboBox* list, int position) {
  // setCurrentIndex alone does not emit activated, the signal that handlers of a user's pick
  // listen to.
  list->setCurrentIndex(position);
  emit list->activated(position);
}

}  // namespace krv::test
