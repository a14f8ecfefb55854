#pragma once
// The transmitter's three byte layouts: the 64-byte settings block, the 128-byte reply to "T"
// (block + identity) and the 6-byte live sample.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

inline constexpr std::size_t kBlockSize = 64;
inline constexpr std::size_t kImageSize = 128;
inline constexpr std::size_t kSampleSize = 6;
inline constexpr std::size_t kTagSize = 16;

namespace offs {
inline constexpr std::size_t ConfigWord = 0, ModeWord = 2, RangeLow = 4, RangeHigh = 8, Pressure = 12,
                             TimeConstC = 16, TimeConstR = 18, FilterRangeC = 20, FilterRangeR = 22,
                             Tag = 24, Preserved1 = 40, Preserved2 = 42, Preserved3 = 46, Spare = 50,
                             DeviceType = 64, SerialNumber = 66;
inline constexpr std::size_t PreservedEnd = 50;  // bytes 40..49 always come from the transmitter
}  // namespace offs

namespace bits {
inline constexpr uint16_t QuantityCodeMask = 0x003F;
inline constexpr uint16_t OutputInverted = 1u << 8;
inline constexpr uint16_t FailureHigh = 1u << 9;
inline constexpr uint16_t CompensationOff = 1u << 10;
inline constexpr uint16_t ModeMask = 0x000E;
}  // namespace bits

inline constexpr uint16_t kTypeKrv61 = 13024;
inline constexpr uint16_t kTypeKrv62 = 13025;

// The model a device type names, "KRV-61" or "KRV-62"; empty for any other type.
constexpr const char* ModelName(uint16_t deviceType) {
  return deviceType == kTypeKrv61 ? "KRV-61" : deviceType == kTypeKrv62 ? "KRV-62" : "";
}

struct SettingsBlock {
  std::array<uint8_t, kBlockSize> bytes{};

  uint16_t ConfigWord() const;
  void SetConfigWord(uint16_t v);
  uint16_t ModeWord() const;
  void SetModeWord(uint16_t v);
  float RangeLow() const;
  void SetRangeLow(float v);
  float RangeHigh() const;
  void SetRangeHigh(float v);
  float Pressure() const;
  void SetPressure(float v);
  uint16_t TimeConstC() const;
  void SetTimeConstC(uint16_t v);
  uint16_t TimeConstR() const;
  void SetTimeConstR(uint16_t v);
  uint16_t FilterRangeC() const;
  void SetFilterRangeC(uint16_t v);
  uint16_t FilterRangeR() const;
  void SetFilterRangeR(uint16_t v);

  bool ConfigBit(uint16_t mask) const { return (ConfigWord() & mask) != 0; }
  void SetConfigBit(uint16_t mask, bool on);

  // Tag bytes as stored (code page 1250), without the zero fill: at most 16.
  std::array<uint8_t, kTagSize> TagBytes() const;
  std::size_t TagLength() const;  // characters up to the first zero byte, at most 16
  void SetTagBytes(const uint8_t* data, std::size_t n);  // zero-fills first; takes at most 16

  bool operator==(const SettingsBlock&) const = default;
};

struct DeviceImage {
  std::array<uint8_t, kImageSize> bytes{};

  SettingsBlock Block() const;  // the transmitter's block: the first 64 bytes
  uint16_t DeviceType() const;
  int32_t SerialNumber() const;
};

struct LiveSample {
  std::array<uint8_t, kSampleSize> bytes{};

  int16_t Temperature() const;  // hundredths of a degree Celsius
  float Value() const;
};

// The working copy's defaults: dew point in degC, failure at 23 mA, -100..20, 1013.25 hPa, 16 s, 500.
// Mode, preserved words and spare bytes are left as they are.
void ResetEditBlock(SettingsBlock& edit);
// Copy button: the transmitter's whole block becomes the working copy.
void CopyDeviceBlock(const DeviceImage& image, SettingsBlock& edit);
// After every received image: bytes 40..49 are the transmitter's own.
void TakeOverPreserved(const DeviceImage& image, SettingsBlock& edit);
// Write verification: all 64 bytes.
bool BlocksEqual(const SettingsBlock& edit, const DeviceImage& image);

// ---- The block and the transmitter as text ----

// The block as 128 hex digits, upper case: the settings file, the service log and the simulator's state
// file hold it so.
std::string BlockHex(const SettingsBlock& block);

// Hex digits of either case to bytes, white space between them skipped. Reading stops at the first
// character that is neither (`notHex`); an odd number of digits leaves the last one out (`oddDigits`).
struct HexReading {
  std::vector<uint8_t> bytes;
  std::optional<char> notHex;
  bool oddDigits = false;
};
HexReading ReadHex(std::string_view text);
// A hex digit's value, either case; -1 for any other character.
int HexDigit(char c);
// The block from exactly 64 bytes of hex (white space skipped); nullopt for anything else.
std::optional<SettingsBlock> BlockOfHex(std::string_view text);

// How messages name a transmitter: "61001 (KRV-61)", or "61001 (type 13026)" for a type without a model.
std::string TransmitterLabel(int32_t serialNumber, uint16_t deviceType);
inline std::string TransmitterLabel(const DeviceImage& image) {
  return TransmitterLabel(image.SerialNumber(), image.DeviceType());
}

}  // namespace krv
