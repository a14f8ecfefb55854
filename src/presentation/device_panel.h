#pragma once
// What the device panel shows of a DeviceImage, field by field, in the current language.
#include <array>
#include <optional>
#include <string>

#include "presentation/fields.h"
#include "protocol/records.h"

namespace krv {

struct DevicePanelTexts {
  // Each field's box, by FieldId; nullopt keeps the box's previous text (a mode value without a name).
  std::array<std::optional<std::string>, kFieldCount> box;
  int row = 0;                    // RowOfCode of the transmitter's ConfigWord
  std::string unitLabel;          // the range values' unit, and the live value's
  bool pressureRowShown = false;  // ppm(V) only

  const std::optional<std::string>& operator[](FieldId id) const { return box[static_cast<std::size_t>(id)]; }
};

DevicePanelTexts DeviceSettingsTexts(const DeviceImage& image, bool english, char decimalSeparator);

}  // namespace krv
