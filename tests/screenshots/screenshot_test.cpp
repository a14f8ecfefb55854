// Pictures of the window for the documentation and for a look at the layout: at start-up, and with
// both panels showing a KRV-62 read in each language. Written to $KRV_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QSignalBlocker>
#include <QWindow>
#include <cstdlib>

#include "presentation/texts.h"
#include "support_qt/window_fixture.h"

namespace krv::test {
namespace {

class Screenshot : public WindowFixture {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("KRV_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "KRV_SCREENSHOT_DIR is not set";
    outDir_ = QString::fromLocal8Bit(dir);
    ASSERT_TRUE(QDir().mkpath(outDir_));
  }

  // Shows the window, lets the window system map and paint it, and saves what it shows.
  void Save(const QString& name) {
    form().show();
    QElapsedTimer waited;
    waited.start();
    while ((!form().windowHandle() || !form().windowHandle()->isExposed()) && waited.elapsed() < 5000) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QApplication::processEvents();
    const QPixmap shot = form().grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir(outDir_).filePath(name))) << name.toStdString();
  }

  // The window as it stands after a read from a KRV-62 set to ppm(V), copied into the editor.
  void ShowConnected() {
    SettingsBlock block;
    ResetEditBlock(block);
    block.SetConfigWord(0x0204);  // ppm(V), failure at 23 mA
    block.SetRangeLow(0);
    block.SetRangeHigh(2500);
    block.SetPressure(7000);
    block = WithTag(block, "Sprężarka 2");
    state().deviceImage = MakeImage(block, kTypeKrv62, 610042);
    form().BitBtn3Click();
    form().ShowDeviceSettings();

    ui().Edit18->setText(QStringLiteral("/dev/ttyUSB0"));
    ui().Edit18->show();
    ui().Label39->show();
    ui().CheckBox1->show();
    {
      // Ticked without its handler: the picture needs a live value, not live polling.
      const QSignalBlocker quiet(ui().CheckBox1);
      ui().CheckBox1->setChecked(true);
    }
    form().ShowLiveBox(true);
    form().SetLiveText("2481");
    ui().BitBtn1->setText(QString::fromUtf8(txt::kDisconnect(state().english)));
    form().SetActionButtons(true);
    ui().GroupBox1->show();
    ui().GroupBox2->show();
  }

 private:
  QString outDir_;
};

TEST_F(Screenshot, StartUp) { Save(QStringLiteral("startup.png")); }

TEST_F(Screenshot, PanelsInPolish) {
  ShowConnected();
  Save(QStringLiteral("panels-pl.png"));
}

TEST_F(Screenshot, PanelsInEnglish) {
  ShowConnected();
  form().Image4Click();
  Save(QStringLiteral("panels-en.png"));
}

}  // namespace
}  // namespace krv::test
