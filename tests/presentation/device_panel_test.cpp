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

// The processor's invalid-operation, division-by-zero and overflow faults, enabled for a scope.
class FloatingPointFaults {
 public:
#ifdef __GLIBC__
  FloatingPointFaults() { feenableexcept(kFaults); }
  ~FloatingPointFaults() {
    fedisableexcept(kFaults);
    std::feclearexcept(FE_ALL_EXCEPT);
  }

 private:
  static constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
#endif
};

class DevicePanel : public ::testing::Test {
 protected:
  void SetBlock(const SettingsBlock& block) {
    std::copy(block.bytes.begin(), block.bytes.end(), image.bytes.begin());
  }
  void SetIdentity(uint16_t type, uint32_t serial) {
    PutU16(&image.bytes[offs::DeviceType], type);
    PutU32(&image.bytes[offs::SerialNumber], serial);
  }
  void SetTag(const std::string& utf8) {
    block = test::WithTag(block, utf8);
    SetBlock(block);
  }

  DeviceImage image;
  SettingsBlock block;
};

TEST_F(DevicePanel, AllZeroImageAsAtStartUp) {
  const DevicePanelTexts t = DeviceSettingsTexts(image, false, ',');
  EXPECT_EQ(t.edit6, "0");
  EXPECT_EQ(t.label39, "");
  EXPECT_EQ(t.edit7, "0");
  EXPECT_EQ(t.row, 0);
  EXPECT_EQ(t.edit8, "Temp. punktu rosy [°C]");
  EXPECT_EQ(t.edit10, "0");
  EXPECT_EQ(t.edit11, "0");
  EXPECT_EQ(t.edit9, "0");
  EXPECT_EQ(t.unitLabel, "[°Cdp]");
  EXPECT_FALSE(t.pressureRowShown);
  EXPECT_EQ(t.edit12, "4 .. 20");
  EXPECT_EQ(t.edit13, "3,5");
  EXPECT_EQ(t.edit14, "");
  EXPECT_EQ(t.edit15, "");
  EXPECT_EQ(t.edit16, "");
  EXPECT_EQ(t.edit17, "0");
  EXPECT_EQ(t.edit19, "0");
  EXPECT_EQ(t.edit22, "Normalny");
  EXPECT_EQ(t.edit23, "Włączona");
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
      EXPECT_EQ(t.edit6, "13025");
      EXPECT_EQ(t.label39, "KRV-62");
      EXPECT_EQ(t.edit7, "40123");
      EXPECT_EQ(t.row, 2);
      EXPECT_EQ(t.edit8, l.quantity);
      EXPECT_EQ(t.edit10, WithSeparator("0,5", sep));
      EXPECT_EQ(t.edit11, WithSeparator("1000,25", sep));
      EXPECT_EQ(t.edit9, WithSeparator("1013,25", sep));
      EXPECT_EQ(t.unitLabel, "[ppm(V)]");
      EXPECT_TRUE(t.pressureRowShown);
      EXPECT_EQ(t.edit12, "20 .. 4");
      EXPECT_EQ(t.edit13, "23");  // the list texts are the same for every separator
      EXPECT_EQ(t.edit14, "Stacja-7");
      EXPECT_EQ(t.edit15, "2");
      EXPECT_EQ(t.edit16, "64");
      EXPECT_EQ(t.edit17, "10");
      EXPECT_EQ(t.edit19, "10000");
      EXPECT_EQ(t.edit22, l.mode);
      EXPECT_EQ(t.edit23, l.compensation);
    }
  }
}

TEST_F(DevicePanel, ModelLabelOnlyForTheTwoKnownTypes) {
  struct Case {
    uint16_t type;
    const char* edit6;
    const char* label39;
  } const cases[] = {{13024, "13024", "KRV-61"}, {13025, "13025", "KRV-62"}, {13026, "13026", ""},
                     {65535, "65535", ""}};
  for (const Case& c : cases) {
    SetIdentity(c.type, 0);
    const DevicePanelTexts t = DeviceSettingsTexts(image, true, '.');
    EXPECT_EQ(t.edit6, c.edit6);
    EXPECT_EQ(t.label39, c.label39);
  }
}

TEST_F(DevicePanel, SerialNumberIsSigned) {
  SetIdentity(kTypeKrv61, 0xFFFFFFFEu);
  EXPECT_EQ(DeviceSettingsTexts(image, false, ',').edit7, "-2");
  SetIdentity(kTypeKrv61, 0x80000000u);
  EXPECT_EQ(DeviceSettingsTexts(image, false, ',').edit7, "-2147483648");
}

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
      EXPECT_EQ(t.edit8, "");
      EXPECT_EQ(t.unitLabel, c.unit);
      EXPECT_FALSE(t.pressureRowShown);
    }
  }
}

TEST_F(DevicePanel, RangeShownThroughSinglePrecision) {
  block.SetRangeLow(12.3f);
  block.SetRangeHigh(-0.1f);
  SetBlock(block);
  for (char sep : kSeparators) {
    const DevicePanelTexts t = DeviceSettingsTexts(image, false, sep);
    EXPECT_EQ(t.edit10, WithSeparator("12,3000001907349", sep));
    EXPECT_EQ(t.edit11, WithSeparator("-0,100000001490116", sep));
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
  for (char sep : kSeparators) {
    DevicePanelTexts t;
    {
      FloatingPointFaults enabled;  // a loaded signalling NaN would end the process here
      t = DeviceSettingsTexts(image, true, sep);
    }
    EXPECT_EQ(t.edit10, "NAN");
    EXPECT_EQ(t.edit11, "INF");
    EXPECT_EQ(t.edit9, "-INF");
    EXPECT_EQ(t.edit19, "777");
    EXPECT_EQ(t.edit22, "Configuration");
    EXPECT_EQ(t.edit23, "On");
  }
}

TEST_F(DevicePanel, ValuesOutsideTheListsGiveEmptyOrNoText) {
  block.SetTimeConstC(0);
  block.SetTimeConstR(7);
  SetBlock(block);
  for (uint16_t mode : {6, 10, 12, 14, 0xFFFE}) {
    block.SetModeWord(mode);
    SetBlock(block);
    const DevicePanelTexts t = DeviceSettingsTexts(image, false, ',');
    EXPECT_FALSE(t.edit22.has_value()) << "mode word " << mode;
    EXPECT_EQ(t.edit15, "");
    EXPECT_EQ(t.edit16, "");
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
  for (const Case& c : cases) {
    SetTag(c.tag);
    EXPECT_EQ(DeviceSettingsTexts(image, false, ',').edit14, c.shown) << c.name;
  }
}

}  // namespace
}  // namespace krv
