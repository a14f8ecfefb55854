#include "protocol/transfers.h"

#include <algorithm>

#include "presentation/live_format.h"
#include "presentation/texts.h"

namespace krv {

namespace {
constexpr int kByteDelay = ProgramState::ByteDelayMs;
}

void Transfers::SendCommand(char letter) {
  link_.SendByte(cmd::kFrame1, kByteDelay);
  link_.SendByte(cmd::kFrame2, kByteDelay);
  // The transmitter needs a long breath after "f" before the data bytes follow.
  const int pause = letter == cmd::kWriteSettings ? static_cast<int>(kLetterPauseAfterWrite.count()) : kByteDelay;
  link_.SendByte(static_cast<uint8_t>(letter), pause);
}

void Transfers::RequestRead() {
  StopMonitoring();
  link_.PurgeReceive();
  view_.ShowTransferStatus(state_.verifyPending ? txt::kVerifyingWrite(state_.english)
                                                : txt::kReadingData(state_.english));
  SendCommand(cmd::kReadSettings);
  view_.ShowProgress(true);
  state_.readPending = true;
}

bool Transfers::ReceiveDeviceImage() {
  int taken = 0;
  if (!link_.ReadAvailable(static_cast<int>(kImageSize), &taken)) return false;
  // Only a whole reply is an image: a short one would mix in bytes of an older reply, and bytes beyond
  // 128 mean junk came ahead of the reply and shifted it. The copy button would write either to the
  // transmitter; the user is asked to read again instead.
  if (taken < static_cast<int>(kImageSize) || link_.BytesWaiting() > 0) return false;
  const auto& rx = link_.ReceiveBuffer();
  std::copy_n(rx.begin(), kImageSize, state_.deviceImage.bytes.begin());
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
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    link_.SendByte(state_.editBlock.bytes[i], kByteDelay);
    if (i % 8 == 7) view_.SetProgress(view_.Progress() + kProgressWriteStep);
  }

  view_.SetProgress(0);
  state_.verifyPending = true;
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
  link_.PurgeReceive();
  SendCommand(cmd::kLiveValue);
  clock_.Sleep(kLiveAnswerPause);

  int taken = 0;
  if (!link_.ReadAvailable(static_cast<int>(kSampleSize), &taken)) return;
  // A partial sample would borrow bytes of an older one: keep the last value shown instead.
  if (taken < static_cast<int>(kSampleSize)) return;
  const auto& rx = link_.ReceiveBuffer();
  std::copy_n(rx.begin(), kSampleSize, state_.liveSample.bytes.begin());

  const std::string unit = view_.LiveUnitLabel();
  view_.SetLiveText(FormatLiveValue(DecodeLiveValue(state_.liveSample, unit), unit, state_.decimalSeparator));
}

}  // namespace krv
