// Shell open and timed wait.
#include "app/shellservices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/programfolder.h"

namespace norvik {

bool OpenDocument(const QString& path) {
  // xdg-open without a program for the type fails after Qt has reported success.
  if (path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) && !DesktopOpensWebPages())
    return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(path)));
}

void WaitSeconds(float seconds) {
  QCoreApplication::processEvents();
  if (!(seconds > 0)) return;
  const qint64 totalMs = static_cast<qint64>(std::ceil(static_cast<double>(seconds) * 1000.0));
  QElapsedTimer clock;  // monotonic
  clock.start();
  // The loop sleeps until an event or the deadline instead of spinning; QCoreApplication::
  // exit() ends every running event loop, which ends the wait as well.
  for (qint64 left = totalMs; left > 0; left = totalMs - clock.elapsed()) {
    QEventLoop loop;
    QTimer timer;
    bool reached = false;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
      reached = true;
      loop.quit();
    });
    timer.start(static_cast<int>(std::min<qint64>(left, std::numeric_limits<int>::max())));
    loop.exec();
    if (!reached) return;  // the application is quitting
  }
}

QString ManualPath() {
  return QDir::toNativeSeparators(QDir::fromNativeSeparators(ProgramFilesFolder()) +
                                  QStringLiteral("/manual/index.html"));
}

}  // namespace norvik
