#pragma once
// The transmitter's command frames and the read, write and monitoring transfers built on them.
// What a transfer shows on the window goes through TransferView, so this knows nothing of widgets.
#include <cstdint>
#include <string>

#include "protocol/commands.h"
#include "model/program_state.h"
#include "serial/clock.h"
#include "serial/serial_link.h"

namespace krv {

inline constexpr int kProgressMax = 110;
inline constexpr int kProgressWriteStep = 15;

class TransferView {
 public:
  virtual ~TransferView() = default;
  virtual void ShowTransferStatus(const std::string& text) = 0;  // Label41 shown with the text
  virtual void HideTransferStatus() = 0;
  virtual void SetProgress(int position) = 0;  // clamped to 0..110
  virtual int Progress() const = 0;
  virtual void ShowProgress(bool shown) = 0;
  virtual void SetEditorEnabled(bool enabled) = 0;  // GroupBox1
  virtual void SetActionButtons(bool visible) = 0;  // BitBtn1, BitBtn3, BitBtn4 together
  virtual void ShowLiveBox(bool shown) = 0;         // Edit21 (emptied when shown) and Label43
  virtual std::string LiveUnitLabel() const = 0;    // the device panel's lower-range unit label
  virtual void SetLiveText(const std::string& text) = 0;
  // Unticks CheckBox1; when it was ticked this runs its click handler (and so a nested stop).
  virtual void UntickMonitorBox() = 0;
  virtual void ProcessMessages() = 0;
};

class Transfers {
 public:
  Transfers(ProgramState& state, SerialLink& link, Clock& clock, TransferView& view)
      : state_(state), link_(link), clock_(clock), view_(view) {}

  void SendCommand(char letter);  // 00 21 letter, 20 ms after each byte (1000 ms after "f")
  void RequestRead();             // stop monitoring, purge, status line, "T", bar shown, ReadPending
  // Takes the reply to "T". A reply shorter than 128 bytes counts as none, so the image never mixes
  // in bytes of an older reply.
  bool ReceiveDeviceImage();
  void WriteSettings();           // the send button
  void StartMonitoring();
  void StopMonitoring();
  void LiveTick();                // one poll of the live timer

 private:
  ProgramState& state_;
  SerialLink& link_;
  Clock& clock_;
  TransferView& view_;
};

}  // namespace krv
