// No text of the window is cut off. Every control that shows text, in the states that fill it, in both
// languages and with both decimal separators, must give each text the width it needs in the control's
// own font, after the style's frame and margins: every entry of a list as the closed list shows it,
// every line of a two-line caption, every status line, the panels filled from a read.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "presentation/live_format.h"
#include "presentation/texts.h"
#include "support/separators.h"
#include "support_qt/window_fixture.h"

namespace krv::test {
namespace {

// The widest line of a text as the control lays it out.
int TextWidth(const QWidget& control, const QString& text) {
  const QFontMetrics metrics(control.font());
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  return widest;
}

// A single-line edit scrolls its text once the text and the cursor need more than its contents less
// the edit's own margin of 2 pixels a side.
int LineEditRoom(const QLineEdit& edit) {
  QStyleOptionFrame frame;
  frame.initFrom(&edit);
  frame.rect = edit.rect();
  frame.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &edit) : 0;
  const QRect contents =
      edit.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &edit).marginsRemoved(edit.textMargins());
  return contents.width() - 2 * 2 - 1;
}

// A button's or a check box's text goes into the style's contents rectangle.
int ButtonContentsRoom(const QAbstractButton& button, QStyle::SubElement contents) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.rect = button.rect();
  return button.style()->subElementRect(contents, &option, &button).width();
}

// The closed list paints its entry into the edit field less a pixel a side.
int ClosedListRoom(const QComboBox& list) {
  QStyleOptionComboBox box;
  box.initFrom(&list);
  box.rect = list.rect();
  box.editable = list.isEditable();
  box.frame = list.hasFrame();
  box.subControls = QStyle::SC_All;
  return list.style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, &list).width() - 2;
}

class NoClipping : public WindowFixture, public ::testing::WithParamInterface<char> {
 protected:
  void SetUp() override { decimalSeparator = GetParam(); }

  // Every control the user can see now (shown, and not below the bottom of a panel that clips it).
  void Walk(const std::string& where) {
    if (linked_) ShowLinked();
    for (QWidget* control : window().findChildren<QWidget*>()) {
      if (!control->isVisibleTo(&window()) || control->isWindow()) continue;
      if (!control->parentWidget()->rect().contains(control->geometry())) continue;
      Check(where, *control);
    }
  }

  void Check(const std::string& where, QWidget& control) {
    if (auto* label = qobject_cast<QLabel*>(&control)) {
      Fits(where, control, label->text(), label->contentsRect().width() - 2 * label->margin());
    } else if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
      Fits(where, control, edit->text(), LineEditRoom(*edit));
    } else if (auto* list = qobject_cast<QComboBox*>(&control)) {
      // An editable list's own line edit is walked as an edit; what it shows comes from its entries.
      const int room = list->isEditable() ? LineEditRoom(*list->lineEdit()) : ClosedListRoom(*list);
      for (int i = 0; i < list->count(); ++i) Fits(where, control, list->itemText(i), room);
    } else if (auto* button = qobject_cast<QPushButton*>(&control)) {
      Fits(where, control, button->text(), ButtonContentsRoom(*button, QStyle::SE_PushButtonContents));
    } else if (auto* box = qobject_cast<QCheckBox*>(&control)) {
      Fits(where, control, box->text(), ButtonContentsRoom(*box, QStyle::SE_CheckBoxContents));
    } else if (auto* panel = qobject_cast<QGroupBox*>(&control)) {
      QStyleOptionGroupBox option;
      option.initFrom(panel);
      option.rect = panel->rect();
      option.text = panel->title();
      option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      const QRect title =
          panel->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, panel);
      Fits(where, control, panel->title(), panel->rect().right() - title.left());
    }
  }

  void Fits(const std::string& where, const QWidget& control, const QString& text, int room) {
    if (text.isEmpty()) return;
    const int needed = TextWidth(control, text);
    EXPECT_LE(needed, room) << where << ": " << NameOf(&control) << " cuts off \""
                            << text.toStdString() << "\" (" << needed << " pixels in " << room << ")";
  }

  // Both languages, the language switched by its flag as the user does.
  void WalkBothLanguages(const std::string& where) {
    Walk(where + ", Polish");
    Click(Label(ControlId::EnglishFlagSmall));
    Walk(where + ", English");
    Click(Label(ControlId::PolishFlagSmall));
  }

  // After the read of `image`: the device panel filled and copied into the editor, with a live value.
  void ShowRead(const DeviceImage& image, float liveValue) {
    Run([&](WindowModel& m) {
      m.State().deviceImage = image;
      m.ShowDeviceSettings();
      m.Click(ControlId::CopyButton);
    });
    const QuantityRow& row = kQuantityTable[static_cast<std::size_t>(RowOfCode(image.Block().ConfigWord()))];
    liveText_ = QString::fromStdString(FormatLiveValue(liveValue, row, decimalSeparator));
    linked_ = true;
  }

  // The controls a link shows, shown here directly (how the link is made is not what is measured), again
  // after every event, which shows only what the model changed.
  void ShowLinked() {
    Edit(ControlId::PortBox)->setText(QStringLiteral("/dev/ttyUSB10"));
    Edit(ControlId::LiveValueBox)->setText(liveText_);
    Button(ControlId::MainButton)->setText(QString::fromUtf8(txt::kDisconnect(state().english)));
    for (QWidget* shown : std::initializer_list<QWidget*>{Edit(ControlId::PortBox), Label(ControlId::ModelLabel), CheckBox(ControlId::MonitorBox), Edit(ControlId::LiveValueBox),
                                                           Label(ControlId::LiveUnitLabel), Button(ControlId::MainButton), Button(ControlId::CopyButton), Button(ControlId::SendButton),
                                                           Panel(ControlId::EditorPanel), Panel(ControlId::DevicePanel)}) {
      shown->show();
    }
  }

 private:
  bool linked_ = false;
  QString liveText_;
};

TEST_P(NoClipping, StartUp) { WalkBothLanguages("start-up"); }

TEST_P(NoClipping, StatusLinesAndMainButtonPhases) {
  window();
  const krv::Text statuses[] = {txt::kSearchingAdapter, txt::kLinkingDevice, txt::kReadingData, txt::kVerifyingWrite,
                           txt::kWritingData};
  for (bool english : {false, true}) {
    for (const krv::Text& status : statuses) {
      for (QLabel* line : {Label(ControlId::SearchStatus), Label(ControlId::TransferStatus)}) {
        line->setText(QString::fromUtf8(status(english)));
        line->show();
      }
      Walk(status(english));
    }
    for (const krv::Text& phase : {txt::kConnect, txt::kDisconnect}) {
      Button(ControlId::MainButton)->setText(QString::fromUtf8(phase(english)));
      Walk(phase(english));
    }
  }
}

struct ReadCase {
  const char* name;
  uint16_t configWord;  // quantity code and output options
  float low, high, pressure;
  uint16_t type;
  int32_t serial;
  const char* tag;
  float live;
};

TEST_P(NoClipping, PanelsAfterARead) {
  const ReadCase cases[] = {
      {"KRV-62 ppm(V), inverted output, failure high", 0x0304, 0, 49000, 40000, kTypeKrv62, 610042,
       "Sprężarka 2", 2481},
      {"KRV-61 dew point in degrees C", 0x0001, -120, 20, 1013.25f, kTypeKrv61, 61001, "KRV-TEST", -4.56f},
      {"KRV-61 dew point in degrees F", 0x0002, -184, 68, 1013.25f, kTypeKrv61, 2147483647, "Łódź, hala nr 3",
       -100.5f},
      {"KRV-62 relative humidity", 0x0008, 0, 100, 1013.25f, kTypeKrv62, -2147483647 - 1, "Osuszacz linii 4",
       99.9f},
      {"KRV-62 temperature in degrees F", 0x0020, -40, 140, 1013.25f, kTypeKrv62, 610042, "", 140},
  };
  for (const ReadCase& c : cases) {
    SettingsBlock block;
    ResetEditBlock(block);
    block.SetConfigWord(c.configWord);
    block.SetRangeLow(c.low);
    block.SetRangeHigh(c.high);
    block.SetPressure(c.pressure);
    ShowRead(MakeImage(WithTag(block, c.tag), c.type, c.serial), c.live);
    WalkBothLanguages(c.name);
  }
}

TEST_P(NoClipping, EditorAfterEachQuantityPicked) {
  SettingsBlock block;
  ResetEditBlock(block);
  ShowRead(MakeImage(block, kTypeKrv62, 610042), 0);
  for (bool english : {false, true}) {
    Click(english ? Label(ControlId::EnglishFlagSmall) : Label(ControlId::PolishFlagSmall));
    for (int row = 0; row < List(ControlId::QuantityList)->count(); ++row) {
      Pick(List(ControlId::QuantityList), row);
      Walk(List(ControlId::QuantityList)->itemText(row).toStdString());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, NoClipping, ::testing::ValuesIn(kSeparators),
                         [](const auto& info) { return info.param == ',' ? "comma" : "point"; });

}  // namespace
}  // namespace krv::test
