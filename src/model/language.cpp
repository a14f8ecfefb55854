// The device panel and the language switch. Both fill controls from texts that src/presentation
// chooses; neither changes a byte of the EditBlock or the DeviceImage.
#include <utility>

#include "model/window_model.h"
#include "presentation/device_panel.h"
#include "presentation/texts.h"

namespace krv {

namespace {

template <std::size_t N>
std::vector<std::string> Names(const std::array<Text, N>& texts, bool english) {
  std::vector<std::string> names;
  for (const Text& t : texts) names.emplace_back(t(english));
  return names;
}

}  // namespace

void WindowModel::ShowDeviceSettings() {
  const DevicePanelTexts t = DeviceSettingsTexts(state_.deviceImage, English(), state_.decimalSeparator);

  SetText(ControlId::DeviceTypeBox, t.edit6);
  SetText(ControlId::ModelLabel, t.label39);  // shown by the connection controller, not here
  SetText(ControlId::SerialBox, t.edit7);
  SetText(ControlId::DeviceQuantityBox, t.edit8);
  SetText(ControlId::DeviceLowerBox, t.edit10);
  SetText(ControlId::DeviceUpperBox, t.edit11);
  SetText(ControlId::DevicePressureBox, t.edit9);

  // The live value is shown in the transmitter's unit, so its label follows the device panel.
  for (ControlId unit : {ControlId::DeviceLowerUnit, ControlId::DeviceUpperUnit, ControlId::LiveUnitLabel}) {
    SetText(unit, t.unitLabel);
  }
  for (ControlId row : {ControlId::DevicePressureCaption, ControlId::DevicePressureUnit, ControlId::DevicePressureBox}) {
    SetShown(row, t.pressureRowShown);
  }

  SetText(ControlId::DeviceOutputBox, t.edit12);
  SetText(ControlId::DeviceFailureBox, t.edit13);
  SetText(ControlId::DeviceTagBox, t.edit14);
  SetText(ControlId::DeviceTimeConstCBox, t.edit15);
  SetText(ControlId::DeviceTimeConstRBox, t.edit16);
  SetText(ControlId::DeviceFilterRangeCBox, t.edit17);
  SetText(ControlId::DeviceFilterRangeRBox, t.edit19);
  if (t.edit22) SetText(ControlId::DeviceModeBox, *t.edit22);  // a mode value without a name keeps the text
  SetText(ControlId::DeviceCompensationBox, t.edit23);
}

void WindowModel::ApplyLanguage() {
  const bool en = English();

  SetText(ControlId::EditorPanel, txt::kEditorPanel(en));
  SetText(ControlId::DevicePanel, txt::kDevicePanel(en));
  const std::pair<ControlId, Text> editorCaptions[] = {
      {ControlId::EditorQuantityCaption, txt::kQuantity},
      {ControlId::EditorLowerCaption, txt::kLowerRange},
      {ControlId::EditorUpperCaption, txt::kUpperRange},
      {ControlId::EditorPressureCaption, txt::kPressure},
      {ControlId::EditorOutputCaption, txt::kOutputSignal},
      {ControlId::EditorFailureCaption, txt::kFailureIndication},
      {ControlId::EditorTagCaption, txt::kTag},
      {ControlId::EditorTimeConstCCaption, txt::kTimeConstC},
      {ControlId::EditorTimeConstRCaption, txt::kTimeConstR},
      {ControlId::EditorFilterRangeCCaption, txt::kFilterRangeC},
      {ControlId::EditorFilterRangeRCaption, txt::kFilterRangeR},
  };
  for (const auto& [label, text] : editorCaptions) SetText(label, text(en));

  SetItems(ControlId::QuantityList, Names(txt::kQuantityNames, en));

  const std::pair<ControlId, Text> deviceCaptions[] = {
      {ControlId::DeviceNameCaption, txt::kDeviceName},
      {ControlId::SerialCaption, txt::kSerialNumber},
      {ControlId::DeviceQuantityCaption, txt::kQuantity},
      {ControlId::DevicePressureCaption, txt::kPressure},
      {ControlId::DeviceLowerCaption, txt::kLowerRange},
      {ControlId::DeviceUpperCaption, txt::kUpperRange},
      {ControlId::DeviceOutputCaption, txt::kOutputSignal},
      {ControlId::DeviceFailureCaption, txt::kFailureIndication},
      {ControlId::DeviceTagCaption, txt::kTag},
      {ControlId::DeviceTimeConstCCaption, txt::kTimeConstC},
      {ControlId::DeviceTimeConstRCaption, txt::kTimeConstR},
      {ControlId::DeviceFilterRangeCCaption, txt::kFilterRangeC},
      {ControlId::DeviceFilterRangeRCaption, txt::kFilterRangeR},
      {ControlId::EditorModeCaption, txt::kModeAfterReset},
      {ControlId::DeviceModeCaption, txt::kModeAfterReset},
      {ControlId::EditorCompensationCaption, txt::kCompensation},
      {ControlId::DeviceCompensationCaption, txt::kCompensation},
  };
  for (const auto& [label, text] : deviceCaptions) SetText(label, text(en));

  SetItems(ControlId::ModeList, Names(txt::kModeNames, en));  // selected from the EditBlock below
  SetItems(ControlId::CompensationList, Names(txt::kCompensationNames, en));
  Select(ControlId::QuantityList, 0);
  Select(ControlId::CompensationList, 0);

  // The main button tells the phase; "Start" is the same in both languages.
  const std::string& mainCaption = controls_[Index(ControlId::MainButton)].text;
  for (const Text& phase : {txt::kConnect, txt::kDisconnect}) {
    if (mainCaption == phase(false) || mainCaption == phase(true)) SetText(ControlId::MainButton, phase(en));
  }
  SetText(ControlId::CopyButton, txt::kCopyButton(en));
  SetText(ControlId::SendButton, txt::kSendButton(en));

  // The large flag marks the current language, the small one beside it offers the other.
  SetShown(ControlId::PolishFlagLarge, !en);
  SetShown(ControlId::EnglishFlagSmall, !en);
  SetShown(ControlId::EnglishFlagLarge, en);
  SetShown(ControlId::PolishFlagSmall, en);

  ShowDeviceSettings();
  ShowEditSettings();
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
