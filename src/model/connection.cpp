// The connection controller: the main button's three phases, linking the transmitter, the completion
// tick that takes every settings reply, the read and write transfers, and live monitoring.
#include "model/window_model.h"
#include "presentation/fields.h"
#include "presentation/live_format.h"
#include "presentation/quantity_table.h"
#include "presentation/texts.h"
#include "protocol/records.h"
#include "protocol/transmitter_session.h"
#include "record/record_config.h"
#include "storage/service_log.h"

namespace krv {

namespace {
constexpr int kProgressTickStep = 20;  // six completion ticks pass 100
constexpr int kProgressTaken = 100;
constexpr int kProgressWriteStep = 15;  // after every eighth data byte
}  // namespace

void WindowModel::OnMainButton() {
  SetActionButtons(false);
  if (mainPhase_ == MainPhase::Start) {
    FindInterface();
    return;
  }
  if (!state_.connected) {
    ConnectDevice();
    return;
  }
  session_.Close();
  SetMainPhase(MainPhase::Connect);
  state_.connected = false;
  ShowStationButton();
  ClearMarks();
  foundChanged_.reset();
  SetShown(ControlId::MainButton, true);
  SetShown(ControlId::EditorPanel, false);
  SetShown(ControlId::DevicePanel, false);
  FitClientArea();
  ShowResult(Result::None);
  SetShown(ControlId::MonitorBox, false);
  // A write whose verification was declined leaves the editor locked; linking again must not inherit it.
  state_.verifyPending = false;
  SetEnabled(ControlId::EditorPanel, true);
  // The port is already closed: this stop frame never reaches the line, but the pause and the untick do.
  StopMonitoring();
}

void WindowModel::ConnectDevice() {
  const bool en = English();
  if (!deps_.host.Ask(txt::kLinkDevice.caption(en), txt::kLinkDevice.text(en), Buttons::OkCancel)) {
    SetShown(ControlId::MainButton, true);
    return;
  }
  const std::string entry = controls_[Index(ControlId::PortBox)].text;
  if (!session_.Open(entry)) {
    // Say what failed and keep the main button, instead of leaving a window with nothing to click.
    session_.Close();
    deps_.host.Ask(txt::kLinkDevice.caption(en), txt::kCannotOpenPortPrefix(en) + entry, Buttons::Ok);
    SetShown(ControlId::MainButton, true);
    return;
  }
  ShowStatus(ControlId::TransferStatus, txt::kLinkingDevice(en));
  session_.SendConnect();
  RequestRead();
  SyncMonitorBox();
}

void WindowModel::CheckAgainstLastWrite() {
  const bool en = English();
  // The record's server is asked only while it answers, and only for a moment: a read never waits for one
  // that stopped answering.
  CentralReads* central = record_ && !record_->State().unreachable ? &centralReads_ : nullptr;
  std::string logError;  // the finding not logged: the box still says what was found
  foundChanged_ = CheckUnitRead(ServiceLogPath(deps_.settingsFile), central, state_.deviceImage, deps_.now(),
                                record_.get(), en, state_.decimalSeparator, logError);
  if (!foundChanged_) return;
  for (const FieldId field : foundChanged_->changed) SetMarked(FieldOf(field).deviceBox, true);
  ShowResult(Result::Changed);
  std::string text = foundChanged_->heading;
  for (const std::string& line : foundChanged_->fields) text += "\r" + line;
  deps_.host.Ask(txt::kChangedCaption(en), text, Buttons::Ok);
}

void WindowModel::SyncMonitorBox() {
  // A live poll purges the receive queue: while a settings reply is awaited the box must stay untouched.
  SetEnabled(ControlId::MonitorBox, !state_.readPending);
}

void WindowModel::CompletionTick() {
  if (state_.rescanRequested) {
    state_.rescanRequested = false;
    FindInterface();
  }
  if (!state_.readPending) return;

  SetProgress(controls_[Index(ControlId::ProgressBar)].progress + kProgressTickStep);
  if (controls_[Index(ControlId::ProgressBar)].progress <= kProgressTaken) return;

  state_.readPending = false;
  SetProgress(0);
  SetShown(ControlId::ProgressBar, false);
  SetShown(ControlId::TransferStatus, false);
  SyncMonitorBox();

  const bool en = English();
  if (ReceiveDeviceImage()) {
    if (state_.deviceImage.DeviceType() != state_.lastDeviceType) {
      state_.lastDeviceType = state_.deviceImage.DeviceType();
      SetShown(ControlId::ModelLabel, true);
    }
    ClearMarks();  // the panel shows a new read: a comparison made before no longer speaks of it
    ShowDeviceSettings();
    SetActionButtons(true);
    SetShown(ControlId::MonitorBox, true);
    if (state_.verifyPending) {
      state_.verifyPending = false;
      foundChanged_.reset();  // it holds what was just written
      SetEnabled(ControlId::EditorPanel, true);
      const WriteOutcome outcome = FinishWrite(&state_.deviceImage);
      // The panel changing is the write's only other sign: a line under the buttons says it was verified.
      ShowResult(outcome == WriteOutcome::Verified ? Result::Verified : Result::None);
      if (outcome == WriteOutcome::Differed &&
          deps_.host.Ask(txt::kRepeatWriting.caption(en), txt::kRepeatWriting.text(en), Buttons::YesNo)) {
        OnSendButton();
      }
      return;
    }
    ShowResult(Result::Read);
    if (!state_.connected) {
      state_.connected = true;
      ShowStationButton();
      SetMainPhase(MainPhase::Disconnect);
      SetShown(ControlId::EditorPanel, true);
      SetShown(ControlId::DevicePanel, true);
      FitClientArea();
    }
    CheckAgainstLastWrite();
    return;
  }

  if (state_.connected) {
    if (deps_.host.Ask(txt::kRepeatReading.caption(en), txt::kRepeatReading.text(en), Buttons::YesNo)) {
      RequestRead();
      SyncMonitorBox();
    } else {
      if (state_.verifyPending) FinishWrite(nullptr);
      // Keep "Disconnect" within reach so the user can link again without losing the prepared settings.
      SetShown(ControlId::MainButton, true);
    }
    return;
  }

  if (deps_.host.Ask(txt::kNoDeviceResponse.caption(en), txt::kNoDeviceResponse.text(en), Buttons::RetryCancel)) {
    const bool again =
        deps_.host.Ask(txt::kDisconnectDevice.caption(en), txt::kDisconnectDevice.text(en), Buttons::OkCancel);
    session_.Close();
    if (again) {
      ConnectDevice();
      return;
    }
  } else {
    session_.Close();
  }
  deps_.host.Terminate();
}

void WindowModel::OnSendButton() {
  // A write the log could not take would leave the transmitter changed with nothing on record: found out
  // before anything is sent.
  if (std::string error; !ServiceLogCanTakeALine(ServiceLogPath(deps_.settingsFile), error)) {
    deps_.host.Ask(txt::kServiceLogCaption(English()), txt::kServiceLogRefusesWrite(English()) + error, Buttons::Ok);
    return;
  }
  SetEnabled(ControlId::MonitorBox, false);
  WriteSettings();
  SyncMonitorBox();
}

void WindowModel::OnMonitorBox() {
  if (controls_[Index(ControlId::MonitorBox)].ticked)
    StartMonitoring();
  else
    StopMonitoring();
}

// ---- Transfers ----

void WindowModel::RequestRead() {
  StopMonitoring();
  ShowResult(Result::None);  // the progress bar takes its place
  ShowStatus(ControlId::TransferStatus,
             state_.verifyPending ? txt::kVerifyingWrite(English()) : txt::kReadingData(English()));
  session_.RequestSettings();
  SetShown(ControlId::ProgressBar, true);
  state_.readPending = true;
}

bool WindowModel::ReceiveDeviceImage() {
  // Only a whole reply is an image: a short one would mix in bytes of an older reply, and junk ahead of
  // it would shift it. The copy button would write either to the transmitter; the user is asked to read
  // again instead.
  if (!session_.TakeSettingsReply(state_.deviceImage)) return false;
  TakeOverPreserved(state_.deviceImage, state_.editBlock);
  return true;
}

void WindowModel::WriteSettings() {
  write_.emplace(state_.deviceImage, state_.editBlock);
  SetEnabled(ControlId::EditorPanel, false);
  SetActionButtons(false);
  StopMonitoring();
  session_.PauseBeforeWrite();

  ShowResult(Result::None);
  ShowStatus(ControlId::TransferStatus, txt::kWritingData(English()));
  SetProgress(0);
  SetShown(ControlId::ProgressBar, true);
  LetMessagesThrough();

  deps_.host.HoldSessionEnd(txt::kWriteHoldsSessionEnd(English()));
  session_.SendBlock(write_->Block(), [this](std::size_t i) {
    if (i % 8 != 7) return;
    SetProgress(controls_[Index(ControlId::ProgressBar)].progress + kProgressWriteStep);
    // The write blocks for over a second: the bar's step reaches the screen at once, but no input is
    // handled until the write is done.
    deps_.host.Repaint();
  });

  SetProgress(0);
  state_.verifyPending = true;
  RequestRead();
}

WriteOutcome WindowModel::FinishWrite(const DeviceImage* readBack) {
  if (!write_) return WriteOutcome::NoReply;  // logged already: a write has one line
  const WriteResult result = write_->Finish(readBack, deps_.now(), ServiceLogPath(deps_.settingsFile), record_.get());
  write_.reset();
  deps_.host.HoldSessionEnd("");
  if (!result.logged) {
    deps_.host.Ask(txt::kServiceLogCaption(English()), txt::kServiceLogFailed(English()) + result.logError, Buttons::Ok);
  }
  return result.outcome;
}

void WindowModel::StartMonitoring() {
  session_.StartMonitoring();
  state_.monitorActive = true;
  SetText(ControlId::LiveValueBox, "");
  SetShown(ControlId::LiveValueBox, true);
  SetShown(ControlId::LiveUnitLabel, true);
}

void WindowModel::StopMonitoring() {
  SetShown(ControlId::LiveValueBox, false);
  SetShown(ControlId::LiveUnitLabel, false);
  SetTicked(ControlId::MonitorBox, false);  // a ticked box runs its handler, which stops once more, nested
  LetMessagesThrough();
  state_.monitorActive = false;
  trend_.MonitoringStopped();
  session_.StopMonitoring();
}

void WindowModel::LiveTick() {
  if (!state_.monitorActive) return;
  // A partial sample would borrow bytes of an older one: keep the last value shown instead.
  if (!session_.PollLive(state_.liveSample)) return;
  // The live value is in the transmitter's quantity, the one the device panel shows.
  const QuantityRow& row = kQuantityTable[static_cast<std::size_t>(RowOfCode(state_.deviceImage.Block().ConfigWord()))];
  const float value = DecodeLiveValue(state_.liveSample, row);
  SetText(ControlId::LiveValueBox, FormatLiveValue(value, row, state_.decimalSeparator));
  trend_.AddLive({NowMs(), value, std::string(row.unitLabel)});
  Record(value, row);
}

}  // namespace krv
