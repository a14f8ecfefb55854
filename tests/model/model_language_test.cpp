// The flags through the model's events: every caption and list follows the language, the main button's
// phase caption is swapped, status lines keep their text, and not a byte of the EditBlock or the
// DeviceImage changes.
#include <gtest/gtest.h>

#include "presentation/texts.h"
#include "support/sim_model_fixture.h"

namespace krv::test {
namespace {

using C = ControlId;

class Language : public SimModelFixture {
 protected:
  // A KRV-62 set to ppm(V) with inverted output, pressure, a Polish tag, calibration mode and the
  // compensation off, with a serial number that has its top bit set.
  static sim::Options Krv62() {
    sim::Options o;
    SettingsBlock& block = o.block;
    ResetEditBlock(block);
    block.SetConfigWord(0x0504);
    block.SetModeWord(4);
    block.SetRangeLow(12.3f);
    block.SetRangeHigh(2500);
    block.SetPressure(7000);
    block.SetTimeConstC(2);
    block.bytes[offs::Preserved1] = 0x5A;
    block.bytes[offs::Spare + 3] = 0xA5;
    block = WithTag(block, "Sprężarka 2");
    o.deviceType = kTypeKrv62;
    o.serialNumber = static_cast<int32_t>(0x80000001u);
    return o;
  }

  void ClickFlag(bool english) { Click(english ? C::EnglishFlagSmall : C::PolishFlagSmall); }
};

TEST_F(Language, roundTripChangesNoByteOfEitherBlock) {
  Linked(Krv62());
  Click(C::CopyButton);
  TypeAndLeave(C::LowerField, "12,3");
  EXPECT_EQ(Text(C::LowerField), "12,3");
  const SettingsBlock edit = state().editBlock;
  const DeviceImage image = state().deviceImage;

  ClickFlag(true);
  EXPECT_TRUE(state().english);
  ClickFlag(false);
  EXPECT_FALSE(state().english);

  EXPECT_EQ(state().editBlock, edit);
  EXPECT_EQ(state().deviceImage.bytes, image.bytes);
  // The number fields are shown again from their single-precision values.
  EXPECT_EQ(Text(C::LowerField), "12,3000001907349");
}

TEST_F(Language, captionsAndListsSwitch_statusLinesKeepTheirText) {
  struct Case {
    const char* name;
    C control;
    int item;  // a list entry, or -1 for the control's text
    const char* pl;
    const char* en;
  };
  const Case cases[] = {
      {"editor panel", C::EditorPanel, -1, "Ustawienia edytowane", "Editable Settings"},
      {"device panel", C::DevicePanel, -1, "Ustawienia odczytane z urządzenia", "Device Settings"},
      {"editor quantity caption", C::EditorQuantityCaption, -1, "Wielkość fizyczna:", "Output Quantity:"},
      {"editor pressure caption", C::EditorPressureCaption, -1, "Ciśnienie sumaryczne:", "Pressure:"},
      {"editor filter range R caption", C::EditorFilterRangeRCaption, -1, "Zakres filtracji dla R:",
       "Filter Range for R:"},
      {"device name caption", C::DeviceNameCaption, -1, "Nazwa wyrobu:", "Device Name:"},
      {"device filter range R caption", C::DeviceFilterRangeRCaption, -1, "Zakres filtracji dla R:",
       "Filter Range for R:"},
      {"service mode caption", C::DeviceModeCaption, -1, "Tryb pracy po restarcie:", "Mode after Reset:"},
      {"compensation caption", C::DeviceCompensationCaption, -1, "Kompens. temperaturowa:",
       "Temperature compens.:"},
      {"copy button", C::CopyButton, -1, "Przepisz\rdo edycji", "Copy for\rediting"},
      {"send button", C::SendButton, -1, "Wyślij do\rurządzenia", "Send to\rdevice"},
      {"quantity list", C::QuantityList, 3, "Wilg. względna [%]", "Relative Humidity [%]"},
      {"mode list", C::ModeList, -1, "Normalny", "Normal"},
      {"compensation list", C::CompensationList, 1, "Wyłączona", "Off"},
      {"unit labels stay", C::EditorOutputUnit, -1, "[mA]", "[mA]"},
      {"fixed lists stay", C::FailureList, 0, "3,5", "3,5"},
  };
  // The flags are in reach while a reply is awaited, with the status line showing.
  ReadyToLink();
  host.answers = {true};
  Click(C::MainButton);
  ASSERT_EQ(Text(C::TransferStatus), txt::kReadingData.pl);

  for (bool english : {true, false, true}) {
    ClickFlag(english);
    for (const Case& c : cases) {
      const Control& shown = model()[c.control];
      EXPECT_EQ(c.item < 0 ? shown.text : shown.items.at(static_cast<std::size_t>(c.item)), english ? c.en : c.pl)
          << c.name << (english ? " EN" : " PL");
    }
    EXPECT_EQ(Visible(C::PolishFlagLarge), !english);
    EXPECT_EQ(Visible(C::EnglishFlagSmall), !english);
    EXPECT_EQ(Visible(C::EnglishFlagLarge), english);
    EXPECT_EQ(Visible(C::PolishFlagSmall), english);
  }
  // A status line keeps its text until it is set again.
  EXPECT_EQ(Text(C::TransferStatus), txt::kReadingData.pl);
}

TEST_F(Language, mainButtonKeepsItsPhase) {
  struct Phase {
    const char* pl;
    const char* en;
  };
  auto switchBothWays = [this](const Phase& phase) {
    SCOPED_TRACE(phase.pl);
    EXPECT_EQ(Text(C::MainButton), phase.pl);
    ClickFlag(true);
    EXPECT_EQ(Text(C::MainButton), phase.en);
    ClickFlag(false);
    EXPECT_EQ(Text(C::MainButton), phase.pl);
  };
  StartSim();
  switchBothWays({"Start", "Start"});
  FindAdapter();
  switchBothWays({"Połącz", "Connect"});
  Link();
  switchBothWays({"Rozłącz", "Disconnect"});
}

TEST_F(Language, flagOfTheCurrentLanguageDoesNothing) {
  Linked();
  Type(C::LowerField, "-50");  // typed, not yet left: a second ApplyLanguage would overwrite it
  Click(C::PolishFlagSmall);   // hidden while Polish is current
  Click(C::PolishFlagLarge);   // marks the language, no click action
  EXPECT_FALSE(state().english);
  EXPECT_EQ(Text(C::LowerField), "-50");

  Click(C::EnglishFlagSmall);
  Type(C::LowerField, "-60");
  Click(C::EnglishFlagSmall);
  Click(C::EnglishFlagLarge);
  EXPECT_TRUE(state().english);
  EXPECT_EQ(Text(C::LowerField), "-60");
}

TEST_F(Language, devicePanelFollowsTheLanguageAndTheEditorKeepsItsQuantity) {
  Linked(Krv62());
  Pick(C::QuantityList, 3);  // the editor's own choice, which the switch must keep

  EXPECT_EQ(Text(C::ModelLabel), "KRV-62");
  EXPECT_EQ(Text(C::DeviceTypeBox), "13025");
  EXPECT_EQ(Text(C::SerialBox), "-2147483647");
  EXPECT_EQ(Text(C::DeviceQuantityBox), "ppm objętościowo");
  EXPECT_EQ(Text(C::DeviceLowerBox), "12,3000001907349");
  EXPECT_EQ(Text(C::DeviceLowerUnit), "[ppm(V)]");
  EXPECT_EQ(Text(C::LiveUnitLabel), "[ppm(V)]");
  EXPECT_TRUE(Visible(C::DevicePressureBox));
  EXPECT_EQ(Text(C::DevicePressureBox), "7000");
  EXPECT_EQ(Text(C::DeviceOutputBox), "20 .. 4");
  EXPECT_EQ(Text(C::DeviceTagBox), "Sprężarka 2");
  EXPECT_EQ(Text(C::DeviceTimeConstCBox), "4");
  EXPECT_EQ(Text(C::DeviceModeBox), "Kalibracja przetwornika");
  EXPECT_EQ(Text(C::DeviceCompensationBox), "Wyłączona");

  Click(C::EnglishFlagSmall);
  EXPECT_EQ(Text(C::MainButton), "Disconnect");
  EXPECT_EQ(Text(C::DeviceQuantityBox), "ppm(V)");
  EXPECT_EQ(Text(C::DeviceModeBox), "Transmitter Calibration");
  EXPECT_EQ(Text(C::DeviceCompensationBox), "Off");
  EXPECT_EQ(model()[C::QuantityList].selected, 3);
  EXPECT_EQ(Text(C::QuantityList), "Relative Humidity [%]");

  // Linked again to a KRV-61 set to temperature: no name, its unit, no pressure row.
  Click(C::MainButton);
  sim::Options& transmitter = Sim().Dev().MutableOptions();
  transmitter.deviceType = kTypeKrv61;
  transmitter.block = SettingsBlock{};
  transmitter.block.SetConfigWord(0x0010);
  Link();
  ASSERT_TRUE(state().connected);
  EXPECT_EQ(Text(C::ModelLabel), "KRV-61");
  EXPECT_EQ(Text(C::DeviceQuantityBox), "");
  EXPECT_EQ(Text(C::DeviceUpperUnit), "[°C]");
  EXPECT_FALSE(Visible(C::DevicePressureBox));
  EXPECT_EQ(Text(C::DeviceModeBox), "Normal");
}

}  // namespace
}  // namespace krv::test
