// The Qt window as a front end on the model: every control shows what the model holds, through every
// phase of the job, and the user's events on the real widgets reach the model.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "qt/shown_text.h"
#include "support_qt/sim_window_fixture.h"

namespace krv::test {
namespace {

class Binding : public SimWindowFixture {
 protected:
  // Start to disconnect on the window's own buttons, every control compared with the model at each step.
  void WholeJob();
};

// Every difference between a control on the screen and the model's state of it; a control not built yet
// differs only when it should be seen.
std::vector<std::string> Differences(MainWindow& window) {
  std::vector<std::string> found;
  for (const ControlDesign& design : Design()) {
    const Control& c = window.model()[design.id];
    if (!window.Built(design.id)) {
      bool seen = true;
      for (ControlId id = design.id; id != ControlId::Window; id = DesignOf(id).parent) seen &= window.model()[id].shown;
      if (seen) found.push_back(NameOf(design.id) + " not built");
      continue;
    }
    QWidget* w = window.widget(design.id);
    const auto differ = [&](const char* what) { found.push_back(NameOf(design.id) + " " + what); };
    const QString text = Shown(c.text);
    if (w->geometry() != QRect(c.rect.left, c.rect.top, c.rect.width, c.rect.height)) differ("rect");
    if (w->isHidden() == c.shown) differ("shown");
    if (w->isEnabled() != c.enabled) differ("enabled");
    switch (design.kind) {
      case ControlKind::Label:
        if (static_cast<QLabel*>(w)->text() != text) differ("text");
        break;
      case ControlKind::Button:
        if (static_cast<QPushButton*>(w)->text() != text) differ("text");
        break;
      case ControlKind::CheckBox:
        if (static_cast<QCheckBox*>(w)->isChecked() != c.ticked) differ("ticked");
        break;
      case ControlKind::Field:
      case ControlKind::ReadOnlyBox:
        if (static_cast<QLineEdit*>(w)->text() != text) differ("text");
        break;
      case ControlKind::DropDownList:
      case ControlKind::EditableList: {
        auto* list = static_cast<QComboBox*>(w);
        if (list->count() != static_cast<int>(c.items.size())) differ("items");
        for (int i = 0; i < list->count() && i < static_cast<int>(c.items.size()); ++i) {
          if (list->itemText(i) != Shown(c.items[static_cast<std::size_t>(i)])) differ("items");
        }
        if (list->currentIndex() != c.selected) differ("selected");
        if (list->currentText() != text) differ("text");
        break;
      }
      case ControlKind::ProgressBar:
        if (static_cast<QProgressBar*>(w)->value() != c.progress) differ("progress");
        break;
      case ControlKind::Panel:
        if (static_cast<QGroupBox*>(w)->title() != text) differ("title");
        break;
      case ControlKind::Image:
        break;
    }
  }
  if (window.size() != QSize(window.model().ClientWidth(), window.model().ClientHeight())) found.push_back("window size");
  return found;
}

TEST_F(Binding, EveryControlShowsTheModelThroughTheWholeJob) { WholeJob(); }

// The window as the program builds it, each control when it is first seen.
TEST_F(Binding, ControlsBuiltWhenFirstSeenShowTheModelThroughTheWholeJob) {
  buildAll = false;
  WholeJob();
}

void Binding::WholeJob() {
  StartSim();
  EXPECT_EQ(Differences(window()), std::vector<std::string>{}) << "start-up";
  FindAdapter();
  EXPECT_EQ(Differences(window()), std::vector<std::string>{}) << "adapter found";

  // Linking, with the reply still awaited: status line, progress bar, disabled monitoring box.
  host.answers.push_back(true);
  Button(ControlId::MainButton)->click();
  Ticks(3);
  EXPECT_EQ(ProgressBar(ControlId::ProgressBar)->value(), 60);
  EXPECT_EQ(Differences(window()), std::vector<std::string>{}) << "reading";
  Ticks(3);
  EXPECT_EQ(Differences(window()), std::vector<std::string>{}) << "connected";

  Button(ControlId::CopyButton)->click();
  Click(Label(ControlId::EnglishFlagSmall));
  EXPECT_EQ(Differences(window()), std::vector<std::string>{}) << "copied, English";

  CheckBox(ControlId::MonitorBox)->click();
  Run([](WindowModel& m) { m.LiveTick(); });
  EXPECT_FALSE(Edit(ControlId::LiveValueBox)->text().isEmpty());
  EXPECT_EQ(Differences(window()), std::vector<std::string>{}) << "monitoring";

  Send();
  EXPECT_FALSE(CheckBox(ControlId::MonitorBox)->isChecked());
  EXPECT_EQ(Differences(window()), std::vector<std::string>{}) << "written and verified";

  Button(ControlId::MainButton)->click();
  EXPECT_EQ(Button(ControlId::MainButton)->text(), "Connect");
  EXPECT_EQ(Differences(window()), std::vector<std::string>{}) << "disconnected";
}

TEST_F(Binding, StatusLineIsOnTheScreenBeforeTheWriteBlocks) {
  StartSim();
  FindAdapter();
  Link();
  // The first data byte goes out long after the status line was set: by then the screen must show it.
  QString shownWhileWriting;
  clock.onSleep = [this, &shownWhileWriting] {
    Sim().Pump();
    if (shownWhileWriting.isEmpty() && state().verifyPending == false && ProgressBar(ControlId::ProgressBar)->isVisibleTo(&window())) {
      shownWhileWriting = Label(ControlId::TransferStatus)->text();
    }
  };
  Button(ControlId::SendButton)->click();
  EXPECT_EQ(shownWhileWriting, QString::fromUtf8("Zapis danych ..."));
}

TEST_F(Binding, UserEventsOnTheWidgetsReachTheModel) {
  window();
  // A typed field: keys, then leaving it runs its rule.
  Type(Edit(ControlId::LowerField), "-150");
  EXPECT_EQ(model()[ControlId::LowerField].text, "-150");
  Leave(Edit(ControlId::LowerField));
  EXPECT_EQ(Edit(ControlId::LowerField)->text(), "-120");
  EXPECT_EQ(state().editBlock.RangeLow(), -120.0f);
  // A list picked from.
  Pick(List(ControlId::QuantityList), 2);
  EXPECT_EQ(model()[ControlId::QuantityList].selected, 2);
  EXPECT_TRUE(Edit(ControlId::PressureField)->isVisibleTo(Panel(ControlId::EditorPanel)));
  // An editable list typed into, in the full layout (the compact one clips it).
  Run([](WindowModel& m) { m.Run(WindowCommand::ServiceRows); });
  Type(List(ControlId::CompensationList)->lineEdit(), "x");
  EXPECT_EQ(model()[ControlId::CompensationList].selected, -1);
  EXPECT_EQ(List(ControlId::CompensationList)->currentText(), "x");
  // A flag clicked.
  Click(Label(ControlId::EnglishFlagSmall));
  EXPECT_TRUE(state().english);
  EXPECT_EQ(Panel(ControlId::EditorPanel)->title(), "Editable Settings");
  // The main button: the search's first box is asked.
  Button(ControlId::MainButton)->click();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].caption, "Linking with SB-7740R");
}

}  // namespace
}  // namespace krv::test
