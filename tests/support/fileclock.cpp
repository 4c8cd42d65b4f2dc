#include "support/fileclock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace norvik::testing {
namespace {

qint64 Stamp(const QString& path, QByteArrayView bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return -1;
  f.write(bytes.data(), bytes.size());
  f.close();
  return QFileInfo(path).lastModified().toMSecsSinceEpoch();
}

}  // namespace

void WaitForTheFileClockToPass(const QString& folder) {
  const QString probe = QDir(folder).filePath(QStringLiteral(".file-clock"));
  // A time a test set from the system clock may run ahead of the one the file system
  // stamps files with, which moves once per tick.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const qint64 first = Stamp(probe, "1");
  if (first < 0) return;
  const qint64 passed = std::max(first, now) + 1;
  while (Stamp(probe, "2") <= passed) {
  }
  QFile::remove(probe);
}

}  // namespace norvik::testing
