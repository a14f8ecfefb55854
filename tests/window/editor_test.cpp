// The editor panel through its widgets: typed fields forced into their limits when left or clicked,
// in both decimal separators; the conversion error; the quantity list; the tag; the copy button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <array>

#include "presentation/numbers.h"
#include "support_qt/window_fixture.h"

namespace krv::test {
namespace {

constexpr int kDewPoint = 0, kPpm = 2;

class Editor : public WindowFixture, public ::testing::WithParamInterface<char> {
 protected:
  void SetUp() override { decimalSeparator = GetParam(); }
  QString Sep(const char* text) const { return WithSeparator(text, GetParam()); }
};

struct TypedCase {
  const char* name;
  int quantity;                     // picked first
  QLineEdit* Ui::TForm1::*before;   // a field typed and left first, or null
  const char* beforeText;
  QLineEdit* Ui::TForm1::*field;
  const char* typed;
  bool byClick;                     // clicked instead of left
  const char* shown;
  double (*stored)(const SettingsBlock&);
};

double Low(const SettingsBlock& b) { return b.RangeLow(); }
double High(const SettingsBlock& b) { return b.RangeHigh(); }
double Pressure(const SettingsBlock& b) { return b.Pressure(); }
double RangeC(const SettingsBlock& b) { return b.FilterRangeC(); }
double RangeR(const SettingsBlock& b) { return b.FilterRangeR(); }

using U = Ui::TForm1;
const TypedCase kTypedCases[] = {
    {"dew point lower below MinLow", kDewPoint, nullptr, "", &U::Edit1, "-150", false, "-120", Low},
    {"dew point lower above MaxHigh - MinSpan", kDewPoint, nullptr, "", &U::Edit1, "5", false, "0", Low},
    {"dew point lower no number", kDewPoint, nullptr, "", &U::Edit1, "abc", true, "-120", Low},
    {"dew point lower inside", kDewPoint, nullptr, "", &U::Edit1, "-50,5", false, "-50,5", Low},
    {"dew point upper above MaxHigh", kDewPoint, nullptr, "", &U::Edit2, "30", false, "20", High},
    {"dew point upper under lower + MinSpan", kDewPoint, &U::Edit1, "-10", &U::Edit2, "0", true, "10", High},
    {"ppm(V) upper above MaxHigh", kPpm, nullptr, "", &U::Edit2, "50000", false, "49000", High},
    {"ppm(V) upper half a ppm above lower", kPpm, &U::Edit1, "100", &U::Edit2, "100,2", false, "100,5", High},
    {"ppm(V) lower shows the double typed", kPpm, nullptr, "", &U::Edit1, "12,3", false, "12,3", Low},
    {"pressure below 500", kPpm, nullptr, "", &U::Edit20, "100", false, "500", Pressure},
    {"pressure above 40000", kPpm, nullptr, "", &U::Edit20, "40000,5", true, "40000", Pressure},
    {"pressure no number", kPpm, &U::Edit20, "2000", &U::Edit20, "x", false, "1013,25", Pressure},
    {"filter range C below 10", kDewPoint, nullptr, "", &U::Edit4, "7", false, "10", RangeC},
    {"filter range C rounded down", kDewPoint, nullptr, "", &U::Edit4, "99,9", false, "99", RangeC},
    {"filter range R empty", kDewPoint, nullptr, "", &U::Edit3, "", false, "500", RangeR},
    {"filter range R above 10000", kDewPoint, nullptr, "", &U::Edit3, "12000", true, "10000", RangeR},
};

TEST_P(Editor, TypedFieldsAreForcedIntoTheirLimits) {
  for (const TypedCase& c : kTypedCases) {
    SCOPED_TRACE(c.name);
    Pick(ui().ComboBox1, c.quantity);
    if (c.before) {
      Type(ui().*c.before, Sep(c.beforeText));
      Leave(ui().*c.before);
    }
    QLineEdit* field = ui().*c.field;
    Type(field, Sep(c.typed));
    if (c.byClick) {
      Click(field);
    } else {
      Leave(field);
    }
    EXPECT_EQ(field->text(), Sep(c.shown));
    // Stored rounded to the field's type: single precision for reals, an integer for filter ranges.
    const double shown = *ParseNumber(Sep(c.shown).toStdString(), GetParam());
    EXPECT_EQ(c.stored(state().editBlock), c.stored == RangeC || c.stored == RangeR
                                               ? shown
                                               : static_cast<double>(static_cast<float>(shown)));
  }
  EXPECT_TRUE(host.errors.empty());
}

TEST_P(Editor, TabWalksThePanelInItsOrderAndChecksEachFieldItLeaves) {
  Pick(ui().ComboBox1, kPpm);
  ui().GroupBox1->show();
  form().show();
  form().activateWindow();
  QApplication::setActiveWindow(&form());
  ui().ComboBox1->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), ui().ComboBox1);

  Type(ui().Edit1, "-150");
  Type(ui().Edit20, "100");
  QStringList order;
  for (int i = 0; i < 7; ++i) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    order << QApplication::focusWidget()->objectName();
  }
  // In the compact layout the pressure comes after the tag, and the clipped compensation list is the
  // last stop.
  EXPECT_EQ(order, (QStringList{"Edit1", "Edit2", "ComboBox4", "ComboBox5", "Edit5", "Edit20", "ComboBox8"}));
  EXPECT_EQ(ui().Edit1->text(), "0");  // -150 is below MinLow 0 of ppm(V)
  EXPECT_EQ(ui().Edit20->text(), "500");
}

TEST_P(Editor, UpperValueStopsAtALowerValueThatIsNoNumber) {
  Type(ui().Edit1, "abc");  // typed, not yet left
  const SettingsBlock before = state().editBlock;
  Type(ui().Edit2, Sep("5"));
  Leave(ui().Edit2);

  EXPECT_EQ(host.errors, std::vector<std::string>{"'abc' is not a valid floating point value"});
  EXPECT_EQ(state().editBlock, before);
  EXPECT_EQ(ui().Edit2->text(), "5");

  // The lower field's own rule has a fallback: clicking it gives MinLow, and the upper value follows.
  Click(ui().Edit1);
  EXPECT_EQ(ui().Edit1->text(), "-120");
  EXPECT_EQ(ui().Edit2->text(), "5");
  EXPECT_EQ(host.errors.size(), 1u);
}

TEST_P(Editor, DisabledPanelIgnoresClicksOnItsFields) {
  // While a write is verified the panel is disabled: a click on a field must not re-run its rule and
  // change the block being verified.
  Type(ui().Edit2, "30");
  const SettingsBlock before = state().editBlock;
  ui().GroupBox1->setEnabled(false);
  Click(ui().Edit2);
  EXPECT_EQ(state().editBlock, before);
  EXPECT_EQ(ui().Edit2->text(), "30");

  ui().GroupBox1->setEnabled(true);
  Click(ui().Edit2);
  EXPECT_EQ(ui().Edit2->text(), "20");
}

TEST_P(Editor, PickingPpmShowsThePressureRowAndResetsThePressure) {
  state().editBlock.SetConfigWord(0xFFC1);  // bits 6 to 15 must survive the change of quantity
  Pick(ui().ComboBox1, kPpm);

  EXPECT_TRUE(ui().Edit20->isVisibleTo(ui().GroupBox1));
  EXPECT_TRUE(ui().Label47->isVisibleTo(ui().GroupBox1));
  EXPECT_EQ(ui().Label2->text(), QString::fromUtf8("Ciśnienie sumaryczne:"));
  EXPECT_EQ(ui().Edit20->text(), Sep("1013,25"));
  EXPECT_EQ(ui().Label6->text(), "[ppm(V)]");
  EXPECT_EQ(ui().Label7->text(), "[ppm(V)]");
  EXPECT_EQ(ui().Edit1->text(), "0");
  EXPECT_EQ(ui().Edit2->text(), "49000");
  const SettingsBlock& block = state().editBlock;
  EXPECT_EQ(block.ConfigWord(), 0xFFC4);
  EXPECT_EQ(block.RangeLow(), 0.0f);
  EXPECT_EQ(block.RangeHigh(), 49000.0f);
  EXPECT_EQ(block.Pressure(), 1013.25f);

  Type(ui().Edit20, "2000");
  Leave(ui().Edit20);
  Pick(ui().ComboBox1, kDewPoint);
  EXPECT_FALSE(ui().Edit20->isVisibleTo(ui().GroupBox1));
  EXPECT_EQ(block.Pressure(), 2000.0f);  // hiding the row leaves the pressure alone
  EXPECT_EQ(ui().Edit1->text(), "-100");
  EXPECT_EQ(ui().Edit2->text(), "20");

  Pick(ui().ComboBox1, kPpm);
  EXPECT_EQ(block.Pressure(), 1013.25f);  // picking ppm(V) again replaces what was typed
}

TEST_P(Editor, ListsWriteTheirFieldWhenPickedOrTypedInto) {
  SettingsBlock& block = state().editBlock;
  Pick(ui().ComboBox4, 1);
  EXPECT_TRUE(block.ConfigBit(bits::OutputInverted));
  Pick(ui().ComboBox5, 0);
  EXPECT_FALSE(block.ConfigBit(bits::FailureHigh));
  Pick(ui().ComboBox3, 5);
  EXPECT_EQ(block.TimeConstC(), 6);
  Pick(ui().ComboBox2, 3);
  EXPECT_EQ(block.ModeWord(), 8);
  Pick(ui().ComboBox8, 1);
  EXPECT_TRUE(block.ConfigBit(bits::CompensationOff));
  Pick(ui().ComboBox8, 0);
  EXPECT_FALSE(block.ConfigBit(bits::CompensationOff));

  // Typing into an editable list leaves it without a selection and runs its handler at once.
  Type(ui().ComboBox7->lineEdit(), "3");
  EXPECT_EQ(ui().ComboBox7->currentIndex(), -1);
  EXPECT_EQ(ui().ComboBox7->currentText(), "3");
  EXPECT_EQ(block.TimeConstR(), 0);
  Type(ui().ComboBox2->lineEdit(), "x");
  EXPECT_EQ(block.ModeWord(), 0);
  Type(ui().ComboBox8->lineEdit(), "On");
  EXPECT_TRUE(block.ConfigBit(bits::CompensationOff));
}

TEST_P(Editor, TagIsStoredInCodePage1250) {
  Type(ui().Edit5, QString::fromUtf8("ABCDEFGHIJKLMNOPQ"));  // one more than the field takes
  Leave(ui().Edit5);
  EXPECT_EQ(ui().Edit5->text(), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(state().editBlock.TagLength(), 16u);

  const uint16_t rangeR = state().editBlock.FilterRangeR();
  Type(ui().Edit5, QString::fromUtf8("Łódź żółw 日"));
  Click(ui().Edit5);
  const std::array<uint8_t, 16> expected{0xA3, 0xF3, 'd', 0x9F, ' ', 0xBF, 0xF3, 0xB3, 'w', ' ', '?'};
  EXPECT_EQ(state().editBlock.TagBytes(), expected);  // nothing of the longer tag before remains
  EXPECT_EQ(state().editBlock.FilterRangeR(), rangeR);

  Run([](WindowModel& m) { m.ShowEditSettings(); });
  EXPECT_EQ(ui().Edit5->text(), QString::fromUtf8("Łódź żółw ?"));
}

TEST_P(Editor, CopyButtonTakesOverATemperatureRowWithoutSelectingAQuantity) {
  SettingsBlock block;
  block.SetConfigWord(0x0010);  // row 4, temperature in degC: not in the quantity list
  block.SetRangeLow(10);
  block.SetRangeHigh(50.5f);
  block.SetTimeConstR(9);       // outside the list
  block.SetFilterRangeC(5);     // below the limit: shown as it is until the field is left
  state().deviceImage = MakeImage(WithTag(block, "T1"), kTypeKrv61, 7);
  Run([](WindowModel& m) { m.SetActionButtons(true); });
  Click(ui().BitBtn3);

  EXPECT_TRUE(BlocksEqual(state().editBlock, state().deviceImage));
  EXPECT_EQ(ui().ComboBox1->currentIndex(), -1);
  EXPECT_EQ(ui().Label6->text(), QString::fromUtf8("[°C]"));
  EXPECT_EQ(ui().Edit1->text(), "10");
  EXPECT_EQ(ui().Edit2->text(), Sep("50,5"));
  EXPECT_EQ(ui().ComboBox7->currentIndex(), -1);
  EXPECT_EQ(ui().Edit4->text(), "5");
  EXPECT_EQ(ui().Edit5->text(), "T1");
  EXPECT_FALSE(ui().Edit20->isVisibleTo(ui().GroupBox1));

  // Without a selection the range rules take the block's own row: the temperature limits -40..60.
  Type(ui().Edit1, "-50");
  Leave(ui().Edit1);
  EXPECT_EQ(ui().Edit1->text(), "-40");
  Type(ui().Edit2, "70");
  Leave(ui().Edit2);
  EXPECT_EQ(ui().Edit2->text(), "60");
  EXPECT_EQ(state().editBlock.ConfigWord(), 0x0010);
}

INSTANTIATE_TEST_SUITE_P(Separators, Editor, ::testing::Values(',', '.'),
                         [](const ::testing::TestParamInfo<char>& info) {
                           return info.param == ',' ? std::string("DecimalComma") : std::string("DecimalPoint");
                         });

}  // namespace
}  // namespace krv::test
