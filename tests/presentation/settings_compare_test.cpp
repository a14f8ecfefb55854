/*
 * Checks CompareSettings, which sets a transmitter's block against a file's block. It sorts the
 * differences into shown fields, block bytes that no field shows, and the preserved bytes. The
 * tests also cover the texts built from the result: DifferenceLines in Polish or English, and
 * BlockFieldTexts, which lists every field of one block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/settings_compare.h"
#include "support/blocks.h"

namespace krv {
namespace {

// The reset edit block with a known tag stands for the transmitter unless a case's base changes
// it.
SettingsBlock Factory() {
  SettingsBlock b;
  ResetEditBlock(b);
  return test::WithTag(b, "KRV-TEST");
}

std::vector<FieldId> FieldsOf(const SettingsDifferences& d) {
  std::vector<FieldId> out;
  for (const auto& f : d.fields) out.push_back(f.field);
  return out;
}

// Writes raw bits past SetRangeLow so that NaNs with distinct payloads can be built.
void PutNan(SettingsBlock& b, uint32_t bits) { std::memcpy(&b.bytes[offs::RangeLow], &bits, 4); }

struct Case {
  const char* name;
  void (*change)(SettingsBlock&);  // to the file's block; the transmitter's is Factory(), or `base`
  std::vector<FieldId> fields;
  // The offsets that differ but belong to no field, in ascending order.
  std::vector<std::size_t> otherBytes;
  // Whether any of bytes 40 to 49 differ.
  bool preservedDiffer;
  void (*base)(SettingsBlock&) = nullptr;
};

// A changed bit beside one a field uses lands in otherBytes, while the field itself is still
// reported. Two NaNs that differ only in payload show no field change, yet byte 4 differs. Bytes
// past the tag's terminator and mode-word bits outside the mode go to otherBytes, whereas a mode
// word that names no mode is a field difference.
const Case kCases[] = {
    {"equal", [](SettingsBlock&) {}, {}, {}, false},
    {"one field", [](SettingsBlock& b) { b.SetRangeLow(-40.0f); }, {FieldId::LowerRange}, {}, false},
    {"only the preserved bytes", [](SettingsBlock& b) { b.bytes[40] ^= 1; b.bytes[49] = 0x5A; }, {}, {}, true},
    {"a spare byte", [](SettingsBlock& b) { b.bytes[63] = 7; }, {}, {63}, false},
    {"a bit no field uses beside one a field uses",
     [](SettingsBlock& b) { b.SetConfigWord(b.ConfigWord() ^ bits::OutputInverted ^ 0x0080); },
     {FieldId::OutputSignal}, {0}, false},
    {"a NaN of another payload", [](SettingsBlock& b) { PutNan(b, 0x7FC00002); }, {}, {4}, false,
     [](SettingsBlock& b) { PutNan(b, 0x7FC00001); }},
    {"bytes after the tag's end", [](SettingsBlock& b) { b.bytes[24 + 10] = 'X'; }, {}, {34}, false},
    {"a mode word that names no mode", [](SettingsBlock& b) { b.SetModeWord(0x06); }, {FieldId::ModeAfterReset}, {}, false},
    {"a mode word with bits beside the mode", [](SettingsBlock& b) { b.SetModeWord(0x10); }, {}, {2}, false},
};

TEST(CompareSettings, FieldsOtherBytesAndThePreservedBytes) {
  for (const Case& c : kCases) {
    SettingsBlock device = Factory();
    if (c.base) c.base(device);
    SettingsBlock file = device;
    c.change(file);
    const SettingsDifferences d = CompareSettings(device, file, true, '.');
    EXPECT_EQ(FieldsOf(d), c.fields) << c.name;
    EXPECT_EQ(d.otherBytes, c.otherBytes) << c.name;
    EXPECT_EQ(d.preservedDiffer, c.preservedDiffer) << c.name;
    // Same() looks only at fields and other bytes, so a block differing just in its preserved
    // bytes counts as the same.
    EXPECT_EQ(d.Same(), c.fields.empty() && c.otherBytes.empty()) << c.name;
  }
}

// The range value takes each language's separator, but the failure indication shows 3,5 in both
// languages, since that text is its list entry. Spare byte 50 gets a line of its own, and
// preserved byte 41 only adds the closing note.
TEST(CompareSettings, LinesInEitherLanguage) {
  const SettingsBlock device = Factory();
  SettingsBlock file = device;
  file.SetRangeHigh(10.5f);
  file.SetConfigBit(bits::FailureHigh, false);
  file = test::WithTag(file, "LINIA-2");
  file.bytes[50] = 1;
  file.bytes[41] = 9;

  EXPECT_EQ(DifferenceLines(CompareSettings(device, file, false, ','), false),
            (std::vector<std::string>{"Różnice, przetwornik -> plik:",
                                      "  Góra zakresu: 20 [°Cdp] -> 10,5 [°Cdp]",
                                      "  Sygnalizacja błędu: 23 [mA] -> 3,5 [mA]",
                                      "  Identyfikator obiektowy: \"KRV-TEST\" -> \"LINIA-2\"",
                                      "  Bajty 50 bloku, których nie pokazuje żadne pole",
                                      "(Bajty 40 do 49 różnią się: należą do przetwornika i nigdy nie są różnicą.)"}));
  EXPECT_EQ(DifferenceLines(CompareSettings(device, file, true, '.'), true),
            (std::vector<std::string>{
                "Differences, transmitter -> file:", "  Upper Range Value: 20 [°Cdp] -> 10.5 [°Cdp]",
                "  Failure Indication: 23 [mA] -> 3,5 [mA]", "  Tag: \"KRV-TEST\" -> \"LINIA-2\"",
                "  Bytes 50 of the block, which no field shows",
                "(Bytes 40 to 49 differ: they are the transmitter's own and never count as a difference.)"}));
  EXPECT_EQ(DifferenceLines(CompareSettings(device, device, true, '.'), true),
            std::vector<std::string>{"No differences: the transmitter holds these settings already."});
}

TEST(BlockFieldTexts, EveryFieldInTheWindowsLanguage) {
  SettingsBlock b = Factory();
  // A value of 9 matches no list entry, so it is shown as the number in parentheses, "(9)".
  b.SetTimeConstR(9);  // no list entry names it
  const auto pl = BlockFieldTexts(b, false, ',');
  ASSERT_EQ(pl.size(), 13u);
  std::vector<std::string> shown;
  for (const auto& f : pl) shown.push_back(f.name + ": " + f.value);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Wielkość fizyczna: Temp. punktu rosy [°C]", "Dół zakresu: -100 [°Cdp]",
                       "Góra zakresu: 20 [°Cdp]", "Ciśnienie sumaryczne: 1013,25 [hPa]",
                       "Sygnał wyjściowy: 4 .. 20 [mA]", "Sygnalizacja błędu: 23 [mA]",
                       "Identyfikator obiektowy: \"KRV-TEST\"", "Stała czasowa dla C: 16 [s]",
                       "Stała czasowa dla R: (9)", "Zakres filtracji dla C: 500", "Zakres filtracji dla R: 500",
                       "Tryb pracy po restarcie: Normalny", "Kompens. temperaturowa: Włączona"}));
  // The language flag also switches the texts of list entries, not only the field names.
  EXPECT_EQ(BlockFieldTexts(b, true, '.')[0].value, "Dew Point [°C]");
}

}  // namespace
}  // namespace krv
