/*
 * Sets up two kinds of keyboard-and-menu commands on one window and opens the trend and station
 * windows they lead to. The constructor makes one action per file command and per window command.
 * Each file command runs straight on the model and then calls `showChanges_`. Each window command
 * goes through `Run`, which checks availability first. `ControlBuilt` later puts the actions into
 * the context menus of the controls they belong to. `ShowChanges` keeps their texts and enabled
 * state in step with the model.
 */
#include "qt/window_commands.h"

#include <QAction>

#include "qt/shown_text.h"
#include "qt/station_window.h"
#include "qt/trend_window.h"

namespace krv {

namespace {

// A command whose shortcut works wherever the focus is in the window.
QAction* AddCommand(QWidget* window, const char* shortcut) {
  auto* action = new QAction(window);
  action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
  // Tied to the window rather than the focused widget, so the shortcut fires from any control in
  // it.
  action->setShortcutContext(Qt::WindowShortcut);
  window->addAction(action);
  return action;
}

}  // namespace

WindowCommands::WindowCommands(QWidget* window, WindowModel& model, std::function<void()> showChanges)
    : window_(window), model_(model), showChanges_(std::move(showChanges)) {
  for (std::size_t i = 0; i < kFileCommands.size(); ++i) {
    const FileCommandInfo info = kFileCommands[i];
    QAction* action = AddCommand(window, info.shortcut);
    // Availability is not checked here; the file action is kept disabled by `ShowChanges` when the
    // model says the command cannot run.
    QObject::connect(action, &QAction::triggered, window, [this, command = info.command] {
      model_.Run(command);
      showChanges_();
    });
    fileActions_[i] = action;
  }

  for (std::size_t i = 0; i < kWindowCommands.size(); ++i) {
    const WindowCommandInfo info = kWindowCommands[i];
    QAction* action = AddCommand(window, info.shortcut);
    QObject::connect(action, &QAction::triggered, window, [this, command = info.command] { Run(command); });
    actions_[i] = action;
  }
}

void WindowCommands::Run(WindowCommand command) {
  if (!model_.Available(command)) return;
  if (command == WindowCommand::Trend) {
    OpenTrend();
    return;
  }
  if (command == WindowCommand::Station) {
    OpenStation();
    return;
  }
  model_.Run(command);
  showChanges_();
}

void WindowCommands::ControlBuilt(ControlId id, QWidget* control) {
  // The panels' file commands in their menus, the window's own in the live value's.
  for (std::size_t i = 0; i < kFileCommands.size(); ++i) {
    if (kFileCommands[i].panel == id) control->addAction(fileActions_[i]);
  }
  if (id == ControlId::LiveValueBox) {
    for (QAction* action : actions_) control->addAction(action);
  }
  // Only a control that received actions has its context menu replaced by them; any other control
  // keeps its default menu.
  if (!control->actions().isEmpty()) control->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void WindowCommands::OpenTrend() {
  // Made once, parented to the main window, and reused on each later open.
  if (!trend_) trend_ = new TrendWindow(model_, showChanges_, window_);
  trend_->Refresh();
  trend_->show();
  trend_->raise();
  trend_->activateWindow();
}

void WindowCommands::OpenStation() {
  std::unique_ptr<StationWindowModel> station = model_.OpenStation();
  // Called before the null check, so the main window shows whatever state the attempt left even
  // when no station window opens.
  showChanges_();
  if (!station) return;
  // The language is asked of the model on each call, so the station window follows a later change
  // of language.
  if (!station_) station_ = new StationWindow([this] { return model_.State().english; }, window_);
  station_->Open(std::move(station));
  station_->show();
  station_->raise();
  station_->activateWindow();
}

void WindowCommands::ShowChanges() {
  for (std::size_t i = 0; i < kFileCommands.size(); ++i) {
    const FileCommand command = kFileCommands[i].command;
    fileActions_[i]->setText(Shown(model_.Label(command)));
    fileActions_[i]->setEnabled(model_.Available(command));
  }
  for (std::size_t i = 0; i < kWindowCommands.size(); ++i) {
    actions_[i]->setText(Shown(model_.Label(kWindowCommands[i].command)));
    actions_[i]->setEnabled(model_.Available(kWindowCommands[i].command));
  }
  // A hidden trend window is not refreshed here; `OpenTrend` refreshes it when it is shown again.
  if (trend_ && trend_->isVisible()) trend_->Refresh();
}

}  // namespace krv
