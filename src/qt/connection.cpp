// The connection controller: the main button's three phases, linking the transmitter, the completion
// timer that takes every settings reply, and the live monitoring handlers.
#include "qt/config_krv.h"

#include "presentation/texts.h"
#include "protocol/records.h"
#include "qt/shown_text.h"
#include "ui_config_krv.h"

void TForm1::BitBtn1Click() {
  SetActionButtons(false);
  if (ui().BitBtn1->text() == krv::Shown(krv::txt::kStart)) {
    FindInterface();
    return;
  }
  if (!state().connected) {
    ConnectDevice();
    return;
  }
  link().Close();
  ui().BitBtn1->setText(krv::Shown(krv::txt::kConnect, state().english));
  state().connected = false;
  ui().BitBtn1->show();
  ui().GroupBox1->hide();
  ui().GroupBox2->hide();
  ui().CheckBox1->hide();
  // A write whose verification was declined leaves the editor locked; linking again must not inherit it.
  state().verifyPending = false;
  ui().GroupBox1->setEnabled(true);
  // The port is already closed: this stop frame never reaches the line, but the pause and the untick do.
  transfers().StopMonitoring();
}

void TForm1::ConnectDevice() {
  const bool en = state().english;
  if (!host().Ask(krv::txt::kLinkDevice.caption(en), krv::txt::kLinkDevice.text(en), krv::Buttons::OkCancel)) {
    ui().BitBtn1->show();
    return;
  }
  const std::string entry = ui().Edit18->text().toStdString();
  if (!link().OpenPort(entry)) {
    // Say what failed and keep the main button, instead of leaving a window with nothing to click.
    link().Close();
    host().Ask(krv::txt::kLinkDevice.caption(en), krv::txt::kCannotOpenPortPrefix(en) + entry, krv::Buttons::Ok);
    ui().BitBtn1->show();
    return;
  }
  ShowTransferStatus(krv::txt::kLinkingDevice(en));
  transfers().SendCommand(krv::cmd::kLink);
  transfers().RequestRead();
  SyncMonitorBox();
}

void TForm1::SyncMonitorBox() {
  // A live poll purges the receive queue: while a settings reply is awaited the box must stay untouched.
  ui().CheckBox1->setEnabled(!state().readPending);
}

void TForm1::Timer1Timer() {
  auto& st = state();
  if (st.rescanRequested) {
    st.rescanRequested = false;
    FindInterface();
  }
  if (!st.readPending) return;

  SetProgress(Progress() + 20);
  if (Progress() <= 100) return;

  st.readPending = false;
  SetProgress(0);
  ShowProgress(false);
  HideTransferStatus();
  SyncMonitorBox();

  const bool en = st.english;
  if (transfers().ReceiveDeviceImage()) {
    if (st.deviceImage.DeviceType() != st.lastDeviceType) {
      st.lastDeviceType = st.deviceImage.DeviceType();
      ui().Label39->show();
    }
    ShowDeviceSettings();
    SetActionButtons(true);
    ui().CheckBox1->show();
    if (st.verifyPending) {
      st.verifyPending = false;
      ui().GroupBox1->setEnabled(true);
      if (!krv::BlocksEqual(st.editBlock, st.deviceImage) &&
          host().Ask(krv::txt::kRepeatWriting.caption(en), krv::txt::kRepeatWriting.text(en),
                     krv::Buttons::YesNo)) {
        BitBtn4Click();
      }
    } else if (!st.connected) {
      st.connected = true;
      ui().BitBtn1->setText(krv::Shown(krv::txt::kDisconnect, en));
      ui().GroupBox1->show();
      ui().GroupBox2->show();
    }
    return;
  }

  if (st.connected) {
    if (host().Ask(krv::txt::kRepeatReading.caption(en), krv::txt::kRepeatReading.text(en),
                   krv::Buttons::YesNo)) {
      transfers().RequestRead();
      SyncMonitorBox();
    } else {
      // Keep "Disconnect" within reach so the user can link again without losing the prepared settings.
      ui().BitBtn1->show();
    }
    return;
  }

  if (host().Ask(krv::txt::kNoDeviceResponse.caption(en), krv::txt::kNoDeviceResponse.text(en),
                 krv::Buttons::RetryCancel)) {
    const bool again = host().Ask(krv::txt::kDisconnectDevice.caption(en), krv::txt::kDisconnectDevice.text(en),
                                  krv::Buttons::OkCancel);
    link().Close();
    if (again) {
      ConnectDevice();
      return;
    }
  } else {
    link().Close();
  }
  host().Terminate();
}

void TForm1::BitBtn4Click() {
  ui().CheckBox1->setEnabled(false);
  transfers().WriteSettings();
  SyncMonitorBox();
}

void TForm1::CheckBox1Click() {
  if (ui().CheckBox1->isChecked())
    transfers().StartMonitoring();
  else
    transfers().StopMonitoring();
}

void TForm1::Timer2Timer() { transfers().LiveTick(); }
