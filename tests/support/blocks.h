#pragma once
// Settings blocks as tests make them.
#include <string>
#include <vector>

#include "presentation/cp1250.h"
#include "protocol/records.h"

namespace krv::test {

// The block with its tag replaced by the code page 1250 bytes of `utf8`.
inline SettingsBlock WithTag(SettingsBlock block, const std::string& utf8) {
  const std::vector<uint8_t> bytes = Utf8ToCp1250(utf8);
  block.SetTagBytes(bytes.data(), bytes.size());
  return block;
}

}  // namespace krv::test
