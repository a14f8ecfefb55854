// The device panel (GroupBox2) and the language switch. Both fill controls from texts that
// src/presentation chooses; neither changes a byte of the EditBlock or the DeviceImage.
#include <QComboBox>
#include <QLabel>
#include <utility>

#include "presentation/device_panel.h"
#include "presentation/texts.h"
#include "qt/config_krv.h"
#include "qt/shown_text.h"

namespace txt = krv::txt;

void TForm1::ShowDeviceSettings() {
  const krv::DevicePanelTexts t =
      krv::DeviceSettingsTexts(state_.deviceImage, state_.english, state_.decimalSeparator);

  ui_.Edit6->setText(krv::Shown(t.edit6));
  ui_.Label39->setText(krv::Shown(t.label39));  // shown by the connection code, not here
  ui_.Edit7->setText(krv::Shown(t.edit7));
  ui_.Edit8->setText(krv::Shown(t.edit8));
  ui_.Edit10->setText(krv::Shown(t.edit10));
  ui_.Edit11->setText(krv::Shown(t.edit11));
  ui_.Edit9->setText(krv::Shown(t.edit9));

  // The live value is shown in the transmitter's unit, so its label follows the device panel.
  const QString unit = krv::Shown(t.unitLabel);
  ui_.Label30->setText(unit);
  ui_.Label31->setText(unit);
  ui_.Label43->setText(unit);
  ui_.Label21->setVisible(t.pressureRowShown);
  ui_.Label48->setVisible(t.pressureRowShown);
  ui_.Edit9->setVisible(t.pressureRowShown);

  ui_.Edit12->setText(krv::Shown(t.edit12));
  ui_.Edit13->setText(krv::Shown(t.edit13));
  ui_.Edit14->setText(krv::Shown(t.edit14));
  ui_.Edit15->setText(krv::Shown(t.edit15));
  ui_.Edit16->setText(krv::Shown(t.edit16));
  ui_.Edit17->setText(krv::Shown(t.edit17));
  ui_.Edit19->setText(krv::Shown(t.edit19));
  if (t.edit22) ui_.Edit22->setText(krv::Shown(*t.edit22));  // a mode value without a name keeps the text
  ui_.Edit23->setText(krv::Shown(t.edit23));
}

void TForm1::ApplyLanguage() {
  const bool en = state_.english;

  ui_.GroupBox1->setTitle(krv::Shown(txt::kEditorPanel, en));
  ui_.GroupBox2->setTitle(krv::Shown(txt::kDevicePanel, en));
  const std::pair<QLabel*, krv::Text> editorCaptions[] = {
      {ui_.Label1, txt::kQuantity},          {ui_.Label3, txt::kLowerRange},
      {ui_.Label4, txt::kUpperRange},        {ui_.Label2, txt::kPressure},
      {ui_.Label5, txt::kOutputSignal},      {ui_.Label9, txt::kFailureIndication},
      {ui_.Label11, txt::kTag},              {ui_.Label13, txt::kTimeConstC},
      {ui_.Label15, txt::kTimeConstR},       {ui_.Label17, txt::kFilterRangeC},
      {ui_.Label14, txt::kFilterRangeR},
  };
  for (const auto& [label, text] : editorCaptions) label->setText(krv::Shown(text, en));

  ui_.ComboBox1->clear();
  for (const krv::Text& name : txt::kQuantityNames) ui_.ComboBox1->addItem(krv::Shown(name, en));

  const std::pair<QLabel*, krv::Text> deviceCaptions[] = {
      {ui_.Label18, txt::kDeviceName},        {ui_.Label19, txt::kSerialNumber},
      {ui_.Label20, txt::kQuantity},          {ui_.Label21, txt::kPressure},
      {ui_.Label22, txt::kLowerRange},        {ui_.Label23, txt::kUpperRange},
      {ui_.Label24, txt::kOutputSignal},      {ui_.Label25, txt::kFailureIndication},
      {ui_.Label26, txt::kTag},               {ui_.Label27, txt::kTimeConstC},
      {ui_.Label28, txt::kTimeConstR},        {ui_.Label29, txt::kFilterRangeC},
      {ui_.Label35, txt::kFilterRangeR},      {ui_.Label44, txt::kModeAfterReset},
      {ui_.Label45, txt::kModeAfterReset},    {ui_.Label46, txt::kCompensation},
      {ui_.Label49, txt::kCompensation},
  };
  for (const auto& [label, text] : deviceCaptions) label->setText(krv::Shown(text, en));

  ui_.ComboBox2->clear();
  for (const krv::Text& name : txt::kModeNames) ui_.ComboBox2->addItem(krv::Shown(name, en));
  ui_.ComboBox2->setCurrentIndex(-1);  // selected from the EditBlock below, when it names a mode
  ui_.ComboBox8->clear();
  for (const krv::Text& name : txt::kCompensationNames) ui_.ComboBox8->addItem(krv::Shown(name, en));
  ui_.ComboBox1->setCurrentIndex(0);
  ui_.ComboBox8->setCurrentIndex(0);

  // The main button tells the phase; "Start" is the same in both languages.
  const QString mainCaption = ui_.BitBtn1->text();
  for (const krv::Text& phase : {txt::kConnect, txt::kDisconnect}) {
    if (mainCaption == krv::Shown(phase, false) || mainCaption == krv::Shown(phase, true)) {
      ui_.BitBtn1->setText(krv::Shown(phase, en));
    }
  }
  ui_.BitBtn3->setText(krv::Shown(txt::kCopyButton, en));
  ui_.BitBtn4->setText(krv::Shown(txt::kSendButton, en));

  // The large flag marks the current language, the small one beside it offers the other.
  ui_.Image1->setVisible(!en);
  ui_.Image4->setVisible(!en);
  ui_.Image2->setVisible(en);
  ui_.Image3->setVisible(en);

  ShowDeviceSettings();
  ShowEditSettings();
}

void TForm1::Image3Click() {
  if (!state_.english) return;
  state_.english = false;
  ApplyLanguage();
}

void TForm1::Image4Click() {
  if (state_.english) return;
  state_.english = true;
  ApplyLanguage();
}
