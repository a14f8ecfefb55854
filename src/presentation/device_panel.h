#pragma once
// What the device panel shows of a DeviceImage, as texts, in the current language.
#include <optional>
#include <string>

#include "protocol/records.h"

namespace krv {

struct DevicePanelTexts {
  std::string edit6;      // DeviceType, unsigned decimal
  std::string label39;    // "KRV-61" / "KRV-62" / empty
  std::string edit7;      // SerialNumber, signed decimal
  int row = 0;            // RowOfCode of the transmitter's ConfigWord
  std::string edit8;      // quantity name, empty for rows 4 and 5
  std::string edit10, edit11, edit9;  // RangeLow, RangeHigh, Pressure in the general format
  std::string unitLabel;  // Label30, Label31 and the live unit label Label43
  bool pressureRowShown = false;  // Label21, Label48, Edit9
  std::string edit12, edit13;     // output signal, failure indication
  std::string edit14;             // tag, UTF-8
  std::string edit15, edit16;     // time constants, empty outside 1..6
  std::string edit17, edit19;     // filter ranges, unsigned decimals
  std::optional<std::string> edit22;  // mode name; nullopt keeps the box's previous text
  std::string edit23;                 // compensation
};

DevicePanelTexts DeviceSettingsTexts(const DeviceImage& image, bool english, char decimalSeparator);

}  // namespace krv
