// The yardstick for start-up seen from outside: a QApplication showing an empty QWidget.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.show();
  return app.exec();
}
