/*
 * Carries out the transmitter's read, write and live-monitoring transfers on the serial link,
 * reporting each step through the view and keeping progress in the shared program state. Reading
 * and writing both stop monitoring first. A read only sends the request and sets readPending;
 * ReceiveDeviceImage takes the reply later. A write sends the edited block, sets verifyPending and
 * ends with a read, so that reply verifies the write.
 */
#include "protocol/transfers.h"

#include "presentation/live_format.h"
#include "presentation/texts.h"

namespace krv {

void Transfers::SendCommand(char letter) { krv::SendCommand(link_, letter); }

void Transfers::RequestRead() {
  StopMonitoring();
  link_.PurgeReceive();
  // After WriteSettings, verifyPending makes this read show as verifying the write.
  view_.ShowTransferStatus(state_.verifyPending ? txt::kVerifyingWrite(state_.english)
                                                : txt::kReadingData(state_.english));
  SendCommand(cmd::kReadSettings);
  view_.ShowProgress(true);
  state_.readPending = true;
}

bool Transfers::ReceiveDeviceImage() {
  if (!TakeDeviceImage(link_, state_.deviceImage)) return false;
  // Preserved data is carried into the edit block only once a whole image was taken.
  TakeOverPreserved(state_.deviceImage, state_.editBlock);
  return true;
}

void Transfers::WriteSettings() {
  view_.SetEditorEnabled(false);
  view_.SetActionButtons(false);
  StopMonitoring();
  clock_.Sleep(kWritePause);

  view_.ShowTransferStatus(txt::kWritingData(state_.english));
  view_.SetProgress(0);
  view_.ShowProgress(true);
  view_.ProcessMessages();

  SendCommand(cmd::kWriteSettings);
  SendSettingsBlock(link_, state_.editBlock, [this](std::size_t i) {
    // Fires on bytes 7, 15, 23 and so on, so a 64-byte block gives eight steps of 15, which the
    // view clamps at 110.
    if (i % 8 == 7) view_.SetProgress(view_.Progress() + kProgressWriteStep);
  });

  view_.SetProgress(0);
  state_.verifyPending = true;
  // The read that follows is the verification of this write.
  RequestRead();
}

void Transfers::StartMonitoring() {
  SendCommand(cmd::kMonitorOn);
  state_.monitorActive = true;
  view_.ShowLiveBox(true);
}

void Transfers::StopMonitoring() {
  view_.ShowLiveBox(false);
  view_.UntickMonitorBox();  // a ticked box runs its handler, which stops once more, nested
  view_.ProcessMessages();
  state_.monitorActive = false;
  clock_.Sleep(kStopPause);
  SendCommand(cmd::kMonitorOff);
}

void Transfers::LiveTick() {
  if (!state_.monitorActive) return;
  // Purging first means the sample taken after the pause is this poll's answer.
  link_.PurgeReceive();
  SendCommand(cmd::kLiveValue);
  clock_.Sleep(kLiveAnswerPause);

  // A partial sample would borrow bytes of an older one: keep the last value shown instead.
  if (!TakeLiveSample(link_, state_.liveSample)) return;

  const std::string unit = view_.LiveUnitLabel();
  view_.SetLiveText(FormatLiveValue(DecodeLiveValue(state_.liveSample, unit), unit, state_.decimalSeparator));
}

}  // namespace krv
