// The yardstick for start-up: the barest Qt Widgets window, a QWidget with one QPushButton, shown the way
// Conf_KRV shows its window. Linked with first_shown.cpp into krv-bench-bare.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  QPushButton button(QStringLiteral("Start"), &window);
  window.show();
  return app.exec();
}
