// Linked with the program's own main.cpp into krv-bench-startup: Conf_KRV exactly, except that it writes
// "shown" on standard output and quits once its first window has been exposed and painted. krv-bench
// times that line and takes the peak memory from the exit. Nothing is added to Conf_KRV itself.
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace {

class FirstShown final : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (done_ || event->type() != QEvent::Expose) return false;
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr || !window->isExposed()) return false;
    done_ = true;
    // Queued behind the expose itself, so the window has been painted by the time we report.
    QTimer::singleShot(0, [] {
      static const char kLine[] = "shown\n";
      if (::write(STDOUT_FILENO, kLine, sizeof kLine - 1) < 0) QCoreApplication::exit(1);
      QCoreApplication::exit(0);
    });
    return false;
  }

 private:
  bool done_ = false;
};

// Runs inside the application object's constructor, before main() creates the window.
void WatchForFirstWindow() {
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new FirstShown(app));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchForFirstWindow)
