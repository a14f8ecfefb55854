#include "qt/control_factory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QResource>
#include <QStyledItemDelegate>

#include "qt/design_fonts.h"

// Q_INIT_RESOURCE declares the registration function in the scope it is used in: keep it global.
static void InitFlagResources() { Q_INIT_RESOURCE(flags); }

namespace krv {
namespace {

// The picture's pixels as rendered at build time (see src/qt/flags) at `size`, or twice it for a screen
// that scales; a null picture when they are missing or of another size.
QPixmap PicturePixmap(Picture picture, const QSize& size, qreal ratio) {
  static const bool registered = (InitFlagResources(), true);
  (void)registered;
  const QString name = picture == Picture::PolishFlag ? QStringLiteral("pl") : QStringLiteral("en");
  const int scale = ratio > 1 ? 2 : 1;
  const QResource raw(QStringLiteral(":/flags/%1-%2x%3%4.argb")
                          .arg(name)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(scale > 1 ? QStringLiteral("@2x") : QString()));
  const QSize pixels = size * scale;
  if (raw.compressionAlgorithm() != QResource::NoCompression ||
      raw.size() != qint64{pixels.width()} * pixels.height() * 4) {
    return {};
  }
  QPixmap pixmap = QPixmap::fromImage(
      QImage(raw.data(), pixels.width(), pixels.height(), QImage::Format_ARGB32_Premultiplied));
  pixmap.setDevicePixelRatio(scale);
  return pixmap;
}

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

QWidget* MakeLabel(const ControlDesign&, QWidget* parent) { return new QLabel(parent); }

QWidget* MakeImage(const ControlDesign& design, QWidget* parent) {
  auto* image = new QLabel(parent);
  image->setScaledContents(true);
  if (design.clickable) image->setCursor(Qt::PointingHandCursor);
  const QSize size(design.rect.width, design.rect.height);
  if (design.picture != Picture::None) {
    image->setPixmap(PicturePixmap(design.picture, size, parent->devicePixelRatioF()));
  }
  return image;
}

QWidget* MakeButton(const ControlDesign&, QWidget* parent) { return new QPushButton(parent); }

QWidget* MakeCheckBox(const ControlDesign&, QWidget* parent) { return new QCheckBox(parent); }

QWidget* MakeField(const ControlDesign& design, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  if (const int most = MaxLength(design.id); most > 0) field->setMaxLength(most);
  return field;
}

// No read-only box takes the focus, so hiding the focused button (as a write or a Disconnect does) hands
// it on to a control the user can use.
QWidget* MakeReadOnlyBox(const ControlDesign&, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setReadOnly(true);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

QWidget* MakeList(const ControlDesign& design, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setMaxVisibleItems(kListRowsShown);
  if (design.kind == ControlKind::EditableList) {
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setCompleter(nullptr);
  }
  list->installEventFilter(new RowsOnFirstShow(list));
  return list;
}

QWidget* MakeProgressBar(const ControlDesign&, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, kProgressMax);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

QWidget* MakePanel(const ControlDesign&, QWidget* parent) {
  auto* panel = new QGroupBox(parent);
  panel->setAutoFillBackground(true);
  return panel;
}

using Factory = QWidget* (*)(const ControlDesign&, QWidget*);

Factory FactoryOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return MakeLabel;
    case ControlKind::Image: return MakeImage;
    case ControlKind::Button: return MakeButton;
    case ControlKind::CheckBox: return MakeCheckBox;
    case ControlKind::Field: return MakeField;
    case ControlKind::ReadOnlyBox: return MakeReadOnlyBox;
    case ControlKind::DropDownList:
    case ControlKind::EditableList: return MakeList;
    case ControlKind::ProgressBar: return MakeProgressBar;
    case ControlKind::Panel: return MakePanel;
  }
  return MakeLabel;
}

}  // namespace

QWidget* MakeControl(const ControlDesign& design, QWidget* parent) {
  QWidget* control = FactoryOf(design.kind)(design, parent);
  control->setGeometry(design.rect.left, design.rect.top, design.rect.width, design.rect.height);
  // Only a font other than the inherited one is set: a panel's font reaches its rows, built after it.
  const QFont font = DesignFont(design.font);
  if (control->font() != font) control->setFont(font);
  return control;
}

}  // namespace krv
