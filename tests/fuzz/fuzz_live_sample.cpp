// Any 6 bytes from the line, decoded and written for every quantity the transmitter can have.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "presentation/live_format.h"
#include "presentation/quantity_table.h"
#include "protocol/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  krv::LiveSample sample;
  std::memcpy(sample.bytes.data(), data, size < sample.bytes.size() ? size : sample.bytes.size());
  for (const auto& row : krv::kQuantityTable) {
    for (char sep : {',', '.'}) {
      const std::string text = krv::FormatLiveValue(krv::DecodeLiveValue(sample, row), row, sep);
      if (text.empty() || text.size() > 32) __builtin_trap();
    }
  }
  return 0;
}
