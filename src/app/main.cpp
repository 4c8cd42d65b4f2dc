// Norvik: the window program.
#include <QApplication>
#include <QMainWindow>

#include "common/appinfo.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("norvik"));
  QMainWindow window;
  window.setWindowTitle(norvik::AppTitle());
  window.show();
  return app.exec();
}
