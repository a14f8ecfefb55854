// The window's controls, the events that reach them, start-up, and the operations every part shares.
#include "model/window_model.h"

#include <algorithm>
#include <utility>

#include "presentation/cp1250.h"
#include "presentation/texts.h"
#include "protocol/records.h"

namespace krv {

WindowModel::WindowModel(const ModelDeps& deps) : deps_(deps), link_(deps.clock, deps.backendFactory) {
  state_.decimalSeparator = deps.decimalSeparator;
  for (const ControlDesign& design : Design()) {
    Control& c = controls_[Index(design.id)];
    c.text = design.text;
    c.shown = design.shown;
    c.rect = design.rect;
    c.items.assign(design.items.begin(), design.items.end());
    // A list with fixed entries shows its first one, as the design's lists do.
    if (!c.items.empty()) c.selected = 0;
  }
  changed_.set();
  StartUp();
}

std::string WindowModel::Caption() const { return std::string(txt::kCaption) + txt::kCaptionSuffix; }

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

WindowModel::Handler WindowModel::FieldRule(ControlId id) {
  switch (id) {
    case ControlId::LowerField: return &WindowModel::OnLowerRange;
    case ControlId::UpperField: return &WindowModel::OnUpperRange;
    case ControlId::PressureField: return &WindowModel::OnPressure;
    case ControlId::TagField: return &WindowModel::OnTag;
    case ControlId::FilterRangeCField: return &WindowModel::OnFilterRangeC;
    case ControlId::FilterRangeRField: return &WindowModel::OnFilterRangeR;
    default: return nullptr;
  }
}

WindowModel::Handler WindowModel::ListRule(ControlId id) {
  switch (id) {
    case ControlId::QuantityList: return &WindowModel::OnQuantityPicked;
    case ControlId::OutputList: return &WindowModel::OnOutputPicked;
    case ControlId::FailureList: return &WindowModel::OnFailurePicked;
    case ControlId::TimeConstCList: return &WindowModel::OnTimeConstCPicked;
    case ControlId::TimeConstRList: return &WindowModel::OnTimeConstRPicked;
    case ControlId::ModeList: return &WindowModel::OnModePicked;
    case ControlId::CompensationList: return &WindowModel::OnCompensationPicked;
    default: return nullptr;
  }
}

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
  if (Handler rule = FieldRule(id)) (this->*rule)();
}

void WindowModel::Leave(ControlId id) {
  if (!Usable(id)) return;
  if (Handler rule = FieldRule(id)) (this->*rule)();
}

void WindowModel::Type(ControlId id, const std::string& text) {
  if (!Usable(id)) return;
  const ControlKind kind = DesignOf(id).kind;
  if (kind == ControlKind::Field) {
    std::string typed = text;
    if (const int most = DesignOf(id).maxLength; most > 0) typed = Utf8Prefix(typed, static_cast<std::size_t>(most));
    SetText(id, typed);
  } else if (kind == ControlKind::EditableList) {
    // Typing into an editable list leaves it without a selection, and its rule runs at once.
    Control& c = Mut(id);
    c.text = text;
    c.selected = -1;
    if (Handler rule = ListRule(id)) (this->*rule)();
  }
}

void WindowModel::Pick(ControlId id, int position) {
  if (!Usable(id) || position < 0 || position >= static_cast<int>(controls_[Index(id)].items.size())) return;
  Select(id, position);
  if (Handler rule = ListRule(id)) (this->*rule)();
}

void WindowModel::Toggle(ControlId id, bool ticked) {
  if (id != ControlId::MonitorBox || !Usable(id)) return;
  SetTicked(id, ticked);
}

// ---- Start-up ----

void WindowModel::StartUp() {
  state_.english = false;

  SetServiceRows(false);

  SetText(ControlId::MainButton, txt::kStart);
  ResetEditBlock(state_.editBlock);
  ApplyLanguage();
  state_.rescanRequested = false;
}

namespace {
// The rows the compact layout hides. The compensation rows are not hidden: the panels' heights clip them.
constexpr ControlId kServiceRows[] = {
    ControlId::EditorTimeConstCUnit, ControlId::EditorTimeConstCCaption, ControlId::EditorTimeConstRCaption,
    ControlId::EditorTimeConstRUnit, ControlId::EditorFilterRangeRCaption, ControlId::EditorFilterRangeCCaption,
    ControlId::DeviceTimeConstCCaption, ControlId::DeviceTimeConstRCaption, ControlId::DeviceTimeConstCUnit,
    ControlId::DeviceTimeConstRUnit, ControlId::DeviceFilterRangeCCaption, ControlId::DeviceFilterRangeRCaption,
    ControlId::EditorModeCaption, ControlId::DeviceModeCaption, ControlId::ModeList, ControlId::TimeConstCList,
    ControlId::TimeConstRList, ControlId::FilterRangeRField, ControlId::FilterRangeCField,
    ControlId::DeviceTimeConstCBox, ControlId::DeviceTimeConstRBox, ControlId::DeviceFilterRangeCBox,
    ControlId::DeviceFilterRangeRBox, ControlId::DeviceModeBox};
}  // namespace

void WindowModel::SetServiceRows(bool full) {
  serviceRows_ = full;
  clientWidth_ = full ? kDesignClientWidth : kCompactClientWidth;
  clientHeight_ = full ? kDesignClientHeight : kCompactClientHeight;
  SetHeight(ControlId::EditorPanel, full ? DesignOf(ControlId::EditorPanel).rect.height : kCompactEditorHeight);
  SetHeight(ControlId::DevicePanel, full ? DesignOf(ControlId::DevicePanel).rect.height : kCompactDeviceHeight);
  for (ControlId row : kServiceRows) SetShown(row, full);
  // A control its panel clips takes no keystrokes: a tab stop no one sees could change the block unseen.
  for (const ControlDesign& design : Design()) {
    if (design.parent != ControlId::Window) SetEnabled(design.id, !Clipped(design.id));
  }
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
