// The summary line of norvik-cli build.
#include <QFile>

#include "cli/commands.h"

namespace norvik::cli {

QString BuildSummary(const QString& databasePath, qint64 milliseconds) {
  // One line of the database per file.
  qint64 files = 0;
  QFile db(databasePath);
  if (db.open(QIODevice::ReadOnly)) {
    while (!db.atEnd()) {
      const QByteArray chunk = db.read(1 << 20);
      if (chunk.isEmpty()) break;
      files += chunk.count('\n');
    }
  }
  return QStringLiteral("norvik-cli build: %1 %2 in %3 s\n")
      .arg(files)
      .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"))
      .arg(double(milliseconds) / 1000.0, 0, 'f', 2);
}

}  // namespace norvik::cli
