/*
 * Reads and writes little-endian integers and floats at a byte pointer, lowest byte first. The
 * signed and float readers reinterpret the bits of the unsigned readers, and PutF32 is the inverse
 * of GetF32.
 */
#pragma once
// Little-endian field access, byte by byte: the transmitter's layouts are never cast to structs.
#include <cstdint>
#include <cstring>

namespace krv {

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The sign comes from the top bit, so bytes FF FF read as 0xFFFF and convert to -1.
inline int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
inline float GetF32(const uint8_t* p) {
  uint32_t bits = GetU32(p);
  float f;
  // memcpy moves the bits without casting the pointer; e.g. bytes 00 00 80 3F give 0x3F800000,
  // which is 1.0f.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutF32(uint8_t* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  PutU32(p, bits);
}

}  // namespace krv
