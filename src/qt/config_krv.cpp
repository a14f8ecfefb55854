#include "qt/config_krv.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "qt/shown_text.h"

// Q_INIT_RESOURCE declares the registration function in the scope it is used in: keep it global.
static void InitFlagResources() { Q_INIT_RESOURCE(flags); }

namespace {

constexpr std::chrono::milliseconds kCompletionTick{1000};
constexpr std::chrono::milliseconds kLiveTick{3000};

// The client area of the compact layout (the designed 849 x 380 window less its frame) and the panel
// heights that go with it; rows below them are clipped.
constexpr int kCompactClientWidth = 833;
constexpr int kCompactClientHeight = 342;
constexpr int kCompactEditorHeight = 250;
constexpr int kCompactDeviceHeight = 310;

// Designer forms carry point sizes only; the design's fonts are character heights in pixels.
QFont PixelFont(const QString& family, int pixels, bool bold = false) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QPixmap FlagPixmap(const QString& resource, const QSize& size, qreal ratio) {
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QSvgRenderer svg(resource);
  QPainter painter(&pixmap);
  svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}

}  // namespace

TForm1::TForm1(const krv::WindowDeps& deps, QWidget* parent)
    : QWidget(parent),
      deps_(deps),
      link_(deps.clock, deps.backendFactory),
      transfers_(state_, link_, deps.clock, *this) {
  ui_.setupUi(this);
  state_.decimalSeparator = deps.decimalSeparator;
  ApplyDesignFonts();
  LoadFlags();
  ConnectControls();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kCompletionTick);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(kLiveTick);
  connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);

  FormCreate();

  if (deps.runTimers) {
    Timer1->start();
    Timer2->start();
  }
}

TForm1::~TForm1() = default;

void TForm1::ApplyDesignFonts() {
  // The design's face exists on Windows only. Elsewhere the Arial-metric family keeps the captions
  // within their labels, where a general fallback face would run wider.
  static const bool substituted = [] {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    return true;
  }();
  (void)substituted;
  setFont(PixelFont(QStringLiteral("MS Sans Serif"), 14));
  ui_.GroupBox2->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 13));
  ui_.Label39->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 20));
  ui_.Edit21->setFont(PixelFont(QStringLiteral("Courier New"), 27, true));
}

void TForm1::LoadFlags() {
  InitFlagResources();
  const qreal ratio = devicePixelRatioF();
  ui_.Image1->setPixmap(FlagPixmap(QStringLiteral(":/flags/pl-large.svg"), ui_.Image1->size(), ratio));
  ui_.Image2->setPixmap(FlagPixmap(QStringLiteral(":/flags/en-large.svg"), ui_.Image2->size(), ratio));
  ui_.Image3->setPixmap(FlagPixmap(QStringLiteral(":/flags/pl-small.svg"), ui_.Image3->size(), ratio));
  ui_.Image4->setPixmap(FlagPixmap(QStringLiteral(":/flags/en-small.svg"), ui_.Image4->size(), ratio));
}

void TForm1::ConnectControls() {
  connect(ui_.BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
  connect(ui_.BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
  connect(ui_.BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
  // toggled, not clicked: the handler must also run when a transfer unticks the box.
  connect(ui_.CheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);

  for (QWidget* clickable : {static_cast<QWidget*>(ui_.Image3), static_cast<QWidget*>(ui_.Image4)}) {
    clickable->installEventFilter(this);
  }
  for (QLineEdit* field : {ui_.Edit1, ui_.Edit2, ui_.Edit20, ui_.Edit5, ui_.Edit4, ui_.Edit3}) {
    field->installEventFilter(this);
  }

  const std::pair<QComboBox*, Handler> lists[] = {
      {ui_.ComboBox1, &TForm1::ComboBox1Change}, {ui_.ComboBox4, &TForm1::ComboBox4Change},
      {ui_.ComboBox5, &TForm1::ComboBox5Change}, {ui_.ComboBox3, &TForm1::ComboBox3Change},
      {ui_.ComboBox7, &TForm1::ComboBox7Change}, {ui_.ComboBox2, &TForm1::ComboBox2Change},
      {ui_.ComboBox8, &TForm1::ComboBox8Change},
  };
  for (const auto& [box, handler] : lists) {
    // activated comes from the user alone; currentIndexChanged would also fire for the program's own
    // selections in ShowEditSettings.
    connect(box, &QComboBox::activated, this, handler);
    if (!box->isEditable()) continue;
    // Typing into an editable list leaves it without a selection, and its handler runs at once.
    box->setCompleter(nullptr);
    connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, box = box, handler = handler] {
      QLineEdit* line = box->lineEdit();
      const QString typed = line->text();
      const int cursor = line->cursorPosition();
      {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(-1);
        line->setText(typed);
        line->setCursorPosition(cursor);
      }
      (this->*handler)();
    });
  }
}

TForm1::Handler TForm1::FieldHandler(const QObject* widget) const {
  if (widget == ui_.Edit1) return &TForm1::Edit1Change;
  if (widget == ui_.Edit2) return &TForm1::Edit2Change;
  if (widget == ui_.Edit20) return &TForm1::Edit20Change;
  if (widget == ui_.Edit5) return &TForm1::Edit5Change;
  if (widget == ui_.Edit4) return &TForm1::Edit4Change;
  if (widget == ui_.Edit3) return &TForm1::Edit3Change;
  return nullptr;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Qt hands a disabled control's mouse events to its filters too; a field of the panel disabled
  // during a write must not run its rule and change the block being verified.
  if (!static_cast<QWidget*>(watched)->isEnabled()) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* widget = static_cast<QWidget*>(watched);
    // A click is a left-button release over the control that was pressed.
    if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
      if (watched == ui_.Image3) {
        Image3Click();
      } else if (watched == ui_.Image4) {
        Image4Click();
      } else if (Handler handler = FieldHandler(watched)) {
        (this->*handler)();
      }
    }
  } else if (event->type() == QEvent::FocusOut) {
    // Leaving a field means moving to another control. A message box or another window taking the
    // focus is no exit: the conversion error box of Edit2Change would otherwise run it again.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      if (Handler handler = FieldHandler(watched)) (this->*handler)();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::FormCreate() {
  state_.english = false;
  setWindowTitle(QString::fromUtf8(krv::txt::kCaption) + QString::fromUtf8(krv::txt::kCaptionSuffix));

  resize(kCompactClientWidth, kCompactClientHeight);
  ui_.GroupBox1->resize(ui_.GroupBox1->width(), kCompactEditorHeight);
  ui_.GroupBox2->resize(ui_.GroupBox2->width(), kCompactDeviceHeight);
  // The service rows. The compensation rows are not hidden: the panels' new heights clip them.
  for (QWidget* serviceRow : std::initializer_list<QWidget*>{
           ui_.Label12, ui_.Label13, ui_.Label15, ui_.Label16, ui_.Label14, ui_.Label17, ui_.Label27,
           ui_.Label28, ui_.Label34, ui_.Label36, ui_.Label29, ui_.Label35, ui_.Label44, ui_.Label45,
           ui_.ComboBox2, ui_.ComboBox3, ui_.ComboBox7, ui_.Edit3, ui_.Edit4, ui_.Edit15, ui_.Edit16,
           ui_.Edit17, ui_.Edit19, ui_.Edit22}) {
    serviceRow->hide();
  }

  ui_.BitBtn1->setText(krv::Shown(krv::txt::kStart));
  krv::ResetEditBlock(state_.editBlock);
  ApplyLanguage();
  state_.rescanRequested = false;
}

void TForm1::SetActionButtons(bool visible) {
  ui_.BitBtn1->setVisible(visible);
  ui_.BitBtn3->setVisible(visible);
  ui_.BitBtn4->setVisible(visible);
}

void TForm1::ShowTransferStatus(const std::string& text) {
  ui_.Label41->setText(krv::Shown(text));
  ui_.Label41->show();
}

void TForm1::HideTransferStatus() { ui_.Label41->hide(); }

void TForm1::SetProgress(int position) {
  // QProgressBar ignores a value outside its range instead of pinning it.
  ui_.ProgressBar1->setValue(std::clamp(position, 0, krv::kProgressMax));
}

int TForm1::Progress() const { return std::max(ui_.ProgressBar1->value(), 0); }

void TForm1::ShowProgress(bool shown) { ui_.ProgressBar1->setVisible(shown); }

void TForm1::SetEditorEnabled(bool enabled) { ui_.GroupBox1->setEnabled(enabled); }

void TForm1::ShowLiveBox(bool shown) {
  if (shown) ui_.Edit21->clear();
  ui_.Edit21->setVisible(shown);
  ui_.Label43->setVisible(shown);
}

std::string TForm1::LiveUnitLabel() const { return ui_.Label30->text().toStdString(); }

void TForm1::SetLiveText(const std::string& text) { ui_.Edit21->setText(QString::fromStdString(text)); }

void TForm1::UntickMonitorBox() { ui_.CheckBox1->setChecked(false); }

void TForm1::ProcessMessages() { deps_.host.ProcessMessages(); }
