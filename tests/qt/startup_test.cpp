// The window right after start-up: what is visible, the caption, the compact layout, the editor's
// default texts, and the view the transfers drive.
#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <set>

#include "support_qt/window_fixture.h"

namespace krv::test {
namespace {

using StartUp = WindowFixture;

// The controls of the window or of a panel (ControlId::Window for the window's own) that would show on
// screen.
std::set<ControlId> VisibleControls(const MainWindow& window, ControlId container) {
  std::set<ControlId> visible;
  for (const ControlDesign& design : Design()) {
    if (design.parent == container && window.widget(design.id)->isVisibleTo(&window)) visible.insert(design.id);
  }
  return visible;
}

TEST_F(StartUp, OnlyTheMainButtonTheStationsTheStatusLinesAndTheFlagsAreVisible) {
  using enum ControlId;
  window().show();
  EXPECT_EQ(VisibleControls(window(), ControlId::Window),
            (std::set<ControlId>{MainButton, StationButton, SearchStatus, TransferStatus, PolishFlagLarge,
                                 EnglishFlagSmall}));
  EXPECT_EQ(Button(ControlId::MainButton)->text(), "Start");
  EXPECT_EQ(Label(ControlId::SearchStatus)->text(), "");
  EXPECT_EQ(Label(ControlId::TransferStatus)->text(), "");
}

// Only what is seen at start is built before the window shows; a control hidden at start is built when
// first wanted, inside its panel, with what the model holds for it.
TEST_F(StartUp, ControlsHiddenAtStartAreBuiltWhenFirstWanted) {
  using enum ControlId;
  buildAll = false;
  const std::set<ControlId> seen{MainButton, StationButton, SearchStatus, TransferStatus, PolishFlagLarge,
                                 EnglishFlagSmall};
  for (const ControlDesign& design : Design()) EXPECT_EQ(window().Built(design.id), seen.count(design.id) != 0) << NameOf(design.id);
  QLineEdit* tag = Edit(TagField);
  EXPECT_TRUE(window().Built(EditorPanel));
  EXPECT_EQ(tag->parentWidget(), window().widget(EditorPanel));
  EXPECT_EQ(tag->text().toStdString(), model()[TagField].text);
  EXPECT_FALSE(window().widget(EditorPanel)->isVisibleTo(&window()));
  EXPECT_FALSE(window().Built(DevicePanel));
}

TEST_F(StartUp, FlagsAreDrawnFromTheResources) {
  // The pictures are compiled into the window's library; a resource that was not registered would
  // leave a blank picture of the right size.
  const QImage polish = Label(ControlId::PolishFlagLarge)->pixmap().toImage();
  ASSERT_FALSE(polish.isNull());
  const QPoint top(polish.width() / 2, polish.height() / 4), bottom(polish.width() / 2, polish.height() * 3 / 4);
  EXPECT_EQ(polish.pixelColor(top), QColor(Qt::white));
  EXPECT_GT(polish.pixelColor(bottom).red(), 200);
  EXPECT_LT(polish.pixelColor(bottom).green(), 60);

  const QImage english = Label(ControlId::EnglishFlagSmall)->pixmap().toImage();
  ASSERT_FALSE(english.isNull());
  const QColor centre = english.pixelColor(english.width() / 2, english.height() / 2);
  EXPECT_GT(centre.red(), 150);  // the red cross of St George
  EXPECT_LT(centre.blue(), 80);
  const QColor corner = english.pixelColor(english.width() / 8, english.height() - 2);
  EXPECT_EQ(corner.alpha(), 255);
}

TEST_F(StartUp, CompactLayoutHidesTheServiceRowsAndClipsTheCompensationRows) {
  using enum ControlId;
  EXPECT_EQ(window().width(), 833);
  EXPECT_EQ(window().height(), 342);
  EXPECT_EQ(Panel(ControlId::EditorPanel)->height(), 250);
  EXPECT_EQ(Panel(ControlId::DevicePanel)->height(), 310);

  // Once a read shows the panels, only these rows may be seen: the pressure rows belong to ppm(V) and
  // the model label to the first read, the rest are service rows.
  Panel(ControlId::EditorPanel)->show();
  Panel(ControlId::DevicePanel)->show();
  EXPECT_EQ(VisibleControls(window(), ControlId::EditorPanel),
            (std::set<ControlId>{EditorQuantityCaption, QuantityList, EditorLowerCaption, LowerField, EditorLowerUnit,
                                 EditorUpperCaption, UpperField, EditorUpperUnit, EditorOutputCaption, OutputList,
                                 EditorOutputUnit, EditorFailureCaption, FailureList, EditorFailureUnit,
                                 EditorTagCaption, TagField, EditorCompensationCaption, CompensationList}));
  EXPECT_EQ(VisibleControls(window(), ControlId::DevicePanel),
            (std::set<ControlId>{DeviceNameCaption, SerialCaption, SerialBox, DeviceQuantityCaption,
                                 DeviceQuantityBox, DeviceLowerCaption, DeviceLowerBox, DeviceLowerUnit,
                                 DeviceUpperCaption, DeviceUpperBox, DeviceUpperUnit, DeviceOutputCaption,
                                 DeviceOutputBox, DeviceOutputUnit, DeviceFailureCaption, DeviceFailureBox,
                                 DeviceFailureUnit, DeviceTagCaption, DeviceTagBox, DeviceCompensationCaption,
                                 DeviceCompensationBox}));
  // The compensation rows are not hidden but lie below the compact panels, out of sight.
  EXPECT_GE(List(ControlId::CompensationList)->y(), Panel(ControlId::EditorPanel)->height());
  EXPECT_GE(Edit(ControlId::DeviceCompensationBox)->y(), Panel(ControlId::DevicePanel)->height());
}

TEST_F(StartUp, CaptionIsTheSameInBothLanguages) {
  EXPECT_EQ(window().windowTitle(), "KRV-config (1.1)");
  Click(Label(ControlId::EnglishFlagSmall));
  EXPECT_EQ(window().windowTitle(), "KRV-config (1.1)");
}

TEST_F(StartUp, TimersRunOnlyWhenAsked) {
  const QTimer* completion = window().completionTimer();
  const QTimer* live = window().liveTimer();
  EXPECT_EQ(completion->interval(), 1000);
  EXPECT_EQ(live->interval(), 3000);
  EXPECT_FALSE(completion->isActive());
  EXPECT_FALSE(live->isActive());
}

TEST_F(StartUp, TimersRunFromCreation) {
  runTimers = true;
  EXPECT_TRUE(window().completionTimer()->isActive());
  EXPECT_TRUE(window().liveTimer()->isActive());
}

}  // namespace
}  // namespace krv::test
