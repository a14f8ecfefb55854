#include "qt/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QVariant>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <vector>

#include "qt/control_factory.h"
#include "qt/design_fonts.h"
#include "qt/shown_text.h"

namespace krv {
namespace {

QStringList ShownItems(const std::vector<std::string>& items) {
  QStringList shown;
  for (const std::string& item : items) shown << Shown(item);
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
class MainWindow::ShowingHost final : public Host {
 public:
  ShowingHost(MainWindow& window, Host& host) : window_(window), host_(host) {}
  bool Ask(const std::string& caption, const std::string& text, Buttons buttons) override {
    window_.ShowChanges();
    return host_.Ask(caption, text, buttons);
  }
  void ErrorBox(const std::string& text) override {
    window_.ShowChanges();
    host_.ErrorBox(text);
  }
  bool OpenDocument(const std::string& path) override {
    window_.ShowChanges();
    return host_.OpenDocument(path);
  }
  void ProcessMessages() override {
    window_.ShowChanges();
    host_.ProcessMessages();
  }
  std::string ChooseFile(const FileChoice& choice) override {
    window_.ShowChanges();
    return host_.ChooseFile(choice);
  }
  int ChooseFromTable(const TableChoice& table) override {
    window_.ShowChanges();
    return host_.ChooseFromTable(table);
  }
  void Repaint() override {
    window_.ShowChanges();
    window_.repaint();  // painted now, with no event handled
  }
  void Terminate() override { host_.Terminate(); }

 private:
  MainWindow& window_;
  Host& host_;
};

MainWindow::MainWindow(const ModelDeps& deps, bool runTimers, QWidget* parent) : QWidget(parent) {
  UseDesignFont();

  host_ = std::make_unique<ShowingHost>(*this, deps.host);
  model_ = std::make_unique<WindowModel>(ModelDeps{
      .clock = deps.clock,
      .host = *host_,
      .backendFactory = deps.backendFactory,
      .listPorts = deps.listPorts,
      .settingsFile = deps.settingsFile,
      .decimalSeparator = deps.decimalSeparator,
      .now = deps.now,
  });
  setWindowTitle(Shown(model_->Caption()));
  commands_ = std::make_unique<WindowCommands>(this, *model_, [this] { ShowChanges(); });
  // The controls seen at start are built here; the panels hidden at start, and the controls in them,
  // when they are first shown.
  ShowChanges();

  completionTimer_ = new QTimer(this);
  completionTimer_->setInterval(kCompletionTickPeriod);
  connect(completionTimer_, &QTimer::timeout, this, [this] { Forward([](WindowModel& m) { m.CompletionTick(); }); });
  liveTimer_ = new QTimer(this);
  liveTimer_->setInterval(kLiveTickPeriod);
  connect(liveTimer_, &QTimer::timeout, this, [this] { Forward([](WindowModel& m) { m.LiveTick(); }); });
  if (runTimers) {
    completionTimer_->start();
    liveTimer_->start();
  }
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::widget(ControlId id) const {
  QWidget* w = widgets_[static_cast<std::size_t>(id)];
  return w != nullptr ? w : const_cast<MainWindow*>(this)->Build(id);
}

void MainWindow::BuildAll() {
  for (const ControlDesign& design : Design()) widget(design.id);
}

bool MainWindow::Seen(ControlId id) const {
  for (; id != ControlId::Window; id = DesignOf(id).parent) {
    if (!(*model_)[id].shown) return false;
  }
  return true;
}

QWidget* MainWindow::Build(ControlId id) {
  const ControlDesign& design = DesignOf(id);
  QWidget* parent = design.parent == ControlId::Window ? this : widget(design.parent);
  QWidget* w = MakeControl(design, parent);
  widgets_[static_cast<std::size_t>(id)] = w;
  // Tab goes through the built controls in the design's order.
  if (design.tabOrder >= 0) {
    std::vector<ControlId> tabbed;
    for (const ControlDesign& other : Design()) {
      if (other.tabOrder >= 0 && Built(other.id)) tabbed.push_back(other.id);
    }
    std::sort(tabbed.begin(), tabbed.end(),
              [](ControlId x, ControlId y) { return DesignOf(x).tabOrder < DesignOf(y).tabOrder; });
    for (std::size_t i = 1; i < tabbed.size(); ++i) setTabOrder(widget(tabbed[i - 1]), widget(tabbed[i]));
  }
  Connect(id, w);
  if (commands_) commands_->ControlBuilt(id, w);
  if (model_) ShowControl(id);
  return w;
}

template <typename Event>
void MainWindow::Forward(Event&& event) {
  event(*model_);
  ShowChanges();
}

void MainWindow::Connect(ControlId id, QWidget* w) {
  switch (DesignOf(id).kind) {
    case ControlKind::Button:
      connect(static_cast<QPushButton*>(w), &QPushButton::clicked, this, [this, id] {
        if (const std::optional<WindowCommand> command = WindowModel::CommandOf(id)) {
          commands_->Run(*command);
          return;
        }
        Forward([id](WindowModel& m) { m.Click(id); });
      });
      break;
    case ControlKind::CheckBox:
      // toggled comes from the user alone here: the window's own updates are made with signals blocked.
      connect(static_cast<QCheckBox*>(w), &QCheckBox::toggled, this,
              [this, id](bool ticked) { Forward([id, ticked](WindowModel& m) { m.Toggle(id, ticked); }); });
      break;
    case ControlKind::Image:
      w->installEventFilter(this);
      break;
    case ControlKind::Field: {
      auto* field = static_cast<QLineEdit*>(w);
      field->installEventFilter(this);
      connect(field, &QLineEdit::textEdited, this, [this, id](const QString& text) {
        Forward([id, text](WindowModel& m) { m.Type(id, text.toStdString()); });
      });
      break;
    }
    case ControlKind::DropDownList:
    case ControlKind::EditableList: {
      auto* list = static_cast<QComboBox*>(w);
      // activated comes from the user alone; the window's own selections do not raise it.
      connect(list, &QComboBox::activated, this,
              [this, id](int position) { Forward([id, position](WindowModel& m) { m.Pick(id, position); }); });
      if (list->isEditable()) {
        connect(list->lineEdit(), &QLineEdit::textEdited, this, [this, id](const QString& text) {
          Forward([id, text](WindowModel& m) { m.Type(id, text.toStdString()); });
        });
      }
      break;
    }
    default:
      break;
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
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
      Forward([id](WindowModel& m) { m.Click(id); });
    }
  } else if (event->type() == QEvent::FocusOut) {
    // Leaving a field means moving to another control. A message box or another window taking the
    // focus is no exit: the conversion error box of the upper range would otherwise run it again.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      Forward([id](WindowModel& m) { m.Leave(id); });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::ShowChanges() {
  if (!model_) return;
  const std::vector<ControlId> changed = model_->TakeChanges();
  for (ControlId id : changed) {
    if (Built(id)) ShowControl(id);
  }
  // What has come into view is built now, with all it shows (the design lists panels before their
  // controls).
  for (const ControlDesign& design : Design()) {
    if (!Built(design.id) && Seen(design.id)) Build(design.id);
  }
  if (commands_) commands_->ShowChanges();
  if (const QString title = Shown(model_->Caption()); windowTitle() != title) setWindowTitle(title);
  const QSize client(model_->ClientWidth(), model_->ClientHeight());
  if (size() != client) resize(client);
}

void MainWindow::ShowMarked(QWidget* box, bool marked) {
  if (box->property(kMarkedProperty).toBool() == marked) return;
  box->setProperty(kMarkedProperty, marked);
  if (marked) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, kMarkedColour);
    palette.setColor(QPalette::Text, Qt::black);
    box->setPalette(palette);
  } else {
    box->setPalette(QPalette());  // nothing of its own: the window's colours again
  }
}

void MainWindow::ShowControl(ControlId id) {
  const Control& c = model()[id];
  const ControlDesign& design = DesignOf(id);
  QWidget* w = widget(id);
  const QSignalBlocker quiet(w);
  const QString text = Shown(c.text);

  switch (design.kind) {
    case ControlKind::Label:
      static_cast<QLabel*>(w)->setText(text);
      break;
    case ControlKind::Image:
      break;
    case ControlKind::Button:
      static_cast<QPushButton*>(w)->setText(text);
      break;
    case ControlKind::CheckBox: {
      auto* box = static_cast<QCheckBox*>(w);
      box->setText(text);
      box->setChecked(c.ticked);
      break;
    }
    case ControlKind::Field:
    case ControlKind::ReadOnlyBox: {
      auto* field = static_cast<QLineEdit*>(w);
      // Setting the same text again would move the cursor of a field being typed into.
      if (field->text() != text) field->setText(text);
      ShowMarked(field, c.marked);
      break;
    }
    case ControlKind::DropDownList:
    case ControlKind::EditableList: {
      auto* list = static_cast<QComboBox*>(w);
      QLineEdit* line = list->isEditable() ? list->lineEdit() : nullptr;
      // Where the user is typing, taken before a change of entry or selection empties the line.
      const int cursor = line != nullptr ? line->cursorPosition() : 0;
      const QStringList items = ShownItems(c.items);
      if (ItemsOf(list) != items) {
        list->clear();
        list->addItems(items);
      }
      if (list->currentIndex() != c.selected) list->setCurrentIndex(c.selected);
      if (line != nullptr && line->text() != text) {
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

}  // namespace krv
