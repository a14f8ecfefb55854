// The flags through the real widgets: every caption and list on the screen follows the language. What
// the switch does to the blocks and the phases is the model's tests.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "presentation/texts.h"
#include "support_qt/window_fixture.h"

namespace krv::test {
namespace {

// Fixture whose only way to switch the language is to click a flag label on the window, as the
// user does.
class Language : public WindowFixture {
 protected:
  // Clicks the small flag of the wanted language; the checks below show that the small English
  // flag is visible only while Polish is on, and the small Polish flag only while English is on.
  void ClickFlag(bool english) { Click(Label(english ? ControlId::EnglishFlagSmall : ControlId::PolishFlagSmall)); }
};

// What a control shows: a panel's title, a caption, a list's entry `item` or, for -1, its current text.
QString ShownBy(QWidget* control, int item) {
  if (auto* panel = qobject_cast<QGroupBox*>(control)) return panel->title();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QPushButton*>(control)) return button->text();
  if (auto* list = qobject_cast<QComboBox*>(control)) return item < 0 ? list->currentText() : list->itemText(item);
  // Any other kind of control yields a placeholder that no expected caption equals, so a case
  // naming such a control fails instead of passing.
  return QStringLiteral("(no text)");
}

// One control's expected text in both languages; item goes to ShownBy, so -1 compares a list's
// current text and any other number the entry at that index.
struct CaptionCase {
  const char* name;
  ControlId control;
  int item;
  const char* pl;
  const char* en;
};

TEST_F(Language, CaptionsAndListsSwitch) {
  const CaptionCase cases[] = {
      {"editor panel", ControlId::EditorPanel, -1, "Ustawienia edytowane", "Editable Settings"},
      {"device panel", ControlId::DevicePanel, -1, "Ustawienia odczytane z urządzenia", "Device Settings"},
      {"editor quantity caption", ControlId::EditorQuantityCaption, -1, "Wielkość fizyczna:", "Output Quantity:"},
      {"editor pressure caption", ControlId::EditorPressureCaption, -1, "Ciśnienie sumaryczne:", "Pressure:"},
      {"editor filter range R caption", ControlId::EditorFilterRangeRCaption, -1, "Zakres filtracji dla R:", "Filter Range for R:"},
      {"device name caption", ControlId::DeviceNameCaption, -1, "Nazwa wyrobu:", "Device Name:"},
      {"device filter range R caption", ControlId::DeviceFilterRangeRCaption, -1, "Zakres filtracji dla R:", "Filter Range for R:"},
      {"service mode caption", ControlId::DeviceModeCaption, -1, "Tryb pracy po restarcie:", "Mode after Reset:"},
      {"compensation caption", ControlId::DeviceCompensationCaption, -1, "Kompens. temperaturowa:", "Temperature compens.:"},
      {"copy button", ControlId::CopyButton, -1, "Przepisz\ndo edycji", "Copy for\nediting"},
      {"send button", ControlId::SendButton, -1, "Wyślij do\nurządzenia", "Send to\ndevice"},
      {"quantity list", ControlId::QuantityList, 3, "Wilg. względna [%]", "Relative Humidity [%]"},
      {"mode list", ControlId::ModeList, -1, "Normalny", "Normal"},
      {"compensation list", ControlId::CompensationList, 1, "Wyłączona", "Off"},
      {"unit labels stay", ControlId::EditorOutputUnit, -1, "[mA]", "[mA]"},
      {"fixed lists stay", ControlId::FailureList, 0, "3,5", "3,5"},
  };
  // A read is requested before any flag is clicked, so the transfer status line gets its text in
  // the starting language; the last check shows that the text survives every switch.
  Run([](WindowModel& m) { m.RequestRead(); });
  // English, then Polish, then English again checks both directions of the switch and that a
  // second switch to English gives the same captions as the first.
  for (bool english : {true, false, true}) {
    ClickFlag(english);
    for (const CaptionCase& c : cases) {
      // On failure the case name and the language tag are printed, for example "send button EN".
      EXPECT_EQ(ShownBy(window().widget(c.control), c.item), QString::fromUtf8(english ? c.en : c.pl))
          << c.name << (english ? " EN" : " PL");
    }
    // isVisibleTo asks whether the flag would show if the window were shown, so the pairs are
    // checked without the window being on screen.
    EXPECT_EQ(Label(ControlId::PolishFlagLarge)->isVisibleTo(&window()), !english);
    EXPECT_EQ(Label(ControlId::EnglishFlagSmall)->isVisibleTo(&window()), !english);
    EXPECT_EQ(Label(ControlId::EnglishFlagLarge)->isVisibleTo(&window()), english);
    EXPECT_EQ(Label(ControlId::PolishFlagSmall)->isVisibleTo(&window()), english);
  }
  // A status line keeps its text until it is set again.
  EXPECT_EQ(Label(ControlId::TransferStatus)->text(), "Odczyt danych ...");
}

}  // namespace
}  // namespace krv::test
