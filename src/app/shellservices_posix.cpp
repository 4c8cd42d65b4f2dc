// Whether xdg-open has a program for web pages.
#include "app/shellservices.h"

#include <QProcess>
#include <QStandardPaths>

namespace norvik {

bool DesktopOpensWebPages() {
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return false;
  if (!qEnvironmentVariableIsEmpty("BROWSER")) return true;
  // The desktop's default program for the type.
  if (!QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    if (query.waitForFinished(3000) && query.exitStatus() == QProcess::NormalExit &&
        !query.readAllStandardOutput().trimmed().isEmpty())
      return true;
    if (query.state() != QProcess::NotRunning) {
      query.kill();
      query.waitForFinished(1000);
    }
  }
  // The graphical browsers xdg-open tries when the type has no default.
  for (const char* browser : {"x-www-browser", "firefox", "firefox-esr", "chromium",
                              "chromium-browser", "google-chrome", "epiphany", "konqueror",
                              "seamonkey"}) {
    if (!QStandardPaths::findExecutable(QLatin1String(browser)).isEmpty()) return true;
  }
  return false;
}

}  // namespace norvik
