// The flags: every caption and list follows the language, the main button's phase caption is swapped,
// both panels are shown again, and not a byte of the EditBlock or the DeviceImage changes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "presentation/texts.h"
#include "support_qt/window_fixture.h"

namespace krv::test {
namespace {

// Fixture for language switching: SampleImage builds a device image with many fields set away from
// their defaults, and ClickFlag clicks the English flag (Image4) or the Polish flag (Image3).
class Language : public WindowFixture {
 protected:
  // A KRV-62 set to ppm(V) with inverted output, pressure, a Polish tag, calibration mode and the
  // compensation off, with a serial number that has its top bit set.
  static DeviceImage SampleImage() {
    SettingsBlock block;
    ResetEditBlock(block);
    block.SetConfigWord(0x0504);
    block.SetModeWord(4);
    block.SetRangeLow(12.3f);
    block.SetRangeHigh(2500);
    block.SetPressure(7000);
    block.SetTimeConstC(2);
    // These raw bytes get non-zero patterns, so a language switch that rewrote the block would
    // show up in the byte-for-byte comparisons.
    block.bytes[offs::Preserved1] = 0x5A;
    block.bytes[offs::Spare + 3] = 0xA5;
    // The serial number passes as a signed 32-bit value: 0x80000001u becomes -2147483647, which is
    // what Edit7 is expected to show.
    return MakeImage(WithTag(block, "Sprężarka 2"), kTypeKrv62, static_cast<int32_t>(0x80000001u));
  }

  void ClickFlag(bool english) { Click(english ? ui().Image4 : ui().Image3); }
};

TEST_F(Language, RoundTripChangesNoByteOfEitherBlock) {
  state().deviceImage = SampleImage();
  // The copy button copies the device image into the editor, so editBlock holds the sample's
  // values before the round trip.
  ui().BitBtn3->click();
  // The comma is the decimal separator, and leaving the field commits the typed value to
  // editBlock.
  Type(ui().Edit1, "12,3");
  Leave(ui().Edit1);
  const SettingsBlock edit = state().editBlock;
  const DeviceImage image = state().deviceImage;

  // The switch goes to English and back to Polish, so both directions run before the blocks are
  // compared with the saved copies.
  ClickFlag(true);
  EXPECT_TRUE(state().english);
  ClickFlag(false);
  EXPECT_FALSE(state().english);

  EXPECT_EQ(state().editBlock, edit);
  EXPECT_EQ(state().deviceImage.bytes, image.bytes);
  // The number fields are shown again from their single-precision values.
  EXPECT_EQ(ui().Edit1->text(), "12,3000001907349");
}

// One caption check: shown reads a control's text from the form, and pl and en are the UTF-8 texts
// expected in each language.
struct CaptionCase {
  const char* name;
  std::function<QString(Ui::TForm1&)> shown;
  const char* pl;
  const char* en;
};

TEST_F(Language, CaptionsAndListsSwitch) {
  const CaptionCase cases[] = {
      {"editor panel", [](Ui::TForm1& u) { return u.GroupBox1->title(); }, "Ustawienia edytowane",
       "Editable Settings"},
      {"device panel", [](Ui::TForm1& u) { return u.GroupBox2->title(); }, "Ustawienia odczytane z urządzenia",
       "Device Settings"},
      {"editor quantity caption", [](Ui::TForm1& u) { return u.Label1->text(); }, "Wielkość fizyczna:",
       "Output Quantity:"},
      {"editor pressure caption", [](Ui::TForm1& u) { return u.Label2->text(); }, "Ciśnienie sumaryczne:",
       "Pressure:"},
      {"editor filter range R caption", [](Ui::TForm1& u) { return u.Label14->text(); },
       "Zakres filtracji dla R:", "Filter Range for R:"},
      {"device name caption", [](Ui::TForm1& u) { return u.Label18->text(); }, "Nazwa wyrobu:", "Device Name:"},
      {"device filter range R caption", [](Ui::TForm1& u) { return u.Label35->text(); },
       "Zakres filtracji dla R:", "Filter Range for R:"},
      {"service mode caption", [](Ui::TForm1& u) { return u.Label45->text(); }, "Tyb pracy po restarcie:",
       "Mode after Reset:"},
      {"compensation caption", [](Ui::TForm1& u) { return u.Label49->text(); }, "Kompens. temperaturowa:",
       "Temperature compens.:"},
      {"copy button", [](Ui::TForm1& u) { return u.BitBtn3->text(); }, "Przepisz\ndo edycji", "Copy for\nediting"},
      {"send button", [](Ui::TForm1& u) { return u.BitBtn4->text(); }, "Wyślij do\nurządzenia", "Send to\ndevice"},
      {"quantity list", [](Ui::TForm1& u) { return u.ComboBox1->itemText(3); }, "Wilg. względna [%]",
       "Relative Humidity [%]"},
      {"mode list", [](Ui::TForm1& u) { return u.ComboBox2->currentText(); }, "Normalny", "Normal"},
      {"compensation list", [](Ui::TForm1& u) { return u.ComboBox8->itemText(1); }, "Wyłączona", "Off"},
      {"unit labels stay", [](Ui::TForm1& u) { return u.Label8->text(); }, "[mA]", "[mA]"},
      {"fixed lists stay", [](Ui::TForm1& u) { return u.ComboBox5->itemText(0); }, "3,5", "3,5"},
  };
  // The read sets the status line while the window is Polish; the loop below ends in English, yet
  // the final check expects that Polish text.
  Run([](WindowModel& m) { m.RequestRead(); });
  // Switching to English, back to Polish and to English again checks both directions and a
  // repeated switch.
  for (bool english : {true, false, true}) {
    ClickFlag(english);
    for (const CaptionCase& c : cases) {
      EXPECT_EQ(c.shown(ui()), QString::fromUtf8(english ? c.en : c.pl)) << c.name << (english ? " EN" : " PL");
    }
    // The flag of the current language is hidden: Image1 and Image4 show only in Polish, Image2
    // and Image3 only in English; isVisibleTo does not depend on the form being on screen.
    EXPECT_EQ(ui().Image1->isVisibleTo(&form()), !english);
    EXPECT_EQ(ui().Image4->isVisibleTo(&form()), !english);
    EXPECT_EQ(ui().Image2->isVisibleTo(&form()), english);
    EXPECT_EQ(ui().Image3->isVisibleTo(&form()), english);
  }
  // A status line keeps its text until it is set again.
  EXPECT_EQ(ui().Label41->text(), "Odczyt danych ...");
}

TEST_F(Language, HiddenFlagOfTheCurrentLanguageDoesNothing) {
  Type(ui().Edit1, "-50");  // typed, not yet left: a second ApplyLanguage would overwrite it
  // Image3 is the Polish flag, hidden while Polish is current, so clicking it must leave the
  // uncommitted "-50" in place.
  Click(ui().Image3);
  EXPECT_FALSE(state().english);
  EXPECT_EQ(ui().Edit1->text(), "-50");

  Click(ui().Image4);
  Type(ui().Edit1, "-60");
  // Image4 is now hidden, so this second click must also keep the uncommitted "-60".
  Click(ui().Image4);
  EXPECT_TRUE(state().english);
  EXPECT_EQ(ui().Edit1->text(), "-60");
}

TEST_F(Language, DevicePanelAfterAKrv62Image) {
  state().deviceImage = SampleImage();
  // Quantity index 3 is relative humidity; after the switch the editor must keep this index and
  // show the English entry.
  Pick(ui().ComboBox1, 3);  // the editor's own choice, which the switch must keep
  Run([](WindowModel& m) { m.ShowDeviceSettings(); });

  EXPECT_EQ(ui().Label39->text(), "KRV-62");
  EXPECT_EQ(ui().Edit6->text(), "13025");
  EXPECT_EQ(ui().Edit7->text(), "-2147483647");
  EXPECT_EQ(ui().Edit8->text(), QString::fromUtf8("ppm objętościowo"));
  // 12.3f is stored as the nearest single-precision value, 12.30000019073486..., and the field
  // shows it to 13 decimals.
  EXPECT_EQ(ui().Edit10->text(), "12,3000001907349");
  EXPECT_EQ(ui().Label30->text(), "[ppm(V)]");
  EXPECT_EQ(ui().Label43->text(), "[ppm(V)]");
  EXPECT_TRUE(ui().Edit9->isVisibleTo(ui().GroupBox2));
  EXPECT_EQ(ui().Edit9->text(), "7000");
  // The sample's configuration word sets inverted output, so the range is shown from 20 down to 4.
  EXPECT_EQ(ui().Edit12->text(), "20 .. 4");
  EXPECT_EQ(ui().Edit14->text(), QString::fromUtf8("Sprężarka 2"));
  EXPECT_EQ(ui().Edit15->text(), "4");
  EXPECT_EQ(ui().Edit22->text(), "Kalibracja przetwornika");
  EXPECT_EQ(ui().Edit23->text(), QString::fromUtf8("Wyłączona"));

  Click(ui().Image4);
  // Only texts that come from the language lists change; numbers, the tag and the model name stay
  // as they are.
  EXPECT_EQ(ui().Edit8->text(), "ppm(V)");
  EXPECT_EQ(ui().Edit22->text(), "Transmitter Calibration");
  EXPECT_EQ(ui().Edit23->text(), "Off");
  EXPECT_EQ(ui().ComboBox1->currentIndex(), 3);
  EXPECT_EQ(ui().ComboBox1->currentText(), "Relative Humidity [%]");

  // A transmitter set to temperature: no name, its unit, no pressure row.
  SettingsBlock temperature;
  // The other settings keep the block's defaults, and the type and serial number are passed to
  // MakeImage.
  temperature.SetConfigWord(0x0010);
  state().deviceImage = MakeImage(temperature, kTypeKrv61, 1);
  Run([](WindowModel& m) { m.ShowDeviceSettings(); });
  EXPECT_EQ(ui().Label39->text(), "KRV-61");
  EXPECT_EQ(ui().Edit8->text(), "");
  EXPECT_EQ(ui().Label31->text(), QString::fromUtf8("[°C]"));
  // With this configuration word the pressure row is hidden in the device panel.
  EXPECT_FALSE(ui().Edit9->isVisibleTo(ui().GroupBox2));
  EXPECT_EQ(ui().Edit22->text(), "Normal");
}

}  // namespace
}  // namespace krv::test
