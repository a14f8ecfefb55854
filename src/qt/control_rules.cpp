#include "qt/control_rules.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace krv {
namespace {

constexpr int kListRowHeight = 16;

// The styles draw a dropped list's rows as menu entries, 24 pixels high or more; plain rows of the
// design's height instead.
class ListRowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kListRowHeight};
  }
};

// Gives a list its rows when it is first shown: setting them builds the list's drop-down, which a list that
// start-up leaves hidden need not have yet.
class RowsOnFirstShow final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* list = static_cast<QComboBox*>(watched);
      list->removeEventFilter(this);
      list->setItemDelegate(new ListRowDelegate(list));
    }
    return false;
  }
};

}  // namespace

void ApplyControlRules(QWidget& window) {
  auto* rows = new RowsOnFirstShow(&window);
  for (QComboBox* list : window.findChildren<QComboBox*>()) list->installEventFilter(rows);
  for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
    if (box->isReadOnly()) box->setFocusPolicy(Qt::NoFocus);
  }
}

}  // namespace krv
