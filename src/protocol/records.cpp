/*
 * Implements the byte-level views of the three records: each field accessor reads or writes
 * through the little-endian helpers at a fixed offset from offs. The working-copy helpers move
 * whole byte ranges between a DeviceImage and a SettingsBlock, so reset, copy, the preserved bytes
 * and the write check all act on the raw bytes. The rest turns a block into hex text and back, and
 * builds the text that names a transmitter.
 */
#include "protocol/records.h"

#include <algorithm>
#include <cstring>

#include "protocol/bytes.h"

namespace krv {

uint16_t SettingsBlock::ConfigWord() const { return GetU16(&bytes[offs::ConfigWord]); }
void SettingsBlock::SetConfigWord(uint16_t v) { PutU16(&bytes[offs::ConfigWord], v); }
uint16_t SettingsBlock::ModeWord() const { return GetU16(&bytes[offs::ModeWord]); }
void SettingsBlock::SetModeWord(uint16_t v) { PutU16(&bytes[offs::ModeWord], v); }
float SettingsBlock::RangeLow() const { return GetF32(&bytes[offs::RangeLow]); }
void SettingsBlock::SetRangeLow(float v) { PutF32(&bytes[offs::RangeLow], v); }
float SettingsBlock::RangeHigh() const { return GetF32(&bytes[offs::RangeHigh]); }
void SettingsBlock::SetRangeHigh(float v) { PutF32(&bytes[offs::RangeHigh], v); }
float SettingsBlock::Pressure() const { return GetF32(&bytes[offs::Pressure]); }
void SettingsBlock::SetPressure(float v) { PutF32(&bytes[offs::Pressure], v); }
uint16_t SettingsBlock::TimeConstC() const { return GetU16(&bytes[offs::TimeConstC]); }
void SettingsBlock::SetTimeConstC(uint16_t v) { PutU16(&bytes[offs::TimeConstC], v); }
uint16_t SettingsBlock::TimeConstR() const { return GetU16(&bytes[offs::TimeConstR]); }
void SettingsBlock::SetTimeConstR(uint16_t v) { PutU16(&bytes[offs::TimeConstR], v); }
uint16_t SettingsBlock::FilterRangeC() const { return GetU16(&bytes[offs::FilterRangeC]); }
void SettingsBlock::SetFilterRangeC(uint16_t v) { PutU16(&bytes[offs::FilterRangeC], v); }
uint16_t SettingsBlock::FilterRangeR() const { return GetU16(&bytes[offs::FilterRangeR]); }
void SettingsBlock::SetFilterRangeR(uint16_t v) { PutU16(&bytes[offs::FilterRangeR], v); }

// Sets or clears only the mask bits and keeps the others; e.g. word 0x0201 with FailureHigh
// (0x0200) turned off gives 0x0001.
void SettingsBlock::SetConfigBit(uint16_t mask, bool on) {
  uint16_t w = ConfigWord();
  SetConfigWord(on ? static_cast<uint16_t>(w | mask) : static_cast<uint16_t>(w & ~mask));
}

// Only the bytes before the first zero are copied, so any non-zero bytes stored after that zero
// come back as zeros.
std::array<uint8_t, kTagSize> SettingsBlock::TagBytes() const {
  std::array<uint8_t, kTagSize> tag{};
  std::copy_n(&bytes[offs::Tag], TagLength(), tag.begin());
  return tag;
}

// A full 16-byte tag without a zero gives 16, and the scan stops there without reading byte 40.
std::size_t SettingsBlock::TagLength() const {
  std::size_t n = 0;
  while (n < kTagSize && bytes[offs::Tag + n] != 0) ++n;
  return n;
}

// The fill comes first so a shorter tag leaves no bytes of the old one behind; an n above 16 is
// cut to 16, and an n of 0 clears the tag.
void SettingsBlock::SetTagBytes(const uint8_t* data, std::size_t n) {
  std::fill_n(&bytes[offs::Tag], kTagSize, uint8_t{0});
  std::copy_n(data, std::min(n, kTagSize), &bytes[offs::Tag]);
}

// Takes only the first 64 of the 128 bytes, so the device type and serial number are not part of
// the block.
SettingsBlock DeviceImage::Block() const {
  SettingsBlock b;
  std::copy_n(bytes.begin(), kBlockSize, b.bytes.begin());
  return b;
}
uint16_t DeviceImage::DeviceType() const { return GetU16(&bytes[offs::DeviceType]); }
int32_t DeviceImage::SerialNumber() const { return GetI32(&bytes[offs::SerialNumber]); }

int16_t LiveSample::Temperature() const { return GetI16(&bytes[0]); }
float LiveSample::Value() const { return GetF32(&bytes[2]); }

void ResetEditBlock(SettingsBlock& edit) {
  edit.SetConfigWord(0x0201);
  edit.SetRangeLow(-100.0f);
  edit.SetRangeHigh(20.0f);
  edit.SetPressure(1013.25f);
  std::fill_n(&edit.bytes[offs::Tag], kTagSize, uint8_t{0});
  edit.SetTimeConstC(4);
  edit.SetTimeConstR(4);
  edit.SetFilterRangeC(500);
  edit.SetFilterRangeR(500);
}

void CopyDeviceBlock(const DeviceImage& image, SettingsBlock& edit) {
  std::copy_n(image.bytes.begin(), kBlockSize, edit.bytes.begin());
}

// Copies bytes 40 up to PreservedEnd (40..49) and nothing else, so the other edits in the working
// copy stay as they are.
void TakeOverPreserved(const DeviceImage& image, SettingsBlock& edit) {
  std::copy(image.bytes.begin() + offs::Preserved1, image.bytes.begin() + offs::PreservedEnd,
            edit.bytes.begin() + offs::Preserved1);
}

// Compares the block's 64 bytes with the image's first 64; the identity bytes from 64 on take no
// part.
bool BlocksEqual(const SettingsBlock& edit, const DeviceImage& image) {
  return std::equal(edit.bytes.begin(), edit.bytes.end(), image.bytes.begin());
}

// Each byte becomes two digits, high nibble first: 0x3F gives "3F", so the 64 bytes give 128
// characters.
std::string BlockHex(const SettingsBlock& block) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(2 * kBlockSize);
  for (uint8_t byte : block.bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

namespace {

// The C locale's white space, whatever the program's locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// Digits pair as high then low: "1 f 3" yields 0x1F and leaves 3 waiting in high, so oddDigits is
// true. On a character that is neither a digit nor white space, reading returns at once with the
// bytes so far and oddDigits still false.
HexReading ReadHex(std::string_view text) {
  HexReading read;
  int high = -1;
  for (char c : text) {
    if (IsSpace(c)) continue;
    const int digit = HexDigit(c);
    if (digit < 0) {
      read.notHex = c;
      return read;
    }
    if (high < 0) {
      high = digit;
    } else {
      read.bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
      high = -1;
    }
  }
  read.oddDigits = high >= 0;
  return read;
}

std::optional<SettingsBlock> BlockOfHex(std::string_view text) {
  const HexReading read = ReadHex(text);
  // Any stray character, an odd digit count or a byte count other than 64 rejects the text, so 126
  // valid digits give nullopt.
  if (read.notHex || read.oddDigits || read.bytes.size() != kBlockSize) return std::nullopt;
  SettingsBlock block;
  std::copy(read.bytes.begin(), read.bytes.end(), block.bytes.begin());
  return block;
}

std::string TransmitterLabel(int32_t serialNumber, uint16_t deviceType) {
  // Appended, not prefixed: GCC 12 warns falsely about a literal put before a temporary string.
  std::string label = std::to_string(serialNumber);
  label += " (";
  // An unknown type makes ModelName return an empty string, which fails the test on its first
  // character; serial 77 with type 5 gives "77 (type 5)".
  label += *ModelName(deviceType) ? ModelName(deviceType) : "type " + std::to_string(deviceType);
  return label + ")";
}

}  // namespace krv
