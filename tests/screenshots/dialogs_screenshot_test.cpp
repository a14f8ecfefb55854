// Pictures of the window's own boxes and dialogs as the program shows them (through QtHost, not the tests'
// scripted host), in each language: the transmitter's history as a table, a file dialog, and the box where
// no browser opened the record. Written to $KRV_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <functional>

#include "presentation/texts.h"
#include "qt/qt_host.h"
#include "screenshot_fixture.h"

namespace krv::test {
namespace {

class DialogScreenshot : public ScreenshotFixture {
 protected:
  // Saves the box `open` opens, as `name`, then closes it.
  void SaveBox(const QString& name, const std::function<void()>& open) {
    bool saved = false;
    QTimer::singleShot(300, [&] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr) << name.toStdString();
      Save(*box, name);
      saved = true;
      if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
    });
    open();
    EXPECT_TRUE(saved) << name.toStdString();
  }

  // Three writes to the linked transmitter, so its history has rows.
  void WriteThree() {
    StartSim();
    FindAdapter();
    Link();
    for (const char* upper : {"10", "5", "0"}) {
      Run([&](WindowModel& m) {
        m.Type(ControlId::UpperField, upper);
        m.Leave(ControlId::UpperField);
      });
      Send();
    }
  }

  QtHost real;
  bool english = false;
};

TEST_F(DialogScreenshot, HistoryAsATableInBothLanguages) {
  WriteThree();
  real.SetLanguage([this] { return english; });
  for (const bool en : {false, true}) {
    english = en;
    if (en) Click(Label(ControlId::EnglishFlagSmall));
    host.tables.clear();
    Run([](WindowModel& m) { m.Run(FileCommand::History); });
    ASSERT_EQ(host.tables.size(), 1u);
    const TableChoice table = host.tables[0];
    SaveBox(en ? QStringLiteral("history-en.png") : QStringLiteral("history-pl.png"),
            [&] { real.ChooseFromTable(table); });
  }
}

TEST_F(DialogScreenshot, FileDialogAndRecordBoxInBothLanguages) {
  real.SetLanguage([this] { return english; });
  for (const bool en : {false, true}) {
    english = en;
    SaveBox(en ? QStringLiteral("file-dialog-en.png") : QStringLiteral("file-dialog-pl.png"), [&] {
      real.ChooseFile({FileDialog::Save, FileType::Settings, en ? "Save editor settings" : "Zapisz ustawienia edytora",
                       "KRV-61001.krv", QDir::tempPath().toStdString()});
    });
    SaveBox(en ? QStringLiteral("record-no-browser-en.png") : QStringLiteral("record-no-browser-pl.png"), [&] {
      real.Ask(txt::kRecordCaption(en),
               txt::kRecordCannotOpen(en) + std::string("/tmp/KRV-record-61001.html") + txt::kRecordSaveElsewhere(en),
               Buttons::YesNo);
    });
  }
}

}  // namespace
}  // namespace krv::test
