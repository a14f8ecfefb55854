// Any 128 bytes from the line, shown in the device panel in both languages and copied for editing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "presentation/device_panel.h"
#include "protocol/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  krv::DeviceImage image;
  std::memcpy(image.bytes.data(), data, size < image.bytes.size() ? size : image.bytes.size());
  for (bool english : {false, true}) {
    for (char sep : {',', '.'}) {
      const auto texts = krv::DeviceSettingsTexts(image, english, sep);
      if (texts.row < 0 || texts.row > 5) __builtin_trap();
    }
  }
  krv::SettingsBlock edit;
  krv::CopyDeviceBlock(image, edit);
  if (!krv::BlocksEqual(edit, image)) __builtin_trap();
  return 0;
}
