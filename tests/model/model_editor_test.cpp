// The editor panel through the model's events: typed fields forced into their limits when left or
// clicked, in both decimal separators; the conversion error; the quantity list; the lists; the tag; the
// copy button; a disabled panel ignores the user.
#include <gtest/gtest.h>

#include <array>

#include "presentation/numbers.h"
#include "support/separators.h"
#include "support/sim_model_fixture.h"

namespace krv::test {
namespace {

using C = ControlId;
constexpr int kDewPoint = 0, kPpm = 2;

class Editor : public SimModelFixture, public ::testing::WithParamInterface<char> {
 protected:
  void SetUp() override { decimalSeparator = GetParam(); }
  std::string Sep(const char* text) const { return WithSeparator(text, GetParam()); }
};

struct TypedCase {
  const char* name;
  int quantity;       // picked first
  C before;           // a field typed and left first, or C::Window for none
  const char* beforeText;
  C field;
  const char* typed;
  bool byClick;       // clicked instead of left
  const char* shown;
  double (*stored)(const SettingsBlock&);
};

double Low(const SettingsBlock& b) { return b.RangeLow(); }
double High(const SettingsBlock& b) { return b.RangeHigh(); }
double Pressure(const SettingsBlock& b) { return b.Pressure(); }
double RangeC(const SettingsBlock& b) { return b.FilterRangeC(); }
double RangeR(const SettingsBlock& b) { return b.FilterRangeR(); }

constexpr C kNone = C::Window;
const TypedCase kTypedCases[] = {
    {"dew point lower below MinLow", kDewPoint, kNone, "", C::LowerField, "-150", false, "-120", Low},
    {"dew point lower above MaxHigh - MinSpan", kDewPoint, kNone, "", C::LowerField, "5", false, "0", Low},
    {"dew point lower no number", kDewPoint, kNone, "", C::LowerField, "abc", true, "-120", Low},
    {"dew point lower inside", kDewPoint, kNone, "", C::LowerField, "-50,5", false, "-50,5", Low},
    {"dew point upper above MaxHigh", kDewPoint, kNone, "", C::UpperField, "30", false, "20", High},
    {"dew point upper under lower + MinSpan", kDewPoint, C::LowerField, "-10", C::UpperField, "0", true, "10", High},
    {"ppm(V) upper above MaxHigh", kPpm, kNone, "", C::UpperField, "50000", false, "49000", High},
    {"ppm(V) upper half a ppm above lower", kPpm, C::LowerField, "100", C::UpperField, "100,2", false, "100,5", High},
    {"ppm(V) lower shows the double typed", kPpm, kNone, "", C::LowerField, "12,3", false, "12,3", Low},
    {"pressure below 500", kPpm, kNone, "", C::PressureField, "100", false, "500", Pressure},
    {"pressure above 40000", kPpm, kNone, "", C::PressureField, "40000,5", true, "40000", Pressure},
    {"pressure no number", kPpm, C::PressureField, "2000", C::PressureField, "x", false, "1013,25", Pressure},
    {"filter range C below 10", kDewPoint, kNone, "", C::FilterRangeCField, "7", false, "10", RangeC},
    {"filter range C rounded down", kDewPoint, kNone, "", C::FilterRangeCField, "99,9", false, "99", RangeC},
    {"filter range R empty", kDewPoint, kNone, "", C::FilterRangeRField, "", false, "500", RangeR},
    {"filter range R above 10000", kDewPoint, kNone, "", C::FilterRangeRField, "12000", true, "10000", RangeR},
};

TEST_P(Editor, typedFieldsAreForcedIntoTheirLimits) {
  model().SetServiceRows(true);  // the filter ranges are service rows
  for (const TypedCase& c : kTypedCases) {
    SCOPED_TRACE(c.name);
    Pick(C::QuantityList, c.quantity);
    if (c.before != kNone) TypeAndLeave(c.before, Sep(c.beforeText));
    Type(c.field, Sep(c.typed));
    if (c.byClick) {
      Click(c.field);
    } else {
      Leave(c.field);
    }
    EXPECT_EQ(Text(c.field), Sep(c.shown));
    // Stored rounded to the field's type: single precision for reals, an integer for filter ranges.
    const double shown = *ParseNumber(Sep(c.shown), GetParam());
    EXPECT_EQ(c.stored(state().editBlock), c.stored == RangeC || c.stored == RangeR
                                               ? shown
                                               : static_cast<double>(static_cast<float>(shown)));
  }
  EXPECT_TRUE(host.errors.empty());
}

TEST_P(Editor, upperValueStopsAtALowerValueThatIsNoNumber) {
  Type(C::LowerField, "abc");  // typed, not yet left
  const SettingsBlock before = state().editBlock;
  TypeAndLeave(C::UpperField, Sep("5"));

  EXPECT_EQ(host.errors, std::vector<std::string>{"'abc' is not a valid floating point value"});
  EXPECT_EQ(state().editBlock, before);
  EXPECT_EQ(Text(C::UpperField), "5");

  // The lower field's own rule has a fallback: clicking it gives MinLow, and the upper value follows.
  Click(C::LowerField);
  EXPECT_EQ(Text(C::LowerField), "-120");
  EXPECT_EQ(Text(C::UpperField), "5");
  EXPECT_EQ(host.errors.size(), 1u);
}

TEST_P(Editor, disabledPanelIgnoresTheUser) {
  // While a write is verified the panel is disabled: a click on a field must not re-run its rule and
  // change the block being verified.
  Linked();
  Type(C::UpperField, "30");
  Click(C::SendButton);
  ASSERT_FALSE(Enabled(C::EditorPanel));
  const SettingsBlock sent = state().editBlock;
  Click(C::UpperField);
  Type(C::LowerField, "-50");
  Leave(C::LowerField);
  Pick(C::QuantityList, kPpm);
  Type(C::CompensationList, "x");
  EXPECT_EQ(state().editBlock, sent);
  EXPECT_EQ(Text(C::UpperField), "30");
  EXPECT_EQ(Text(C::LowerField), "-100");

  Ticks(6);  // verified: the panel takes the user's events again
  ASSERT_TRUE(Enabled(C::EditorPanel));
  Click(C::UpperField);
  EXPECT_EQ(Text(C::UpperField), "20");
}

TEST_P(Editor, pickingPpmShowsThePressureRowAndResetsThePressure) {
  state().editBlock.SetConfigWord(0xFFC1);  // bits 6 to 15 must survive the change of quantity
  Pick(C::QuantityList, kPpm);

  for (C row : {C::EditorPressureCaption, C::EditorPressureUnit, C::PressureField}) EXPECT_TRUE(model()[row].shown);
  EXPECT_EQ(Text(C::EditorPressureCaption), "Ciśnienie sumaryczne:");
  EXPECT_EQ(Text(C::PressureField), Sep("1013,25"));
  EXPECT_EQ(Text(C::EditorLowerUnit), "[ppm(V)]");
  EXPECT_EQ(Text(C::EditorUpperUnit), "[ppm(V)]");
  EXPECT_EQ(Text(C::LowerField), "0");
  EXPECT_EQ(Text(C::UpperField), "49000");
  const SettingsBlock& block = state().editBlock;
  EXPECT_EQ(block.ConfigWord(), 0xFFC4);
  EXPECT_EQ(block.RangeLow(), 0.0f);
  EXPECT_EQ(block.RangeHigh(), 49000.0f);
  EXPECT_EQ(block.Pressure(), 1013.25f);

  TypeAndLeave(C::PressureField, "2000");
  Pick(C::QuantityList, kDewPoint);
  for (C row : {C::EditorPressureCaption, C::EditorPressureUnit, C::PressureField}) EXPECT_FALSE(model()[row].shown);
  EXPECT_EQ(block.Pressure(), 2000.0f);  // hiding the row leaves the pressure alone
  EXPECT_EQ(Text(C::LowerField), "-100");
  EXPECT_EQ(Text(C::UpperField), "20");

  Pick(C::QuantityList, kPpm);
  EXPECT_EQ(block.Pressure(), 1013.25f);  // picking ppm(V) again replaces what was typed
}

TEST_P(Editor, listsWriteTheirFieldWhenPickedOrTypedInto) {
  SettingsBlock& block = state().editBlock;
  model().SetServiceRows(true);  // the filter constants, the mode and the compensation are service rows
  Pick(C::OutputList, 1);
  EXPECT_TRUE(block.ConfigBit(bits::OutputInverted));
  Pick(C::FailureList, 0);
  EXPECT_FALSE(block.ConfigBit(bits::FailureHigh));
  Pick(C::TimeConstCList, 5);
  EXPECT_EQ(block.TimeConstC(), 6);
  Pick(C::ModeList, 3);
  EXPECT_EQ(block.ModeWord(), 8);
  Pick(C::CompensationList, 1);
  EXPECT_TRUE(block.ConfigBit(bits::CompensationOff));
  Pick(C::CompensationList, 0);
  EXPECT_FALSE(block.ConfigBit(bits::CompensationOff));

  // Typing into an editable list leaves it without a selection and runs its rule at once.
  Type(C::TimeConstRList, "3");
  EXPECT_EQ(model()[C::TimeConstRList].selected, -1);
  EXPECT_EQ(Text(C::TimeConstRList), "3");
  EXPECT_EQ(block.TimeConstR(), 0);
  Type(C::ModeList, "x");
  EXPECT_EQ(block.ModeWord(), 0);
  Type(C::CompensationList, "On");
  EXPECT_TRUE(block.ConfigBit(bits::CompensationOff));

  // A list whose entries are fixed takes no typing.
  Type(C::OutputList, "20 .. 4x");
  EXPECT_EQ(Text(C::OutputList), "20 .. 4");
}

TEST_P(Editor, tagIsStoredInCodePage1250) {
  TypeAndLeave(C::TagField, "ABCDEFGHIJKLMNOPQ");  // one more than the field takes
  EXPECT_EQ(Text(C::TagField), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(state().editBlock.TagLength(), 16u);

  const uint16_t rangeR = state().editBlock.FilterRangeR();
  Type(C::TagField, "Łódź żółw 日");
  Click(C::TagField);
  const std::array<uint8_t, 16> expected{0xA3, 0xF3, 'd', 0x9F, ' ', 0xBF, 0xF3, 0xB3, 'w', ' ', '?'};
  EXPECT_EQ(state().editBlock.TagBytes(), expected);  // nothing of the longer tag before remains
  EXPECT_EQ(state().editBlock.FilterRangeR(), rangeR);

  model().ShowEditSettings();
  EXPECT_EQ(Text(C::TagField), "Łódź żółw ?");
}

TEST_P(Editor, copyButtonTakesOverATemperatureRowWithoutSelectingAQuantity) {
  sim::Options o;
  o.block.SetConfigWord(0x0010);  // row 4, temperature in degC: not in the quantity list
  o.block.SetRangeLow(10);
  o.block.SetRangeHigh(50.5f);
  o.block.SetTimeConstR(9);    // outside the list
  o.block.SetFilterRangeC(5);  // below the limit: shown as it is until the field is left
  o.block = WithTag(o.block, "T1");
  Linked(o);
  Click(C::CopyButton);

  EXPECT_TRUE(BlocksEqual(state().editBlock, state().deviceImage));
  EXPECT_EQ(model()[C::QuantityList].selected, -1);
  EXPECT_EQ(Text(C::QuantityList), "");
  EXPECT_EQ(Text(C::EditorLowerUnit), "[°C]");
  EXPECT_EQ(Text(C::LowerField), "10");
  EXPECT_EQ(Text(C::UpperField), Sep("50,5"));
  EXPECT_EQ(model()[C::TimeConstRList].selected, -1);
  EXPECT_EQ(Text(C::FilterRangeCField), "5");
  EXPECT_EQ(Text(C::TagField), "T1");
  EXPECT_FALSE(Visible(C::PressureField));

  // Without a selection the range rules take the block's own row: the temperature limits -40..60.
  TypeAndLeave(C::LowerField, "-50");
  EXPECT_EQ(Text(C::LowerField), "-40");
  TypeAndLeave(C::UpperField, "70");
  EXPECT_EQ(Text(C::UpperField), "60");
  EXPECT_EQ(state().editBlock.ConfigWord(), 0x0010);
}

INSTANTIATE_TEST_SUITE_P(Separators, Editor, ::testing::ValuesIn(kSeparators),
                         [](const ::testing::TestParamInfo<char>& info) {
                           return info.param == ',' ? std::string("DecimalComma") : std::string("DecimalPoint");
                         });

}  // namespace
}  // namespace krv::test
