#pragma once
// Settings blocks and device images as tests make them.
#include <algorithm>
#include <string>
#include <vector>

#include "presentation/cp1250.h"
#include "protocol/bytes.h"
#include "protocol/records.h"

namespace krv::test {

// The block with its tag replaced by the code page 1250 bytes of `utf8`.
inline SettingsBlock WithTag(SettingsBlock block, const std::string& utf8) {
  const std::vector<uint8_t> bytes = Utf8ToCp1250(utf8);
  block.SetTagBytes(bytes.data(), bytes.size());
  return block;
}

// A reply to "T": the given block, then the device type and serial number.
inline DeviceImage MakeImage(const SettingsBlock& block, uint16_t type, int32_t serial) {
  DeviceImage image;
  std::copy(block.bytes.begin(), block.bytes.end(), image.bytes.begin());
  PutU16(&image.bytes[offs::DeviceType], type);
  PutU32(&image.bytes[offs::SerialNumber], static_cast<uint32_t>(serial));
  return image;
}

}  // namespace krv::test
