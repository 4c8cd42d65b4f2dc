// Norvik: the window program.
#include <QApplication>
#include <QDir>

#include "app/mainform_ui.h"
#include "app/singleinstance.h"
#include "common/appinfo.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("norvik"));
  QGuiApplication::setApplicationDisplayName(norvik::AppTitle());

  // A second start ends here, before it shows or reads anything.
  norvik::SingleInstance instance(norvik::InstanceLockPath(
      QCoreApplication::applicationFilePath(), QDir::homePath()));
  if (!instance.TryAcquire()) return 0;

  norvik::MainForm window;
  window.Start();
  return app.exec();
}
