#include "qt/config_krv.h"

#include <QComboBox>
#include <QAction>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QResource>
#include <QSignalBlocker>
#include <QTimer>

#include "qt/control_rules.h"
#include "qt/design_fonts.h"
#include "qt/trend_window.h"
#include "qt/shown_text.h"

// Q_INIT_RESOURCE declares the registration function in the scope it is used in: keep it global.
static void InitFlagResources() { Q_INIT_RESOURCE(flags); }

using krv::ControlId;
using krv::ControlKind;

namespace {

// The flag's pixels as rendered at build time for this screen's scale, `size` or twice it (see
// src/qt/flags); a null picture when they are missing or of another size.
QPixmap FlagPixmap(const QString& name, const QSize& size, qreal ratio) {
  const int scale = ratio > 1 ? 2 : 1;
  const QString suffix = scale > 1 ? QStringLiteral("@2x") : QString();
  const QResource raw(QStringLiteral(":/flags/%1%2.argb").arg(name, suffix));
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

QStringList ShownItems(const std::vector<std::string>& items) {
  QStringList shown;
  for (const std::string& item : items) shown << krv::Shown(item);
  return shown;
}

QStringList ItemsOf(const QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

}  // namespace

// Shows the model's state before every box and every message turn, so what a handler changed is on the
// screen while it waits for the user or blocks on the line.
class TForm1::RefreshingHost final : public krv::Host {
 public:
  RefreshingHost(TForm1& form, krv::Host& host) : form_(form), host_(host) {}
  bool Ask(const std::string& caption, const std::string& text, krv::Buttons buttons) override {
    form_.Refresh();
    return host_.Ask(caption, text, buttons);
  }
  void ErrorBox(const std::string& text) override {
    form_.Refresh();
    host_.ErrorBox(text);
  }
  void ProcessMessages() override {
    form_.Refresh();
    host_.ProcessMessages();
  }
  std::string ChooseFile(krv::FileDialog kind, const std::string& title, const std::string& suggestedName) override {
    form_.Refresh();
    return host_.ChooseFile(kind, title, suggestedName);
  }
  std::string ChooseRecording(krv::FileDialog kind, const std::string& title, const std::string& suggestedName) override {
    form_.Refresh();
    return host_.ChooseRecording(kind, title, suggestedName);
  }
  void Repaint() override {
    form_.Refresh();
    form_.repaint();  // painted now, with no event handled
  }
  void Terminate() override { host_.Terminate(); }

 private:
  TForm1& form_;
  krv::Host& host_;
};

TForm1::TForm1(const krv::ModelDeps& deps, bool runTimers, QWidget* parent) : QWidget(parent) {
  krv::UseDesignFont();
  ui_.setupUi(this);
  for (const krv::ControlDesign& design : krv::Design()) {
    widgets_[static_cast<std::size_t>(design.id)] = findChild<QWidget*>(QString::fromLatin1(design.designName));
    Q_ASSERT(widgets_[static_cast<std::size_t>(design.id)]);
  }
  krv::ApplyDesignFonts(ui_);
  krv::ApplyControlRules(*this);
  LoadFlags();

  host_ = std::make_unique<RefreshingHost>(*this, deps.host);
  model_ = std::make_unique<krv::WindowModel>(krv::ModelDeps{
      .clock = deps.clock,
      .host = *host_,
      .backendFactory = deps.backendFactory,
      .listPorts = deps.listPorts,
      .settingsFile = deps.settingsFile,
      .decimalSeparator = deps.decimalSeparator,
      .now = deps.now,
  });
  setWindowTitle(krv::Shown(model_->Caption()));
  AddFileCommands();
  commands_ = std::make_unique<krv::WindowCommands>(this, widget(ControlId::LiveValueBox), *model_, [this] { Refresh(); });
  Refresh();
  ConnectControls();

  completionTimer_ = new QTimer(this);
  completionTimer_->setObjectName(QStringLiteral("Timer1"));
  completionTimer_->setInterval(krv::kCompletionTickPeriod);
  connect(completionTimer_, &QTimer::timeout, this, [this] { Forward([](krv::WindowModel& m) { m.CompletionTick(); }); });
  liveTimer_ = new QTimer(this);
  liveTimer_->setObjectName(QStringLiteral("Timer2"));
  liveTimer_->setInterval(krv::kLiveTickPeriod);
  connect(liveTimer_, &QTimer::timeout, this, [this] { Forward([](krv::WindowModel& m) { m.LiveTick(); }); });
  if (runTimers) {
    completionTimer_->start();
    liveTimer_->start();
  }
}

TForm1::~TForm1() = default;

void TForm1::LoadFlags() {
  InitFlagResources();
  const qreal ratio = devicePixelRatioF();
  ui_.Image1->setPixmap(FlagPixmap(QStringLiteral("pl-large"), ui_.Image1->size(), ratio));
  ui_.Image2->setPixmap(FlagPixmap(QStringLiteral("en-large"), ui_.Image2->size(), ratio));
  ui_.Image3->setPixmap(FlagPixmap(QStringLiteral("pl-small"), ui_.Image3->size(), ratio));
  ui_.Image4->setPixmap(FlagPixmap(QStringLiteral("en-small"), ui_.Image4->size(), ratio));
}

template <typename Event>
void TForm1::Forward(Event&& event) {
  event(*model_);
  Refresh();
}

void TForm1::AddFileCommands() {
  for (std::size_t i = 0; i < krv::kFileCommands.size(); ++i) {
    const krv::FileCommandInfo info = krv::kFileCommands[i];
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(QString::fromLatin1(info.shortcut)));
    // The shortcut works wherever the focus is in the window, the panel's menu offers the same entry.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    QWidget* panel = info.command == krv::FileCommand::SaveDeviceSettings ? ui_.GroupBox2 : ui_.GroupBox1;
    panel->setContextMenuPolicy(Qt::ActionsContextMenu);
    panel->addAction(action);
    connect(action, &QAction::triggered, this,
            [this, command = info.command] { Forward([command](krv::WindowModel& m) { m.Run(command); }); });
    fileActions_[i] = action;
  }
}

void TForm1::ConnectControls() {
  for (const krv::ControlDesign& design : krv::Design()) {
    const ControlId id = design.id;
    QWidget* w = widget(id);
    switch (design.kind) {
      case ControlKind::Button:
        connect(static_cast<QPushButton*>(w), &QPushButton::clicked, this,
                [this, id] { Forward([id](krv::WindowModel& m) { m.Click(id); }); });
        break;
      case ControlKind::CheckBox:
        // toggled comes from the user alone here: the window's own updates are made with signals blocked.
        connect(static_cast<QCheckBox*>(w), &QCheckBox::toggled, this,
                [this, id](bool ticked) { Forward([id, ticked](krv::WindowModel& m) { m.Toggle(id, ticked); }); });
        break;
      case ControlKind::Image:
        w->installEventFilter(this);
        break;
      case ControlKind::Field: {
        auto* field = static_cast<QLineEdit*>(w);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this, id](const QString& text) {
          Forward([id, text](krv::WindowModel& m) { m.Type(id, text.toStdString()); });
        });
        break;
      }
      case ControlKind::DropDownList:
      case ControlKind::EditableList: {
        auto* list = static_cast<QComboBox*>(w);
        // activated comes from the user alone; the window's own selections do not raise it.
        connect(list, &QComboBox::activated, this,
                [this, id](int position) { Forward([id, position](krv::WindowModel& m) { m.Pick(id, position); }); });
        if (list->isEditable()) {
          list->setCompleter(nullptr);
          connect(list->lineEdit(), &QLineEdit::textEdited, this, [this, id](const QString& text) {
            Forward([id, text](krv::WindowModel& m) { m.Type(id, text.toStdString()); });
          });
        }
        break;
      }
      default:
        break;
    }
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const auto* w = static_cast<QWidget*>(watched);
  // Qt hands a disabled control's mouse events to its filters too.
  if (!w->isEnabled()) return QWidget::eventFilter(watched, event);
  const auto found = std::find(widgets_.begin(), widgets_.end(), w);
  if (found == widgets_.end()) return QWidget::eventFilter(watched, event);
  const auto id = static_cast<ControlId>(found - widgets_.begin());

  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A click is a left-button release over the control that was pressed.
    if (mouse->button() == Qt::LeftButton && w->rect().contains(mouse->position().toPoint())) {
      Forward([id](krv::WindowModel& m) { m.Click(id); });
    }
  } else if (event->type() == QEvent::FocusOut) {
    // Leaving a field means moving to another control. A message box or another window taking the
    // focus is no exit: the conversion error box of the upper range would otherwise run it again.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      Forward([id](krv::WindowModel& m) { m.Leave(id); });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::Refresh() {
  if (!model_) return;
  const std::vector<ControlId> changed = model_->TakeChanges();
  for (ControlId id : changed) ShowControl(id);
  for (std::size_t i = 0; i < krv::kFileCommands.size(); ++i) {
    const krv::FileCommand command = krv::kFileCommands[i].command;
    fileActions_[i]->setText(krv::Shown(model_->Label(command)));
    fileActions_[i]->setEnabled(model_->Available(command));
  }
  if (commands_) commands_->Refresh();
  const QSize client(model_->ClientWidth(), model_->ClientHeight());
  if (size() != client) resize(client);
}

void TForm1::ShowControl(ControlId id) {
  const krv::Control& c = model()[id];
  const krv::ControlDesign& design = krv::DesignOf(id);
  QWidget* w = widget(id);
  const QSignalBlocker quiet(w);
  const QString text = krv::Shown(c.text);

  switch (design.kind) {
    case ControlKind::Label:
      static_cast<QLabel*>(w)->setText(text);
      break;
    case ControlKind::Image:
      break;
    case ControlKind::Button:
      static_cast<QPushButton*>(w)->setText(text);
      break;
    case ControlKind::CheckBox:
      static_cast<QCheckBox*>(w)->setChecked(c.ticked);
      break;
    case ControlKind::Field:
    case ControlKind::ReadOnlyBox: {
      auto* field = static_cast<QLineEdit*>(w);
      // Setting the same text again would move the cursor of a field being typed into.
      if (field->text() != text) field->setText(text);
      break;
    }
    case ControlKind::DropDownList:
    case ControlKind::EditableList: {
      auto* list = static_cast<QComboBox*>(w);
      const QStringList items = ShownItems(c.items);
      if (ItemsOf(list) != items) {
        list->clear();
        list->addItems(items);
      }
      if (list->currentIndex() != c.selected) list->setCurrentIndex(c.selected);
      if (list->isEditable() && list->currentText() != text) {
        QLineEdit* line = list->lineEdit();
        const int cursor = line->cursorPosition();
        line->setText(text);
        line->setCursorPosition(cursor);
      }
      break;
    }
    case ControlKind::ProgressBar:
      static_cast<QProgressBar*>(w)->setValue(c.progress);
      break;
    case ControlKind::Panel:
      static_cast<QGroupBox*>(w)->setTitle(text);
      break;
  }
  const QRect rect(c.rect.left, c.rect.top, c.rect.width, c.rect.height);
  if (w->geometry() != rect) w->setGeometry(rect);
  if (w->isEnabled() != c.enabled) w->setEnabled(c.enabled);
  // setVisible on a control inside a hidden panel would not tell; isHidden is the control's own flag.
  if (w->isHidden() == c.shown) w->setVisible(c.shown);
}
