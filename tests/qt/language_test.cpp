// The flags through the real widgets: every caption and list on the screen follows the language. What
// the switch does to the blocks and the phases is the model's tests.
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

class Language : public WindowFixture {
 protected:
  void ClickFlag(bool english) { Click(english ? ui().Image4 : ui().Image3); }
};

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
  Run([](WindowModel& m) { m.RequestRead(); });
  for (bool english : {true, false, true}) {
    ClickFlag(english);
    for (const CaptionCase& c : cases) {
      EXPECT_EQ(c.shown(ui()), QString::fromUtf8(english ? c.en : c.pl)) << c.name << (english ? " EN" : " PL");
    }
    EXPECT_EQ(ui().Image1->isVisibleTo(&form()), !english);
    EXPECT_EQ(ui().Image4->isVisibleTo(&form()), !english);
    EXPECT_EQ(ui().Image2->isVisibleTo(&form()), english);
    EXPECT_EQ(ui().Image3->isVisibleTo(&form()), english);
  }
  // A status line keeps its text until it is set again.
  EXPECT_EQ(ui().Label41->text(), "Odczyt danych ...");
}

}  // namespace
}  // namespace krv::test
