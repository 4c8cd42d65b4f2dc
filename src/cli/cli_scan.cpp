// norvik-cli scan FILE...: the database line of each file, as a build would write it.
#include <QFileInfo>

#include "cli/commands.h"
#include "db/dbfile.h"
#include "db/recordassembly.h"

namespace norvik::cli {

int RunScan(const QStringList& args) {
  if (args.isEmpty()) {
    Err(QStringLiteral("norvik-cli: scan needs at least one FILE (see norvik-cli --help)\n"));
    return 2;
  }
  int status = 0;
  for (const QString& path : args) {
    const QFileInfo info(path);
    if (!info.exists()) {
      Err(QStringLiteral("norvik-cli: scan: no such file: %1\n").arg(path));
      status = 1;
      continue;
    }
    if (!info.isFile()) {
      Err(QStringLiteral("norvik-cli: scan: not a file: %1\n").arg(path));
      status = 1;
      continue;
    }
    TrackRecord record = MakeTrackRecord(FileEntry{path, {}});
    record.Path = path;
    Out(FormatDbLine(record) + QStringLiteral("\r\n"));
  }
  return status;
}

}  // namespace norvik::cli
