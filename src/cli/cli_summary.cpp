// The summary line of norvik-cli build.
#include "cli/commands.h"

namespace norvik::cli {

QString BuildSummary(qint64 files, qint64 milliseconds, qint64 read, qint64 kept) {
  return QStringLiteral("norvik-cli build: %1 %2 in %3 s (%4 read, %5 kept)\n")
      .arg(files)
      .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"))
      .arg(double(milliseconds) / 1000.0, 0, 'f', 2)
      .arg(read)
      .arg(kept);
}

}  // namespace norvik::cli
