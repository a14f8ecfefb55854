// The editor panel through its real widgets: the tab order and the fields' rules run as each is left, a
// disabled panel's fields ignore clicks, and every list reaches its field when picked or typed into.
// The rules themselves are the model's tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "support_qt/window_fixture.h"

namespace krv::test {
namespace {

constexpr int kPpm = 2;

class Editor : public WindowFixture, public ::testing::WithParamInterface<char> {
 protected:
  void SetUp() override { decimalSeparator = GetParam(); }
};

TEST_P(Editor, TabWalksThePanelInItsOrderAndChecksEachFieldItLeaves) {
  Pick(ui().ComboBox1, kPpm);
  ui().GroupBox1->show();
  form().show();
  form().activateWindow();
  QApplication::setActiveWindow(&form());
  ui().ComboBox1->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), ui().ComboBox1);

  Type(ui().Edit1, "-150");
  Type(ui().Edit20, "100");
  QStringList order;
  for (int i = 0; i < 7; ++i) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    order << QApplication::focusWidget()->objectName();
  }
  // In the compact layout the pressure comes after the tag; the compensation list its panel clips is no
  // stop, so Tab leaves the panel for the main button.
  EXPECT_EQ(order, (QStringList{"Edit1", "Edit2", "ComboBox4", "ComboBox5", "Edit5", "Edit20", "BitBtn1"}));
  EXPECT_EQ(ui().Edit1->text(), "0");  // -150 is below MinLow 0 of ppm(V)
  EXPECT_EQ(ui().Edit20->text(), "500");
}

TEST_P(Editor, DisabledPanelIgnoresClicksOnItsFields) {
  // While a write is verified the panel is disabled: a click on a field must not re-run its rule and
  // change the block being verified.
  Type(ui().Edit2, "30");
  const SettingsBlock before = state().editBlock;
  ui().GroupBox1->setEnabled(false);
  Click(ui().Edit2);
  EXPECT_EQ(state().editBlock, before);
  EXPECT_EQ(ui().Edit2->text(), "30");

  ui().GroupBox1->setEnabled(true);
  Click(ui().Edit2);
  EXPECT_EQ(ui().Edit2->text(), "20");
}

TEST_P(Editor, ListsWriteTheirFieldWhenPickedOrTypedInto) {
  SettingsBlock& block = state().editBlock;
  Run([](WindowModel& m) { m.Run(WindowCommand::ServiceRows); });  // the lists below the tag are service rows
  Pick(ui().ComboBox4, 1);
  EXPECT_TRUE(block.ConfigBit(bits::OutputInverted));
  Pick(ui().ComboBox5, 0);
  EXPECT_FALSE(block.ConfigBit(bits::FailureHigh));
  Pick(ui().ComboBox3, 5);
  EXPECT_EQ(block.TimeConstC(), 6);
  Pick(ui().ComboBox2, 3);
  EXPECT_EQ(block.ModeWord(), 8);
  Pick(ui().ComboBox8, 1);
  EXPECT_TRUE(block.ConfigBit(bits::CompensationOff));
  Pick(ui().ComboBox8, 0);
  EXPECT_FALSE(block.ConfigBit(bits::CompensationOff));

  // Typing into an editable list leaves it without a selection and runs its handler at once.
  Type(ui().ComboBox7->lineEdit(), "3");
  EXPECT_EQ(ui().ComboBox7->currentIndex(), -1);
  EXPECT_EQ(ui().ComboBox7->currentText(), "3");
  EXPECT_EQ(block.TimeConstR(), 0);
  Type(ui().ComboBox2->lineEdit(), "x");
  EXPECT_EQ(block.ModeWord(), 0);
  Type(ui().ComboBox8->lineEdit(), "On");
  EXPECT_TRUE(block.ConfigBit(bits::CompensationOff));
}

INSTANTIATE_TEST_SUITE_P(Separators, Editor, ::testing::Values(',', '.'),
                         [](const ::testing::TestParamInfo<char>& info) {
                           return info.param == ',' ? std::string("DecimalComma") : std::string("DecimalPoint");
                         });

}  // namespace
}  // namespace krv::test
