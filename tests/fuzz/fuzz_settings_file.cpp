// Any text as a settings file: it parses or is refused with a short, printable message; a block it gives
// is saved and read back as the same block; forcing into the limits a second time changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/transmitter_settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto block = krv::ParseTransmitterSettings(text, "f.krv", error);
  if (!block) {
    if (error.empty() || error.size() > 400) __builtin_trap();
    for (unsigned char c : error) {
      if (c < 0x20 || c == 0x7F) __builtin_trap();
    }
    return 0;
  }
  const std::string saved = krv::FormatTransmitterSettings(*block);
  const auto back = krv::ParseTransmitterSettings(saved, "f.krv", error);
  if (!back || back->bytes != block->bytes) __builtin_trap();
  // Every prefix of a saved file but the whole is refused.
  for (std::size_t cut : {saved.size() - 1, saved.size() / 2, saved.rfind('\n', saved.size() - 2) + 1}) {
    if (krv::ParseTransmitterSettings(std::string_view(saved).substr(0, cut), "f.krv", error)) __builtin_trap();
  }
  krv::SettingsBlock once = *block;
  krv::ForceIntoLimits(once);
  krv::SettingsBlock twice = once;
  if (!krv::ForceIntoLimits(twice).empty() || twice.bytes != once.bytes) __builtin_trap();
  return 0;
}
