// The window's controls, the events that reach them, start-up, and the operations every part shares.
#include "model/window_model.h"

#include <algorithm>
#include <utility>

#include "presentation/cp1250.h"
#include "presentation/fields.h"
#include "presentation/texts.h"
#include "protocol/records.h"

namespace krv {

WindowModel::WindowModel(const ModelDeps& deps) : deps_(deps), link_(deps.clock, deps.backendFactory) {
  state_.decimalSeparator = deps.decimalSeparator;
  for (const ControlDesign& design : Design()) {
    Control& c = controls_[Index(design.id)];
    c.shown = design.shown;
    c.rect = design.rect;
  }
  changed_.set();
  StartUp();
}

std::string WindowModel::Caption() const {
  std::string caption = std::string(txt::kCaption) + txt::kCaptionSuffix;
  // The central record quietly, in the title: only while lines wait for it, never a box.
  if (record_) {
    const ForwarderState record = record_->State();
    if (record.waiting > 0) {
      caption.append(" - ").append(txt::kRecordLinesWaiting(English())).append(std::to_string(record.waiting));
      if (record.unreachable) caption.append(" (").append(txt::kRecordUnreachable(English())).append(")");
    }
  }
  return caption;
}

std::vector<ControlId> WindowModel::TakeChanges() {
  std::vector<ControlId> ids;
  for (std::size_t i = 0; i < kControlCount; ++i) {
    if (changed_.test(i)) ids.push_back(static_cast<ControlId>(i));
  }
  changed_.reset();
  return ids;
}

bool WindowModel::Usable(ControlId id) const {
  for (ControlId at = id; at != ControlId::Window; at = DesignOf(at).parent) {
    const Control& c = controls_[Index(at)];
    if (!c.enabled) return false;
  }
  return true;
}

Control& WindowModel::Mut(ControlId id) {
  changed_.set(Index(id));
  return controls_[Index(id)];
}

void WindowModel::SetText(ControlId id, const std::string& text) {
  if (controls_[Index(id)].text != text) Mut(id).text = text;
}

void WindowModel::SetShown(ControlId id, bool shown) {
  if (controls_[Index(id)].shown != shown) Mut(id).shown = shown;
  if (id == ControlId::MainButton) ShowStationButton();
}

void WindowModel::ShowStationButton() {
  // Beside the main button whenever it waits for the user and no transmitter is linked.
  SetShown(ControlId::StationButton,
           controls_[Index(ControlId::MainButton)].shown && Available(WindowCommand::Station));
}

void WindowModel::SetEnabled(ControlId id, bool enabled) {
  if (controls_[Index(id)].enabled != enabled) Mut(id).enabled = enabled;
}

void WindowModel::SetItems(ControlId id, std::vector<std::string> items) {
  Control& c = Mut(id);
  c.items = std::move(items);
  c.selected = -1;
  c.text.clear();
}

void WindowModel::Select(ControlId id, int position) {
  Control& c = Mut(id);
  c.selected = position >= 0 && position < static_cast<int>(c.items.size()) ? position : -1;
  // A list shows its selected entry; one left without a selection shows nothing.
  c.text = c.selected >= 0 ? c.items[static_cast<std::size_t>(c.selected)] : std::string();
}

void WindowModel::SetProgress(int position) {
  const int pinned = std::clamp(position, 0, kProgressMax);
  if (controls_[Index(ControlId::ProgressBar)].progress != pinned) Mut(ControlId::ProgressBar).progress = pinned;
}

void WindowModel::SetTicked(ControlId id, bool ticked) {
  if (controls_[Index(id)].ticked == ticked) return;
  Mut(id).ticked = ticked;
  // The box's handler runs on every change of its state, the program's own included.
  if (id == ControlId::MonitorBox) OnMonitorBox();
}

void WindowModel::ShowStatus(ControlId line, const std::string& text) {
  SetText(line, text);
  SetShown(line, true);
}

void WindowModel::SetHeight(ControlId id, int height) {
  if (controls_[Index(id)].rect.height != height) Mut(id).rect.height = height;
}

void WindowModel::LetMessagesThrough() { deps_.host.ProcessMessages(); }

// ---- Events ----

void WindowModel::Click(ControlId id) {
  if (!Usable(id)) return;
  switch (id) {
    case ControlId::MainButton: OnMainButton(); return;
    case ControlId::CopyButton: OnCopyButton(); return;
    case ControlId::SendButton: OnSendButton(); return;
    case ControlId::PolishFlagSmall: OnPolishFlag(); return;
    case ControlId::EnglishFlagSmall: OnEnglishFlag(); return;
    default: break;
  }
  // A typed field checks its value when it is clicked as well as when it is left.
  Leave(id);
}

void WindowModel::Leave(ControlId id) {
  if (!Usable(id)) return;
  if (const Field* f = FieldOfEditor(id); f && f->kind != FieldKind::Choice) OnTypedField(*f);
}

void WindowModel::Type(ControlId id, const std::string& text) {
  if (!Usable(id)) return;
  const ControlKind kind = DesignOf(id).kind;
  if (kind == ControlKind::Field) {
    std::string typed = text;
    if (const int most = MaxLength(id); most > 0) typed = Utf8Prefix(typed, static_cast<std::size_t>(most));
    SetText(id, typed);
  } else if (kind == ControlKind::EditableList) {
    // Typing into an editable list leaves it without a selection, and its rule runs at once.
    Control& c = Mut(id);
    c.text = text;
    c.selected = -1;
    if (const Field* f = FieldOfEditor(id)) OnListPicked(*f);
  }
}

void WindowModel::Pick(ControlId id, int position) {
  if (!Usable(id) || position < 0 || position >= static_cast<int>(controls_[Index(id)].items.size())) return;
  Select(id, position);
  if (const Field* f = FieldOfEditor(id)) OnListPicked(*f);
}

void WindowModel::Toggle(ControlId id, bool ticked) {
  if (id != ControlId::MonitorBox || !Usable(id)) return;
  SetTicked(id, ticked);
}

// ---- Start-up ----

namespace {

// The controls of the service rows: the compact layout hides them.
std::vector<ControlId> ServiceRows() {
  std::vector<ControlId> rows;
  for (const Field& f : Fields()) {
    if (!f.service) continue;
    for (ControlId id : {f.editorCaption, f.editorUnit, f.editor, f.deviceCaption, f.deviceUnit, f.deviceBox}) {
      if (id != ControlId::Window) rows.push_back(id);
    }
  }
  return rows;
}

}  // namespace

void WindowModel::StartUp() {
  state_.english = false;

  SetServiceRows(false);

  SetMainPhase(MainPhase::Start);
  ResetEditBlock(state_.editBlock);
  ApplyLanguage();
  state_.rescanRequested = false;
}

void WindowModel::UseFullLayout() { SetServiceRows(true); }

void WindowModel::SetMainPhase(MainPhase phase) {
  mainPhase_ = phase;
  SetText(ControlId::MainButton, MainCaption());
}

std::string WindowModel::MainCaption() const {
  switch (mainPhase_) {
    case MainPhase::Start: return txt::kStart;  // the same in both languages
    case MainPhase::Connect: return txt::kConnect(English());
    case MainPhase::Disconnect: return txt::kDisconnect(English());
  }
  return txt::kStart;
}

void WindowModel::SetServiceRows(bool full) {
  serviceRows_ = full;
  FitClientArea();
  SetHeight(ControlId::EditorPanel, full ? DesignOf(ControlId::EditorPanel).rect.height : kCompactEditorHeight);
  SetHeight(ControlId::DevicePanel, full ? DesignOf(ControlId::DevicePanel).rect.height : kCompactDeviceHeight);
  // The compensation rows are not hidden in the compact layout: the panels' heights clip them.
  for (ControlId serviceRow : ServiceRows()) SetShown(serviceRow, full);
  // A control its panel clips takes no keystrokes: a tab stop no one sees could change the block unseen.
  for (const ControlDesign& design : Design()) {
    if (design.parent != ControlId::Window) SetEnabled(design.id, !Clipped(design.id));
  }
}

void WindowModel::ShowResult(Result result) {
  result_ = result;
  resultTime_ = deps_.now();
  ShowResultLine();
}

void WindowModel::ShowResultLine() {
  const bool en = English();
  // Appended, not added up: GCC 12 at -O3 takes a chain of additions for overlapping copies.
  std::string line = result_ == Result::Changed ? txt::kResultChanged(en)
                     : result_ == Result::Verified ? txt::kResultVerified(en)
                                                   : txt::kResultRead(en);
  if (result_ != Result::Changed) line.append(" ").append(Iso8601Local(resultTime_).substr(11, 5));  // "08:46"
  SetText(ControlId::ResultStatus, result_ == Result::None ? std::string() : line);
  SetShown(ControlId::ResultStatus, result_ != Result::None);
}

void WindowModel::FitClientArea() {
  // Without the panels (before a link, after Disconnect) the window is as start-up shows it: the full
  // layout's height would hold the main button alone. The choice of rows stays for the next link.
  const bool full = serviceRows_ && controls_[Index(ControlId::EditorPanel)].shown;
  clientWidth_ = full ? kDesignClientWidth : kCompactClientWidth;
  clientHeight_ = full ? kDesignClientHeight : kCompactClientHeight;
}

bool WindowModel::Clipped(ControlId id) const {
  const ControlId parent = DesignOf(id).parent;
  if (parent == ControlId::Window) return false;
  const Rect& r = controls_[Index(id)].rect;
  return r.top + r.height > controls_[Index(parent)].rect.height;
}

void WindowModel::SetActionButtons(bool visible) {
  SetShown(ControlId::MainButton, visible);
  SetShown(ControlId::CopyButton, visible);
  SetShown(ControlId::SendButton, visible);
}

}  // namespace krv
