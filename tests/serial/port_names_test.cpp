/*
 * Table-driven tests of the port-name helpers, which need no port or operating system: turning a
 * registry entry into a Windows device path, turning registry values into candidate entries, and
 * the natural order used to sort device lists. Each case carries its own label, which SCOPED_TRACE
 * attaches to any failure so a failing row is named. The RegistryEntries rows agree with applying
 * the RegistryEntry rule to each value in turn and dropping the skipped ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "serial/port_names.h"

namespace krv {
namespace {

// The cases pin the rule: keep everything from the first "COM" onward, then add exactly one device
// prefix. For example, "xCOMyCOM4" keeps "COMyCOM4" and becomes "\\.\COMyCOM4". An entry already
// carrying the prefix is not prefixed twice.
TEST(WindowsDevicePath, ComRuleThenDevicePrefix) {
  struct Case {
    const char* name;
    const char* entry;
    const char* path;
  } const cases[] = {
      {"VCP entry keeps only the COM part", "VCP0:COM12", "\\\\.\\COM12"},
      {"plain COM port", "COM3", "\\\\.\\COM3"},
      {"name without COM is left as it is", "USB1", "\\\\.\\USB1"},
      {"prefixed entry gets one prefix", "\\\\.\\COM7", "\\\\.\\COM7"},
      {"prefixed entry without COM gets one prefix", "\\\\.\\USB1", "\\\\.\\USB1"},
      {"the first COM counts", "xCOMyCOM4", "\\\\.\\COMyCOM4"},
      {"the rule is case-sensitive", "vcp0:com5", "\\\\.\\vcp0:com5"},
      {"empty entry", "", "\\\\.\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowsDevicePath(c.entry), c.path);
  }
}

// Going by the cases, a backslash name has its first 8 characters dropped whatever they are, and
// the rest must begin with uppercase "VCP". "\Device\VCP0" leaves "VCP0", which is joined to its
// data as "VCP0:COM7". A name like "Foo" gives the data alone.
TEST(RegistryEntry, OneValueToOneEntry) {
  struct Case {
    const char* name;
    const char* valueName;
    const char* data;
    // std::nullopt marks a value that yields no entry at all.
    std::optional<std::string> entry;
  } const cases[] = {
      {"VCP device name joins its data", "\\Device\\VCP0", "COM7", "VCP0:COM7"},
      {"other device names are skipped", "\\Device\\Serial0", "COM1", std::nullopt},
      {"plain name gives the data alone", "Foo", "COM9", "COM9"},
      {"first 8 characters go whatever they are", "\\Driver\\VCP12", "COM15", "VCP12:COM15"},
      {"VCP must follow the 8 characters directly", "\\Device\\xVCP0", "COM7", std::nullopt},
      {"a backslash name shorter than 8 characters", "\\VCP", "COM2", std::nullopt},
      {"VCP is case-sensitive", "\\Device\\vcp0", "COM7", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RegistryEntry(c.valueName, c.data), c.entry);
  }
}

// Skipped values vanish from the list and the survivors keep registry order, so callers get no
// sorting here.
TEST(RegistryEntries, WholeKeyToCandidateList) {
  using Values = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    Values values;
    std::vector<std::string> entries;
  } const cases[] = {
      {"example key, in registry order",
       {{"\\Device\\Serial0", "COM1"}, {"\\Device\\VCP0", "COM7"}, {"Foo", "COM9"}},
       {"VCP0:COM7", "COM9"}},
      {"empty key", {}, {}},
      {"only a legacy port", {{"\\Device\\Serial0", "COM1"}}, {}},
      {"order is kept, not sorted",
       {{"Zed", "COM20"}, {"\\Device\\VCP1", "COM3"}, {"Alpha", "COM2"}},
       {"COM20", "VCP1:COM3", "COM2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RegistryEntries(c.values), c.entries);
  }
}

// Digit runs are compared by value, with no 64-bit limit. When two numbers have equal values but
// different spellings ("01" and "1"), plain string order decides, so exactly one of a<b and b<a
// holds.
TEST(NaturalLess, NumbersCompareByValue) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  } const cases[] = {
      {"ttyUSB2", "ttyUSB10", true},
      {"ttyUSB10", "ttyUSB2", false},
      {"ttyUSB9", "ttyUSB9", false},
      {"ttyACM0", "ttyUSB0", true},          // text decides before numbers
      {"ttyUSB", "ttyUSB0", true},           // a prefix comes first
      {"ttyUSB007", "ttyUSB10", true},       // leading zeros do not make a number larger
      {"ttyUSB01", "ttyUSB1", true},         // equal values: plain order, so the order stays strict
      {"ttyUSB1", "ttyUSB01", false},
      {"ttyUSB99999999999999999999", "ttyUSB100000000000000000000", true},  // beyond 64 bits
      {"COM2:1", "COM2:10", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " < " + c.b);
    EXPECT_EQ(NaturalLess(c.a, c.b), c.less);
  }
}

// std::sort needs a strict weak ordering, which the tie rule above gives. "ttyACM" sorts before
// "ttyUSB" because text decides before numbers, and ttyUSB2 sorts before ttyUSB10 because 2 < 10.
TEST(NaturalLess, SortsDeviceList) {
  std::vector<std::string> ports{"/dev/ttyUSB10", "/dev/ttyACM1", "/dev/ttyUSB2", "/dev/ttyUSB0", "/dev/ttyACM0"};
  std::sort(ports.begin(), ports.end(), NaturalLess);
  EXPECT_EQ(ports, (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyUSB0", "/dev/ttyUSB2",
                                             "/dev/ttyUSB10"}));
}

}  // namespace
}  // namespace krv
