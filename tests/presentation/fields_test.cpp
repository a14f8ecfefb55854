// The field table: each field described once, lists that come back through the block, and the numbers
// machines are given.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "presentation/fields.h"

namespace krv {
namespace {

TEST(FieldTable, EachFieldAndEachControlOnce) {
  std::set<std::string> fileKeys, jsonKeys;
  std::set<ControlId> controls;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    const Field& f = Fields()[i];
    EXPECT_EQ(static_cast<std::size_t>(f.id), i) << "rows in FieldId order";
    if (InFile(f)) {
      EXPECT_TRUE(fileKeys.insert(f.fileKey).second) << f.fileKey;
    }
    EXPECT_TRUE(jsonKeys.insert(f.jsonKey).second) << f.jsonKey;
    for (ControlId c : {f.editor, f.editorCaption, f.editorUnit, f.deviceBox, f.deviceCaption, f.deviceUnit}) {
      if (c != ControlId::Window) {
        EXPECT_TRUE(controls.insert(c).second) << f.jsonKey << " control " << static_cast<int>(c);
      }
    }
    // What each kind needs to be shown, edited and filed.
    const bool number = f.kind == FieldKind::Real || f.kind == FieldKind::Whole;
    EXPECT_EQ(f.get != nullptr && f.set != nullptr, number) << f.jsonKey;
    EXPECT_EQ(f.position != nullptr && f.choose != nullptr && !f.entries.empty(), f.kind == FieldKind::Choice)
        << f.jsonKey;
    EXPECT_EQ(f.identity != nullptr, f.kind == FieldKind::Identity) << f.jsonKey;
    EXPECT_EQ(InFile(f) && f.fileText && f.parse, f.kind != FieldKind::Identity) << f.jsonKey;
    EXPECT_EQ(f.editor != ControlId::Window, InFile(f)) << "every settings field has its editor control";
  }
}

// Each settings row names its bytes: no bit held by two rows, every byte held by some row but the preserved
// and spare ones (40 on), which no row holds. Compare and history see a field only through these places.
TEST(FieldTable, PlacesCoverTheBlockOnceEach) {
  std::array<uint8_t, kBlockSize> held{};
  for (const Field& f : Fields()) {
    if (!InFile(f)) {
      EXPECT_EQ(f.place.size, 0u) << f.jsonKey << ": an identity field lies outside the block";
      continue;
    }
    ASSERT_GT(f.place.size, 0u) << f.jsonKey;
    ASSERT_LE(f.place.offset + f.place.size, offs::Preserved1) << f.jsonKey;
    const auto bits = BitsOf(f);
    for (std::size_t i = 0; i < kBlockSize; ++i) {
      EXPECT_EQ(held[i] & bits[i], 0) << f.jsonKey << " holds bits of byte " << i << " that another row holds";
      held[i] |= bits[i];
    }
  }
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    EXPECT_EQ(held[i] != 0, i < offs::Preserved1) << "byte " << i;
  }
}

// A row's place is where its value really goes: setting it, from blocks of all zeros and all ones,
// changes bits of its place and nothing else.
TEST(FieldTable, SettingAFieldChangesOnlyItsPlace) {
  for (const Field& f : Fields()) {
    if (!InFile(f)) continue;
    const auto bits = BitsOf(f);
    std::array<uint8_t, kBlockSize> changed{};
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
      SettingsBlock start;
      start.bytes.fill(fill);
      std::vector<SettingsBlock> set;
      if (f.set) {
        for (double v : {1.5, 7.0}) f.set(set.emplace_back(start), v);
      }
      for (std::size_t i = 0; i < f.entries.size(); ++i) f.choose(set.emplace_back(start), static_cast<int>(i));
      std::string why;
      if (f.kind == FieldKind::Tag) {
        EXPECT_TRUE(f.parse("\"AB\"", set.emplace_back(start), why)) << why;
      }
      for (const SettingsBlock& b : set) {
        for (std::size_t i = 0; i < kBlockSize; ++i) {
          const uint8_t differ = b.bytes[i] ^ start.bytes[i];
          EXPECT_EQ(differ & ~bits[i], 0) << f.jsonKey << " changes byte " << i << " outside its place";
          changed[i] |= differ;
        }
      }
    }
    EXPECT_NE(changed, (std::array<uint8_t, kBlockSize>{})) << f.jsonKey << " never changes its place";
  }
}

TEST(FieldTable, EveryListEntryComesBackThroughTheBlockAndTheFile) {
  for (const Field& f : Fields()) {
    if (f.kind != FieldKind::Choice) continue;
    for (int position = 0; position < static_cast<int>(f.entries.size()); ++position) {
      SettingsBlock block;
      ResetEditBlock(block);
      f.choose(block, position);
      EXPECT_EQ(f.position(block), position) << f.jsonKey;
      EXPECT_EQ(ShownText(f, block, true, '.'), f.entries[static_cast<std::size_t>(position)].en) << f.jsonKey;
      const auto text = ExactFileText(f, block);
      ASSERT_TRUE(text) << f.jsonKey << " entry " << position;
      SettingsBlock read;
      std::string why;
      const std::string unit = UnitText(f, block);
      ASSERT_TRUE(f.parse(unit.empty() ? *text : text->substr(0, text->size() - unit.size() - 1), read, why)) << why;
      EXPECT_EQ(f.position(read), position) << f.jsonKey;
    }
  }
}

TEST(FieldTable, NumbersForMachinesWithADecimalPointAndNoneForNoValue) {
  DeviceImage image;
  SettingsBlock block;
  ResetEditBlock(block);
  block.SetRangeLow(0.1f);
  block.SetRangeHigh(std::numeric_limits<float>::infinity());
  block.SetTimeConstC(3);
  block.SetTimeConstR(0);
  block.SetConfigBit(bits::FailureHigh, false);
  std::copy(block.bytes.begin(), block.bytes.end(), image.bytes.begin());
  image.bytes[offs::SerialNumber + 3] = 0xFF;  // a negative serial number
  struct Case {
    FieldId id;
    std::optional<std::string> number;
  } const cases[] = {
      {FieldId::LowerRange, "0.1"},          // the shortest text that reads back as the same float
      {FieldId::UpperRange, std::nullopt},   // infinity is no number
      {FieldId::Pressure, "1013.25"},
      {FieldId::FailureIndication, "3.5"},   // the list's "3,5"
      {FieldId::TimeConstC, "8"},
      {FieldId::TimeConstR, std::nullopt},   // no entry of the list
      {FieldId::FilterRangeC, "500"},
      {FieldId::SerialNumber, "-16777216"},
      {FieldId::OutputSignal, std::nullopt},  // "4 .. 20" is no number
      {FieldId::Tag, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(FieldOf(c.id), image), c.number) << FieldOf(c.id).jsonKey;
}

}  // namespace
}  // namespace krv
