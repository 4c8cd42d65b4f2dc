#include "support/fileclock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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
  const qint64 first = Stamp(probe, "1");
  if (first < 0) return;
  while (Stamp(probe, "2") <= first + 1) {
  }
  QFile::remove(probe);
}

}  // namespace norvik::testing
