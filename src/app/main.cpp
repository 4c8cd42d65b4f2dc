// Norvik: the window program.
#include <QApplication>
#include <QDir>
#include <QTimer>

#include "app/appicon_ui.h"
#include "app/mainwindow_ui.h"
#include "app/qttranslation.h"
#include "app/singleinstance.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // No display name: Qt would append it to every window title ("初期設定 — Norvik"), and
  // the captions are the program's own texts. The windows name the program themselves.
  QCoreApplication::setApplicationName(QStringLiteral("norvik"));
  // Qt's own dialogs and menus speak Japanese like the rest of the program, on any locale.
  norvik::LoadQtJapanese(app);
  norvik::ApplyApplicationIcon();

  // A second start ends here, before it shows or reads anything.
  norvik::SingleInstance instance(norvik::InstanceLockPath(
      QCoreApplication::applicationFilePath(), QDir::homePath()));
  if (!instance.TryAcquire()) return 0;

  // The start runs inside the event loop, so that closing the window at any moment, even
  // while the first-start question is open, ends the program.
  norvik::MainWindow window;
  QTimer::singleShot(0, &window, [&window] { window.Start(); });
  return app.exec();
}
