// The editor panel through its real widgets: the tab order and the fields' rules run as each is left, a
// disabled panel's fields ignore clicks, and every list reaches its field when picked or typed into.
// The rules themselves are the model's tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <vector>

#include "support_qt/window_fixture.h"

namespace krv::test {
namespace {

constexpr int kPpm = 2;

class Editor : public WindowFixture, public ::testing::WithParamInterface<char> {
 protected:
  void SetUp() override { decimalSeparator = GetParam(); }
};

TEST_P(Editor, TabWalksThePanelInItsOrderAndChecksEachFieldItLeaves) {
  Pick(List(ControlId::QuantityList), kPpm);
  Panel(ControlId::EditorPanel)->show();
  window().show();
  window().activateWindow();
  QApplication::setActiveWindow(&window());
  List(ControlId::QuantityList)->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), List(ControlId::QuantityList));

  Type(Edit(ControlId::LowerField), "-150");
  Type(Edit(ControlId::PressureField), "100");
  std::vector<ControlId> order;
  for (int i = 0; i < 8; ++i) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    order.push_back(IdOf(QApplication::focusWidget()));
  }
  // In the compact layout the pressure comes after the tag; the compensation list its panel clips is no
  // stop, so Tab leaves the panel for the station's button (shown while nothing is linked), then the main
  // button.
  using enum ControlId;
  EXPECT_EQ(order, (std::vector<ControlId>{LowerField, UpperField, OutputList, FailureList, TagField, PressureField,
                                           StationButton, MainButton}));
  EXPECT_EQ(Edit(ControlId::LowerField)->text(), "0");  // -150 is below MinLow 0 of ppm(V)
  EXPECT_EQ(Edit(ControlId::PressureField)->text(), "500");
}

TEST_P(Editor, DisabledPanelIgnoresClicksOnItsFields) {
  // While a write is verified the panel is disabled: a click on a field must not re-run its rule and
  // change the block being verified.
  Type(Edit(ControlId::UpperField), "30");
  const SettingsBlock before = state().editBlock;
  Panel(ControlId::EditorPanel)->setEnabled(false);
  Click(Edit(ControlId::UpperField));
  EXPECT_EQ(state().editBlock, before);
  EXPECT_EQ(Edit(ControlId::UpperField)->text(), "30");

  Panel(ControlId::EditorPanel)->setEnabled(true);
  Click(Edit(ControlId::UpperField));
  EXPECT_EQ(Edit(ControlId::UpperField)->text(), "20");
}

TEST_P(Editor, ListsWriteTheirFieldWhenPickedOrTypedInto) {
  SettingsBlock& block = state().editBlock;
  Run([](WindowModel& m) { m.Run(WindowCommand::ServiceRows); });  // the lists below the tag are service rows
  Pick(List(ControlId::OutputList), 1);
  EXPECT_TRUE(block.ConfigBit(bits::OutputInverted));
  Pick(List(ControlId::FailureList), 0);
  EXPECT_FALSE(block.ConfigBit(bits::FailureHigh));
  Pick(List(ControlId::TimeConstCList), 5);
  EXPECT_EQ(block.TimeConstC(), 6);
  Pick(List(ControlId::ModeList), 3);
  EXPECT_EQ(block.ModeWord(), 8);
  Pick(List(ControlId::CompensationList), 1);
  EXPECT_TRUE(block.ConfigBit(bits::CompensationOff));
  Pick(List(ControlId::CompensationList), 0);
  EXPECT_FALSE(block.ConfigBit(bits::CompensationOff));

  // Typing into an editable list leaves it without a selection and runs its handler at once.
  Type(List(ControlId::TimeConstRList)->lineEdit(), "3");
  EXPECT_EQ(List(ControlId::TimeConstRList)->currentIndex(), -1);
  EXPECT_EQ(List(ControlId::TimeConstRList)->currentText(), "3");
  EXPECT_EQ(block.TimeConstR(), 0);
  Type(List(ControlId::ModeList)->lineEdit(), "x");
  EXPECT_EQ(block.ModeWord(), 0);
  Type(List(ControlId::CompensationList)->lineEdit(), "On");
  EXPECT_TRUE(block.ConfigBit(bits::CompensationOff));
}

TEST_P(Editor, KeysTypedIntoAnEditableListStayInTheirOrder) {
  // The full layout, where both editable lists show; the keys go where the keyboard's focus is.
  Run([](WindowModel& m) { m.UseFullLayout(); });
  Panel(ControlId::EditorPanel)->show();
  window().show();
  QApplication::setActiveWindow(&window());
  for (ControlId id : {ControlId::CompensationList, ControlId::ModeList}) {
    SCOPED_TRACE(NameOf(id));
    Edit(ControlId::FilterRangeRField)->setFocus(Qt::OtherFocusReason);
    for (int tabs = 0; tabs < 3 && QApplication::focusWidget() != List(id); ++tabs) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), List(id));
    QTest::keyClick(List(id), Qt::Key_Up);
    QTest::keyClick(List(id), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(List(id), QStringLiteral("xyz"));
    EXPECT_EQ(List(id)->currentText().toStdString(), "xyz");
    EXPECT_EQ(List(id)->lineEdit()->cursorPosition(), 3);
    EXPECT_EQ(model()[id].text, "xyz");
    EXPECT_EQ(model()[id].selected, -1);
  }
  // Typed text matches no entry: the compensation is off, the mode is the first.
  EXPECT_TRUE(state().editBlock.ConfigBit(bits::CompensationOff));
}

INSTANTIATE_TEST_SUITE_P(Separators, Editor, ::testing::Values(',', '.'),
                         [](const ::testing::TestParamInfo<char>& info) {
                           return info.param == ',' ? std::string("DecimalComma") : std::string("DecimalPoint");
                         });

}  // namespace
}  // namespace krv::test
