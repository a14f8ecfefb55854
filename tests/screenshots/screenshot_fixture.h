#pragma once
// The simulator-backed window with a place for its pictures: $KRV_SCREENSHOT_DIR (the test is skipped
// without it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#include "support_qt/sim_window_fixture.h"

namespace krv::test {

class ScreenshotFixture : public SimWindowFixture {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("KRV_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "KRV_SCREENSHOT_DIR is not set";
    outDir_ = QString::fromLocal8Bit(dir);
    ASSERT_TRUE(QDir().mkpath(outDir_));
  }

  // Shows `w`, lets the window system map and paint it, and saves what it shows as `name`.
  void Save(QWidget& w, const QString& name) {
    w.show();
    QElapsedTimer waited;
    waited.start();
    while ((!w.windowHandle() || !w.windowHandle()->isExposed()) && waited.elapsed() < 5000) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QApplication::processEvents();
    const QPixmap shot = w.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir(outDir_).filePath(name))) << name.toStdString();
  }

 private:
  QString outDir_;
};

}  // namespace krv::test
