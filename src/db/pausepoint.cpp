// The build's pause points: see pausepoint.h.
#include "db/pausepoint.h"

#include <QByteArray>
#include <QFile>
#include <QThread>

namespace norvik {

void PausePoint(const char* step) {
  if constexpr (!NORVIK_TEST_PAUSE_POINTS) {
    (void)step;
    return;
  }
  static const QByteArray at = qgetenv("NORVIK_PAUSE_AT");
  static const QString file = QFile::decodeName(qgetenv("NORVIK_PAUSE_FILE"));
  if (at.isEmpty() || file.isEmpty() || at != step) return;
  // Made under another name and renamed, so the test never sees a file half written.
  const QString made = file + QStringLiteral(".new");
  {
    QFile f(made);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(at);
  }
  if (!QFile::rename(made, file)) return;
  while (QFile::exists(file)) QThread::msleep(2);
}

}  // namespace norvik
