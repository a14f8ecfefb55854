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

// The designed controls (direct children of the window or of a panel) that would show on screen.
std::set<QString> VisibleControls(QWidget* window, QWidget* container) {
  std::set<QString> names;
  for (QWidget* w : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->objectName().isEmpty() && w->isVisibleTo(window)) names.insert(w->objectName());
  }
  return names;
}

TEST_F(StartUp, OnlyTheMainButtonTheStatusLinesAndTheFlagsAreVisible) {
  form().show();
  EXPECT_EQ(VisibleControls(&form(), &form()),
            (std::set<QString>{"BitBtn1", "Label40", "Label41", "Image1", "Image4"}));
  EXPECT_EQ(ui().BitBtn1->text(), "Start");
  EXPECT_EQ(ui().Label40->text(), "");
  EXPECT_EQ(ui().Label41->text(), "");
}

TEST_F(StartUp, FlagsAreDrawnFromTheResources) {
  // The pictures are compiled into the window's library; a resource that was not registered would
  // leave a blank picture of the right size.
  const QImage polish = ui().Image1->pixmap().toImage();
  ASSERT_FALSE(polish.isNull());
  const QPoint top(polish.width() / 2, polish.height() / 4), bottom(polish.width() / 2, polish.height() * 3 / 4);
  EXPECT_EQ(polish.pixelColor(top), QColor(Qt::white));
  EXPECT_GT(polish.pixelColor(bottom).red(), 200);
  EXPECT_LT(polish.pixelColor(bottom).green(), 60);

  const QImage english = ui().Image4->pixmap().toImage();
  ASSERT_FALSE(english.isNull());
  const QColor centre = english.pixelColor(english.width() / 2, english.height() / 2);
  EXPECT_GT(centre.red(), 150);  // the red cross of St George
  EXPECT_LT(centre.blue(), 80);
  const QColor corner = english.pixelColor(english.width() / 8, english.height() - 2);
  EXPECT_EQ(corner.alpha(), 255);
}

TEST_F(StartUp, CompactLayoutHidesTheServiceRowsAndClipsTheCompensationRows) {
  EXPECT_EQ(form().width(), 833);
  EXPECT_EQ(form().height(), 342);
  EXPECT_EQ(ui().GroupBox1->height(), 250);
  EXPECT_EQ(ui().GroupBox2->height(), 310);

  // Once a read shows the panels, only these rows may be seen: the pressure rows belong to ppm(V) and
  // the model label to the first read, the rest are service rows.
  ui().GroupBox1->show();
  ui().GroupBox2->show();
  EXPECT_EQ(VisibleControls(&form(), ui().GroupBox1),
            (std::set<QString>{"Label1", "ComboBox1", "Label3", "Edit1", "Label6", "Label4", "Edit2", "Label7",
                               "Label5", "ComboBox4", "Label8", "Label9", "ComboBox5", "Label10", "Label11",
                               "Edit5", "Label46", "ComboBox8"}));
  EXPECT_EQ(VisibleControls(&form(), ui().GroupBox2),
            (std::set<QString>{"Label18", "Label19", "Edit7", "Label20", "Edit8", "Label22", "Edit10",
                               "Label30", "Label23", "Edit11", "Label31", "Label24", "Edit12", "Label32",
                               "Label25", "Edit13", "Label33", "Label26", "Edit14", "Label49", "Edit23"}));
  // The compensation rows are not hidden but lie below the compact panels, out of sight.
  EXPECT_GE(ui().ComboBox8->y(), ui().GroupBox1->height());
  EXPECT_GE(ui().Edit23->y(), ui().GroupBox2->height());
}

TEST_F(StartUp, CaptionIsTheSameInBothLanguages) {
  EXPECT_EQ(form().windowTitle(), "KRV-config (1.1)");
  Click(ui().Image4);
  EXPECT_EQ(form().windowTitle(), "KRV-config (1.1)");
}

TEST_F(StartUp, TimersRunOnlyWhenAsked) {
  auto* completion = form().findChild<QTimer*>(QStringLiteral("Timer1"));
  auto* live = form().findChild<QTimer*>(QStringLiteral("Timer2"));
  ASSERT_TRUE(completion && live);
  EXPECT_EQ(completion->interval(), 1000);
  EXPECT_EQ(live->interval(), 3000);
  EXPECT_FALSE(completion->isActive());
  EXPECT_FALSE(live->isActive());
}

TEST_F(StartUp, TimersRunFromCreation) {
  runTimers = true;
  EXPECT_TRUE(form().findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
  EXPECT_TRUE(form().findChild<QTimer*>(QStringLiteral("Timer2"))->isActive());
}

}  // namespace
}  // namespace krv::test
