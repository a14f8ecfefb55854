// The device panel and the language switch. Both fill controls from texts that src/presentation
// chooses; neither changes a byte of the EditBlock or the DeviceImage.
#include <span>

#include "model/window_model.h"
#include "presentation/device_panel.h"
#include "presentation/fields.h"
#include "presentation/texts.h"

namespace krv {

namespace {

std::vector<std::string> Names(std::span<const Text> texts, bool english) {
  std::vector<std::string> names;
  for (const Text& t : texts) names.emplace_back(t(english));
  return names;
}

}  // namespace

void WindowModel::ShowDeviceSettings() {
  const DevicePanelTexts t = DeviceSettingsTexts(state_.deviceImage, English(), state_.decimalSeparator);
  const SettingsBlock block = state_.deviceImage.Block();
  for (const Field& f : Fields()) {
    if (f.deviceBox == ControlId::Window) continue;
    // The model label is filled here and shown by the connection controller; a value that names no list
    // entry (a mode word) keeps the box's text.
    if (const auto& text = t[f.id]) SetText(f.deviceBox, *text);
    if (f.unit.ofQuantity) SetText(f.deviceUnit, t.unitLabel);
    if (f.present) {
      for (ControlId row : {f.deviceCaption, f.deviceUnit, f.deviceBox}) SetShown(row, Present(f, block));
    }
  }
  // The live value is shown in the transmitter's unit, so its label follows the device panel.
  SetText(ControlId::LiveUnitLabel, t.unitLabel);
}

void WindowModel::ApplyLanguage() {
  const bool en = English();

  SetText(ControlId::EditorPanel, txt::kEditorPanel(en));
  SetText(ControlId::DevicePanel, txt::kDevicePanel(en));
  SetText(ControlId::MonitorBox, txt::kMonitorBox);
  for (const Field& f : Fields()) {
    for (ControlId caption : {f.editorCaption, f.deviceCaption}) {
      if (caption != ControlId::Window) SetText(caption, f.caption(en));
    }
    // A unit of its own; the quantity's unit follows the block (ShowEditSettings, ShowDeviceSettings).
    if (f.unit.fixed) {
      for (ControlId unit : {f.editorUnit, f.deviceUnit}) {
        if (unit != ControlId::Window) SetText(unit, f.unit.fixed);
      }
    }
    // A list takes its entries in the language; one whose entries are the same in both keeps them, and
    // with them what the user typed into it. The EditBlock selects below.
    if (f.kind == FieldKind::Choice && f.editor != ControlId::Window) {
      std::vector<std::string> names = Names(f.entries, en);
      if (controls_[Index(f.editor)].items != names) SetItems(f.editor, std::move(names));
    }
  }
  Select(ControlId::QuantityList, 0);
  Select(ControlId::CompensationList, 0);

  SetText(ControlId::MainButton, MainCaption());
  SetText(ControlId::CopyButton, txt::kCopyButton(en));
  SetText(ControlId::SendButton, txt::kSendButton(en));
  SetText(ControlId::StationButton, txt::kStationButton(en));

  // The large flag marks the current language, the small one beside it offers the other.
  SetShown(ControlId::PolishFlagLarge, !en);
  SetShown(ControlId::EnglishFlagSmall, !en);
  SetShown(ControlId::EnglishFlagLarge, en);
  SetShown(ControlId::PolishFlagSmall, en);

  ShowDeviceSettings();
  ShowEditSettings();
  ShowResultLine();
}

void WindowModel::OnPolishFlag() {
  if (!English()) return;
  state_.english = false;
  ApplyLanguage();
}

void WindowModel::OnEnglishFlag() {
  if (English()) return;
  state_.english = true;
  ApplyLanguage();
}

}  // namespace krv
