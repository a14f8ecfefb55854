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
    form().show();
    QApplication::setActiveWindow(&form());
    QApplication::processEvents();
  }
};

TEST_F(ControlRules, EveryDroppedListHasRowsOf16Pixels) {
  ShowActive();
  ui().GroupBox1->show();
  ui().GroupBox2->show();
  const QList<QComboBox*> lists = form().findChildren<QComboBox*>();
  ASSERT_FALSE(lists.isEmpty());
  for (QComboBox* list : lists) {
    SCOPED_TRACE(list->objectName().toStdString());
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
  ui().Edit18->setText(QStringLiteral("/dev/ttyUSB0"));
  ui().Edit18->show();
  // A write and a Disconnect both hide the action buttons first, the focused one among them.
  for (QPushButton* focused : {ui().BitBtn1, ui().BitBtn4}) {
    SCOPED_TRACE(focused->objectName().toStdString());
    Run([](WindowModel& m) { m.SetActionButtons(true); });
    focused->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(focused->hasFocus());
    Run([](WindowModel& m) { m.SetActionButtons(false); });
    const auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    EXPECT_FALSE(box && box->isReadOnly()) << box->objectName().toStdString() << " took the focus";
  }
}

}  // namespace
}  // namespace krv::test
