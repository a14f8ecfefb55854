#pragma once
// The real window on the model fixture's seams: the window is built around the model on first use, so a
// test can choose the decimal separator and the seams before. The user acts on the real widgets.
#include <QString>
#include <memory>

#include "qt/config_krv.h"
#include "support/model_fixture.h"

class QComboBox;
class QLineEdit;
class QWidget;

namespace krv::test {

class WindowFixture : public virtual ModelFixture {
 protected:
  WindowFixture();
  ~WindowFixture() override;

  TForm1& form();  // builds the window (running its start-up) on first use
  Ui::TForm1& ui() { return form().ui(); }
  // A model operation or timer tick run directly, then shown, as the window does after an event.
  template <typename Action>
  void Run(Action&& action) {
    action(model());
    form().Refresh();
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

  // A seam besides the model's; change it before the first form().
  bool runTimers = false;

 private:
  std::unique_ptr<TForm1> form_;
};

}  // namespace krv::test
