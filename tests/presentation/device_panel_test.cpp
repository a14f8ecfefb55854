/*
 * Checks DeviceSettingsTexts, which turns a DeviceImage into the device panel's texts. Each test
 * writes a SettingsBlock and the device identity into the fixture's image, then reads the field
 * texts, the unit label, the quantity row and whether the pressure row shows, in either language
 * and with either decimal separator. Numbers take the separator, list fields take fixed texts, and
 * values no list holds give an empty or absent text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <limits>
#include <string>

#include "support/blocks.h"
#include "support/separators.h"
#include "presentation/device_panel.h"
#include "protocol/bytes.h"

namespace krv {
namespace {

using test::kSeparators;
using test::WithSeparator;
using F = FieldId;

// The processor's invalid-operation, division-by-zero and overflow faults, enabled for a scope.
class FloatingPointFaults {
 public:
#ifdef __GLIBC__
  // feenableexcept is a glibc call, so on other libraries the class is empty and the test runs
  // without traps. An enabled fault raises a signal at the faulting operation instead of only
  // setting a flag.
  FloatingPointFaults() { feenableexcept(kFaults); }
  ~FloatingPointFaults() {
    fedisableexcept(kFaults);
    // Clearing the flags too keeps any that were raised during the scope from reaching later code.
    std::feclearexcept(FE_ALL_EXCEPT);
  }

 private:
  static constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
#endif
};

// Edits go to block and reach the panel only once SetBlock copies it over the start of image;
// SetIdentity writes straight into image.
class DevicePanel : public ::testing::Test {
 protected:
  void SetBlock(const SettingsBlock& block) {
    std::copy(block.bytes.begin(), block.bytes.end(), image.bytes.begin());
  }
  void SetIdentity(uint16_t type, uint32_t serial) {
    PutU16(&image.bytes[offs::DeviceType], type);
    PutU32(&image.bytes[offs::SerialNumber], serial);
  }
  // Replaces block with a tagged copy of itself and copies that into image, so earlier edits to
  // block are kept.
  void SetTag(const std::string& utf8) {
    block = test::WithTag(block, utf8);
    SetBlock(block);
  }

  DeviceImage image;
  SettingsBlock block;
};

// A zero image still picks list texts for the quantity, output, failure indication, mode and
// compensation. Type 0 has no model name, and a time constant of 0 has no list text.
TEST_F(DevicePanel, AllZeroImageAsAtStartUp) {
  const DevicePanelTexts t = DeviceSettingsTexts(image, false, ',');
  EXPECT_EQ(t[F::DeviceType], "0");
  EXPECT_EQ(t[F::Model], "");
  EXPECT_EQ(t[F::SerialNumber], "0");
  EXPECT_EQ(t.row, 0);
  EXPECT_EQ(t[F::Quantity], "Temp. punktu rosy [°C]");
  EXPECT_EQ(t[F::LowerRange], "0");
  EXPECT_EQ(t[F::UpperRange], "0");
  EXPECT_EQ(t[F::Pressure], "0");
  EXPECT_EQ(t.unitLabel, "[°Cdp]");
  EXPECT_FALSE(t.pressureRowShown);
  EXPECT_EQ(t[F::OutputSignal], "4 .. 20");
  EXPECT_EQ(t[F::FailureIndication], "3,5");
  EXPECT_EQ(t[F::Tag], "");
  EXPECT_EQ(t[F::TimeConstC], "");
  EXPECT_EQ(t[F::TimeConstR], "");
  EXPECT_EQ(t[F::FilterRangeC], "0");
  EXPECT_EQ(t[F::FilterRangeR], "0");
  EXPECT_EQ(t[F::ModeAfterReset], "Normalny");
  EXPECT_EQ(t[F::Compensation], "Włączona");
}

TEST_F(DevicePanel, Krv62WithEveryOptionInBothLanguages) {
  block.SetConfigWord(0x0704);  // ppm(V), output inverted, failure high, compensation off
  block.SetModeWord(8);
  block.SetRangeLow(0.5f);
  block.SetRangeHigh(1000.25f);
  block.SetPressure(1013.25f);
  block.SetTimeConstC(1);
  block.SetTimeConstR(6);
  block.SetFilterRangeC(10);
  block.SetFilterRangeR(10000);
  SetBlock(block);
  SetTag("Stacja-7");
  SetIdentity(kTypeKrv62, 40123);

  struct Language {
    bool english;
    const char* quantity;
    const char* mode;
    const char* compensation;
  } const languages[] = {{false, "ppm objętościowo", "Kalibracja czujnika", "Wyłączona"},
                         {true, "ppm(V)", "Sensor Calibration", "Off"}};
  for (const Language& l : languages) {
    for (char sep : kSeparators) {
      SCOPED_TRACE(std::string(l.english ? "English" : "Polish") + ", separator " + sep);
      const DevicePanelTexts t = DeviceSettingsTexts(image, l.english, sep);
      EXPECT_EQ(t[F::DeviceType], "13025");
      EXPECT_EQ(t[F::Model], "KRV-62");
      EXPECT_EQ(t[F::SerialNumber], "40123");
      EXPECT_EQ(t.row, 2);
      EXPECT_EQ(t[F::Quantity], l.quantity);
      EXPECT_EQ(t[F::LowerRange], WithSeparator("0,5", sep));
      EXPECT_EQ(t[F::UpperRange], WithSeparator("1000,25", sep));
      EXPECT_EQ(t[F::Pressure], WithSeparator("1013,25", sep));
      EXPECT_EQ(t.unitLabel, "[ppm(V)]");
      EXPECT_TRUE(t.pressureRowShown);
      EXPECT_EQ(t[F::OutputSignal], "20 .. 4");
      EXPECT_EQ(t[F::FailureIndication], "23");  // the list texts are the same for every separator
      EXPECT_EQ(t[F::Tag], "Stacja-7");
      // The time-constant fields show list texts, not the stored numbers: stored 1 shows 2 and
      // stored 6 shows 64.
      EXPECT_EQ(t[F::TimeConstC], "2");
      EXPECT_EQ(t[F::TimeConstR], "64");
      EXPECT_EQ(t[F::FilterRangeC], "10");
      EXPECT_EQ(t[F::FilterRangeR], "10000");
      EXPECT_EQ(t[F::ModeAfterReset], l.mode);
      EXPECT_EQ(t[F::Compensation], l.compensation);
    }
  }
}

TEST_F(DevicePanel, ModelLabelOnlyForTheTwoKnownTypes) {
  struct Case {
    uint16_t type;
    const char* deviceType;
    const char* model;
  } const cases[] = {{13024, "13024", "KRV-61"}, {13025, "13025", "KRV-62"}, {13026, "13026", ""},
                     {65535, "65535", ""}};
  // Only 13024 and 13025 name a model; the next type and the highest 16-bit value show just the
  // number.
  for (const Case& c : cases) {
    SetIdentity(c.type, 0);
    const DevicePanelTexts t = DeviceSettingsTexts(image, true, '.');
    EXPECT_EQ(t[F::DeviceType], c.deviceType);
    EXPECT_EQ(t[F::Model], c.model);
  }
}

// The serial is stored in 32 bits and shown as a signed number: 0xFFFFFFFE shows -2, and
// 0x80000000 shows the lowest 32-bit value.
TEST_F(DevicePanel, SerialNumberIsSigned) {
  SetIdentity(kTypeKrv61, 0xFFFFFFFEu);
  EXPECT_EQ(DeviceSettingsTexts(image, false, ',')[F::SerialNumber], "-2");
  SetIdentity(kTypeKrv61, 0x80000000u);
  EXPECT_EQ(DeviceSettingsTexts(image, false, ',')[F::SerialNumber], "-2147483648");
}

// Config words 0x0010 and 0x0220 select rows 4 and 5, the °C and °F rows, in both languages.
TEST_F(DevicePanel, TemperatureRowsHaveNoQuantityNameNorPressureRow) {
  struct Case {
    uint16_t configWord;
    int row;
    const char* unit;
  } const cases[] = {{0x0010, 4, "[°C]"}, {0x0220, 5, "[°F]"}};
  for (const Case& c : cases) {
    block.SetConfigWord(c.configWord);
    SetBlock(block);
    for (bool english : {false, true}) {
      const DevicePanelTexts t = DeviceSettingsTexts(image, english, ',');
      EXPECT_EQ(t.row, c.row);
      EXPECT_EQ(t[F::Quantity], "");
      EXPECT_EQ(t.unitLabel, c.unit);
      EXPECT_FALSE(t.pressureRowShown);
    }
  }
}

// The reals are stored as float and printed from their widened value with 15 significant digits,
// so 12.3f shows as 12,3000001907349 rather than 12,3.
TEST_F(DevicePanel, RangeShownThroughSinglePrecision) {
  block.SetRangeLow(12.3f);
  block.SetRangeHigh(-0.1f);
  SetBlock(block);
  for (char sep : kSeparators) {
    const DevicePanelTexts t = DeviceSettingsTexts(image, false, sep);
    EXPECT_EQ(t[F::LowerRange], WithSeparator("12,3000001907349", sep));
    EXPECT_EQ(t[F::UpperRange], WithSeparator("-0,100000001490116", sep));
  }
}

TEST_F(DevicePanel, NonFiniteRealsAreShownAndTheRestIsFilled) {
  // A signalling NaN (quiet bit clear) is the pattern that would trap if it were loaded for arithmetic.
  PutU32(&block.bytes[offs::RangeLow], 0x7FA00000u);
  block.SetRangeHigh(std::numeric_limits<float>::infinity());
  block.SetPressure(-std::numeric_limits<float>::infinity());
  block.SetConfigWord(0x0004);
  block.SetFilterRangeR(777);
  block.SetModeWord(2);
  SetBlock(block);
  // Non-finite values carry no decimal separator, so each separator must give the same NAN, INF
  // and -INF, and the other fields must still be filled.
  for (char sep : kSeparators) {
    DevicePanelTexts t;
    {
      FloatingPointFaults enabled;  // a loaded signalling NaN would end the process here
      t = DeviceSettingsTexts(image, true, sep);
    }
    EXPECT_EQ(t[F::LowerRange], "NAN");
    EXPECT_EQ(t[F::UpperRange], "INF");
    EXPECT_EQ(t[F::Pressure], "-INF");
    EXPECT_EQ(t[F::FilterRangeR], "777");
    EXPECT_EQ(t[F::ModeAfterReset], "Configuration");
    EXPECT_EQ(t[F::Compensation], "On");
  }
}

// Mode words that are not a list position give no text at all (an empty optional). Time constants
// 0 and 7, which lie outside their list, give an empty string instead.
TEST_F(DevicePanel, ValuesOutsideTheListsGiveEmptyOrNoText) {
  block.SetTimeConstC(0);
  block.SetTimeConstR(7);
  SetBlock(block);
  for (uint16_t mode : {6, 10, 12, 14, 0xFFFE}) {
    block.SetModeWord(mode);
    SetBlock(block);
    const DevicePanelTexts t = DeviceSettingsTexts(image, false, ',');
    EXPECT_FALSE(t[F::ModeAfterReset].has_value()) << "mode word " << mode;
    EXPECT_EQ(t[F::TimeConstC], "");
    EXPECT_EQ(t[F::TimeConstR], "");
  }
}

TEST_F(DevicePanel, TagUpToTheFirstZeroAtMostSixteen) {
  struct Case {
    const char* name;
    const char* tag;
    const char* shown;
  } const cases[] = {
      {"short", "AB", "AB"},
      {"sixteen characters", "0123456789ABCDEF", "0123456789ABCDEF"},
      {"Polish letters", "Łódź Zażółć", "Łódź Zażółć"},
      {"sixteen Polish letters", "ąćęłńóśźżĄĆĘŁŃÓŚ", "ąćęłńóśźżĄĆĘŁŃÓŚ"},
  };
  block.bytes.fill(0x41);  // non-zero after the tag: nothing beyond the 16th byte may show
  // Each case writes its tag into the same filled block. Sixteen-character tags leave no zero
  // inside the tag, so only the limit of sixteen ends them.
  for (const Case& c : cases) {
    SetTag(c.tag);
    EXPECT_EQ(DeviceSettingsTexts(image, false, ',')[F::Tag], c.shown) << c.name;
  }
}

}  // namespace
}  // namespace krv
