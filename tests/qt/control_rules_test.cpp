// Two rules of the design that Qt's controls do not keep by themselves: the dropped rows of every list are
// 16 pixels high, and the focus does not rest on a read-only box when the button that had it is hidden.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "support_qt/window_fixture.h"

namespace krv::test {
namespace {

class ControlRules : public WindowFixture {
 protected:
  // The window shown and active, so that focus moves as it does on the desktop.
  void ShowActive() {
    window().show();
    QApplication::setActiveWindow(&window());
    QApplication::processEvents();
  }
};

TEST_F(ControlRules, EveryDroppedListHasRowsOf16Pixels) {
  ShowActive();
  Panel(ControlId::EditorPanel)->show();
  Panel(ControlId::DevicePanel)->show();
  const QList<QComboBox*> lists = window().findChildren<QComboBox*>();
  ASSERT_FALSE(lists.isEmpty());
  for (QComboBox* list : lists) {
    SCOPED_TRACE(NameOf(list));
    if (list->count() == 0) list->addItem(QStringLiteral("COM1"));  // the port list is filled by the search
    list->show();  // the service rows' lists and the port list are shown by no step of the program
    list->showPopup();
    QAbstractItemView* rows = list->view();
    for (int i = 0; i < list->count(); ++i) {
      EXPECT_EQ(rows->visualRect(rows->model()->index(i, 0)).height(), 16) << "row " << i;
    }
    list->hidePopup();
  }
}

TEST_F(ControlRules, HidingTheFocusedButtonLeavesNoReadOnlyBoxFocused) {
  ShowActive();
  Edit(ControlId::PortBox)->setText(QStringLiteral("/dev/ttyUSB0"));
  Edit(ControlId::PortBox)->show();
  // A write and a Disconnect both hide the action buttons first, the focused one among them.
  for (QPushButton* focused : {Button(ControlId::MainButton), Button(ControlId::SendButton)}) {
    SCOPED_TRACE(NameOf(focused));
    Run([](WindowModel& m) { m.SetActionButtons(true); });
    focused->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(focused->hasFocus());
    Run([](WindowModel& m) { m.SetActionButtons(false); });
    const auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    EXPECT_FALSE(box && box->isReadOnly()) << NameOf(box) << " took the focus";
  }
}

}  // namespace
}  // namespace krv::test
