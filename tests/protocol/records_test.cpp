/*
 * Checks the raw records and the small parsers around them. The settings block of kBlockSize bytes
 * is tested for its defaults, preserved words, tag and hex text, and the device image for the type
 * and serial that follow the block. ResetEditBlock sets the defaults, CopyDeviceBlock replaces the
 * whole block, and TakeOverPreserved copies the transmitter's preserved words so that BlocksEqual
 * stops seeing them. Multi-byte values are stored least significant byte first, as the expected
 * bytes show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "protocol/records.h"
#include "protocol/whole_number.h"

namespace krv {
namespace {

// SetTagBytes cuts anything longer than the tag field, as the sixteen-character test shows.
void SetTag(SettingsBlock& b, const std::string& text) {
  b.SetTagBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(EditBlockDefaults, WrittenOutByteForByte) {
  SettingsBlock edit;
  ResetEditBlock(edit);
  const std::array<uint8_t, 24> head{0x01, 0x02, 0x00, 0x00,   // ConfigWord 0x0201, ModeWord 0
                                     0x00, 0x00, 0xC8, 0xC2,   // -100.0f
                                     0x00, 0x00, 0xA0, 0x41,   // 20.0f
                                     0x00, 0x50, 0x7D, 0x44,   // 1013.25f
                                     0x04, 0x00, 0x04, 0x00,   // time constants: position 4 (16 s)
                                     0xF4, 0x01, 0xF4, 0x01};  // filter ranges 500
  EXPECT_TRUE(std::equal(head.begin(), head.end(), edit.bytes.begin()));
  // These bytes are zero because a fresh SettingsBlock starts zeroed. The reset clears the tag but
  // leaves the mode word, the preserved bytes and the spare bytes as they were.
  for (std::size_t i = 24; i < kBlockSize; ++i) EXPECT_EQ(edit.bytes[i], 0) << "offset " << i;
}

// Filling with 0xAA shows which bytes the reset writes. The mode word at 2–3, the preserved bytes
// and the spare bytes keep 0xAA, while every tag byte is cleared.
TEST(EditBlockDefaults, LeaveModePreservedAndSpareAlone) {
  SettingsBlock edit;
  edit.bytes.fill(0xAA);
  ResetEditBlock(edit);
  for (std::size_t i : {2u, 3u, 40u, 45u, 49u, 50u, 63u}) EXPECT_EQ(edit.bytes[i], 0xAA) << "offset " << i;
  for (std::size_t i = offs::Tag; i < offs::Tag + kTagSize; ++i) {
    EXPECT_EQ(edit.bytes[i], 0) << "offset " << i;
  }
}

// The type is a 16-bit word at offset 64, followed by a signed 32-bit serial. For example, E0 32
// is 0x32E0 = 13024, and 39 30 00 00 is 0x3039 = 12345. A top byte of 0x80 alone gives INT32_MIN.
TEST(DeviceImageFields, DeviceTypeAndSignedSerial) {
  struct Case {
    const char* name;
    std::array<uint8_t, 6> bytes;  // offsets 64..69
    uint16_t type;
    int32_t serial;
  } const cases[] = {
      {"KRV-61", {0xE0, 0x32, 0x39, 0x30, 0x00, 0x00}, 13024, 12345},
      {"KRV-62", {0xE1, 0x32, 0x01, 0x00, 0x00, 0x00}, 13025, 1},
      {"serial with top bit set", {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0, -1},
      {"most negative serial", {0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, 0, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceImage image;
    std::copy(c.bytes.begin(), c.bytes.end(), image.bytes.begin() + offs::DeviceType);
    EXPECT_EQ(image.DeviceType(), c.type);
    EXPECT_EQ(image.SerialNumber(), c.serial);
  }
}

// The edit block starts zeroed, so any byte outside Preserved1 up to PreservedEnd that became 0x5A
// would show a copy too many.
TEST(BlockSync, TakeOverCopiesOnlyThePreservedWords) {
  DeviceImage image;
  image.bytes.fill(0x5A);
  SettingsBlock edit;
  TakeOverPreserved(image, edit);
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    const bool preserved = i >= offs::Preserved1 && i < offs::PreservedEnd;
    EXPECT_EQ(edit.bytes[i], preserved ? 0x5A : 0x00) << "offset " << i;
  }
}

TEST(BlockSync, CopyTakesTheWholeBlockAndNothingBeyond) {
  DeviceImage image;
  // Numbering the bytes from 1 tells every offset apart. Only the first kBlockSize bytes of the
  // larger image land in the block.
  for (std::size_t i = 0; i < kImageSize; ++i) image.bytes[i] = static_cast<uint8_t>(i + 1);
  SettingsBlock edit;
  CopyDeviceBlock(image, edit);
  EXPECT_TRUE(std::equal(edit.bytes.begin(), edit.bytes.end(), image.bytes.begin()));
  EXPECT_TRUE(BlocksEqual(edit, image));
}

TEST(BlockSync, CompareSeesEveryByteOfTheBlockButNotTheIdentity) {
  DeviceImage image;
  for (std::size_t i = 0; i < kImageSize; ++i) image.bytes[i] = static_cast<uint8_t>(3 * i);
  SettingsBlock edit;
  CopyDeviceBlock(image, edit);
  // One flipped bit at the first, a float, the last settings, a spare or the final offset each
  // makes the blocks unequal.
  for (std::size_t i : {0u, 4u, 39u, 50u, 63u}) {
    SettingsBlock changed = edit;
    changed.bytes[i] ^= 0x01;
    EXPECT_FALSE(BlocksEqual(changed, image)) << "offset " << i;
  }
  image.bytes[offs::DeviceType] ^= 0xFF;  // the identity after the block is not compared
  EXPECT_TRUE(BlocksEqual(edit, image));

  // A difference in the preserved words disappears with the take-over that precedes every compare.
  edit.bytes[offs::Preserved2] ^= 0xFF;
  TakeOverPreserved(image, edit);
  EXPECT_TRUE(BlocksEqual(edit, image));
}

// Writing ABC over a longer tag zeroes every tag byte from 3 on, including the sixteenth of an
// unterminated tag. The filter range just before the tag (offsets 22–23) and the preserved byte
// after it stay untouched.
TEST(Tag, ShorterTagClearsTheOldOneAndNothingElse) {
  struct Case {
    const char* name;
    const char* before;
  } const cases[] = {{"after ABCDEFGH", "ABCDEFGH"}, {"after a 16-character tag", "0123456789ABCDEF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsBlock edit;
    ResetEditBlock(edit);
    edit.bytes[offs::Preserved1] = 0x77;
    SetTag(edit, c.before);
    SetTag(edit, "ABC");
    EXPECT_EQ(std::memcmp(&edit.bytes[offs::Tag], "ABC", 3), 0);
    for (std::size_t i = 3; i < kTagSize; ++i) EXPECT_EQ(edit.bytes[offs::Tag + i], 0) << "tag byte " << i;
    EXPECT_EQ(edit.TagLength(), 3u);
    EXPECT_EQ(edit.FilterRangeR(), 500);
    EXPECT_EQ(edit.bytes[offs::Preserved1], 0x77);
  }
}

// A full tag has no zero after it, so TagLength and TagBytes must stop at the end of the field by
// themselves.
TEST(Tag, SixteenCharactersHaveNoTerminator) {
  SettingsBlock edit;
  edit.bytes.fill(0x11);  // non-zero after the tag: a reader must stop at 16 by itself
  SetTag(edit, "0123456789ABCDEFGHIJ");  // longer than the field: cut at 16
  EXPECT_EQ(edit.TagLength(), 16u);
  const auto tag = edit.TagBytes();
  EXPECT_EQ(std::string(tag.begin(), tag.end()), "0123456789ABCDEF");
  EXPECT_EQ(edit.bytes[offs::Preserved1], 0x11);
}

// ---- The block and the transmitter as text ----

TEST(BlockHex, RoundTripsAndIgnoresWhitespace) {
  // The bytes 00, 0F, F0 and 0x80 upward test leading zeros and both nibbles.
  SettingsBlock b;
  for (std::size_t i = 0; i < kBlockSize; ++i) b.bytes[i] = static_cast<uint8_t>(0x80 + i);
  b.bytes[0] = 0x00;
  b.bytes[1] = 0x0F;
  b.bytes[63] = 0xF0;
  std::string text = BlockHex(b);
  // BlockHex writes two digits per byte with nothing between them.
  EXPECT_EQ(text.size(), 2 * kBlockSize);
  EXPECT_EQ(BlockOfHex(text), b);
  std::string spaced;
  // Puts a blank after each byte and a newline after every sixteenth (i is 30 at byte 15). The
  // text is then lower-cased, so the reader must skip whitespace and accept either case.
  for (std::size_t i = 0; i < text.size(); i += 2) spaced += text.substr(i, 2) + (i % 32 == 30 ? "\n" : " ");
  for (char& c : spaced) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(BlockOfHex(spaced), b);
}

struct BadHex {
  const char* name;
  std::string text;
};

// Gives gtest the case's name when it prints a failing parameter; the lambda below uses the same
// name for the test.
void PrintTo(const BadHex& e, std::ostream* os) { *os << e.name; }

class BlockHexRejects : public ::testing::TestWithParam<BadHex> {};

TEST_P(BlockHexRejects, Nothing) { EXPECT_FALSE(BlockOfHex(GetParam().text).has_value()); }

// A block needs exactly 128 hex digits, twice kBlockSize. One digit short, one long or a whole
// byte long is refused, and so is a text with a non-hex digit.
INSTANTIATE_TEST_SUITE_P(Block, BlockHexRejects,
                         ::testing::Values(BadHex{"Empty", ""},
                                           BadHex{"OneDigitShort", std::string(127, 'a')},
                                           BadHex{"OneDigitLong", std::string(129, 'a')},
                                           BadHex{"OneByteLong", std::string(130, 'a')},
                                           BadHex{"NotHex", std::string(126, '0') + "0g"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a message needs from a reading that went wrong: the first stranger, an odd digit, the bytes read.
TEST(ReadHex, SaysWhatIsWrong) {
  // Reading stops at the first non-hex character and keeps only the whole bytes before it, so the
  // lone 1 is dropped.
  const HexReading stranger = ReadHex("0A 1x 2");
  EXPECT_EQ(stranger.notHex, 'x');
  EXPECT_EQ(stranger.bytes, std::vector<uint8_t>{0x0A});
  // A lone final digit sets oddDigits without any stranger, and tabs separate bytes just as blanks
  // do.
  const HexReading odd = ReadHex("0a\t1B 2");
  EXPECT_FALSE(odd.notHex);
  EXPECT_TRUE(odd.oddDigits);
  EXPECT_EQ(odd.bytes, (std::vector<uint8_t>{0x0A, 0x1B}));
}

TEST(TransmitterLabel, ModelOrType) {
  // Known types get their model name and any other type its number, while the serial prints
  // signed.
  EXPECT_EQ(TransmitterLabel(61001, kTypeKrv61), "61001 (KRV-61)");
  EXPECT_EQ(TransmitterLabel(-1, kTypeKrv62), "-1 (KRV-62)");
  EXPECT_EQ(TransmitterLabel(7, 13026), "7 (type 13026)");
}

// Only bare digits in the given base are accepted, with an optional minus but no plus, no blanks
// and no point, and the value must lie within least and most. For a range starting at 0, -0 is
// refused while leading zeros are allowed. A value past 64 bits fails instead of wrapping.
TEST(WholeNumber, DigitsInRangeAndNothingElse) {
  struct Case {
    const char* text;
    long long least, most;
    int base;
    std::optional<long long> value;
  } const cases[] = {
      {"65535", 0, 65535, 10, 65535},     {"65536", 0, 65535, 10, std::nullopt},
      {"0", 0, 65535, 10, 0},             {"007", 0, 65535, 10, 7},
      {"-0", 0, 65535, 10, std::nullopt}, {"-5", -10, 10, 10, -5},
      {"+5", -10, 10, 10, std::nullopt},  {" 5", 0, 10, 10, std::nullopt},
      {"5 ", 0, 10, 10, std::nullopt},    {"", 0, 10, 10, std::nullopt},
      {"5.0", 0, 10, 10, std::nullopt},   {"99999999999999999999", 0, INT64_MAX, 10, std::nullopt},
      {"-2147483648", INT32_MIN, INT32_MAX, 10, INT32_MIN},
      {"58", 0, 255, 16, 0x58},           {"1FF", 0, 255, 16, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WholeNumber(c.text, c.least, c.most, c.base), c.value);
  }
}

}  // namespace
}  // namespace krv
