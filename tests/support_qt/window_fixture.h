#pragma once
// The real window on the model fixture's seams: the window is built around the model on first use, so a
// test can choose the decimal separator and the seams before. The user acts on the real widgets, each
// reached by its ControlId.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <memory>
#include <string>

#include "qt/main_window.h"
#include "support/model_fixture.h"

namespace krv::test {

// The control's name in messages: its design's.
inline std::string NameOf(ControlId id) { return DesignOf(id).designName; }

// The control of `id` as the class its kind is built as; null (and a failure) for another class.
template <typename Widget>
Widget* ControlOf(const MainWindow& window, ControlId id) {
  auto* control = qobject_cast<Widget*>(window.widget(id));
  if (control == nullptr) ADD_FAILURE() << NameOf(id) << " is no " << Widget::staticMetaObject.className();
  return control;
}

// The control a widget of the window is; ControlId::Window for a widget that is none.
ControlId IdOf(const MainWindow& window, const QWidget* widget);
// Its name for messages, "?" for a widget that is no control.
std::string NameOf(const MainWindow& window, const QWidget* widget);

class WindowFixture : public virtual ModelFixture {
 protected:
  WindowFixture();
  ~WindowFixture() override;

  MainWindow& window();  // builds the window (running its start-up) on first use
  QLabel* Label(ControlId id) { return ControlOf<QLabel>(window(), id); }  // labels and images
  QPushButton* Button(ControlId id) { return ControlOf<QPushButton>(window(), id); }
  QCheckBox* CheckBox(ControlId id) { return ControlOf<QCheckBox>(window(), id); }
  QLineEdit* Edit(ControlId id) { return ControlOf<QLineEdit>(window(), id); }  // fields and read-only boxes
  QComboBox* List(ControlId id) { return ControlOf<QComboBox>(window(), id); }
  QProgressBar* ProgressBar(ControlId id) { return ControlOf<QProgressBar>(window(), id); }
  QGroupBox* Panel(ControlId id) { return ControlOf<QGroupBox>(window(), id); }
  ControlId IdOf(const QWidget* widget) { return test::IdOf(window(), widget); }
  std::string NameOf(const QWidget* widget) { return test::NameOf(window(), widget); }
  static std::string NameOf(ControlId id) { return test::NameOf(id); }

  // A model operation or timer tick run directly, then shown, as the window does after an event.
  template <typename Action>
  void Run(Action&& action) {
    action(model());
    window().ShowChanges();
  }

  // The user, through the real widgets.
  static void Type(QLineEdit* field, const QString& text);  // replaces the field's text key by key
  static void Leave(QLineEdit* field);                      // Tab on to the next control
  static void Click(QWidget* widget);                       // left button pressed and released
  // Picks an entry as the drop-down does: the selection moves and the list reports it as activated.
  static void Pick(QComboBox* list, int position);

  // The model lives in the window; the road's buttons are the window's, and each tick is shown.
  WindowModel& BuildModel(const ModelDeps& deps) override;
  void PressButton(ControlId button) override;
  void CompletionTick() override {
    Run([](WindowModel& m) { m.CompletionTick(); });
  }

  // Seams besides the model's; change them before the first window().
  bool runTimers = false;
  bool buildAll = true;  // every control built at once, as the tests walk them all

 private:
  std::unique_ptr<MainWindow> window_;
};

}  // namespace krv::test
