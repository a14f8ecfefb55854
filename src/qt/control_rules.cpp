#include "qt/control_rules.h"

#include <QComboBox>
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

}  // namespace

void ApplyControlRules(QWidget& window) {
  for (QComboBox* list : window.findChildren<QComboBox*>()) list->setItemDelegate(new ListRowDelegate(list));
  for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
    if (box->isReadOnly()) box->setFocusPolicy(Qt::NoFocus);
  }
}

}  // namespace krv
