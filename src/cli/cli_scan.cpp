// norvik-cli scan FILE...: the database line of each file, as a build would write it.
#include <QFileInfo>

#include "cli/commands.h"
#include "common/codepage.h"
#include "db/dbfile.h"
#include "db/folderlister.h"
#include "db/recordassembly.h"

namespace norvik::cli {

int RunScan(const CommandLine& line) {
  int status = kExitOk;
  for (const QString& path : line.Operands()) {
    const QFileInfo info(path);
    if (!info.exists()) {
      // The arguments arrive as text: a name whose bytes are not valid UTF-8 has lost them
      // on the way, and a path the system does not take cannot be opened either.
      if (path.contains(QChar::ReplacementCharacter)) {
        Err(QStringLiteral("norvik-cli: scan: cannot read %1: its name is not valid UTF-8, so "
                           "neither the database nor the player could name it (convert the "
                           "name, e.g. convmv -f cp932 -t utf-8 --notest FILE)\n")
                .arg(path));
      } else if (!FitsPathLimit(info.absoluteFilePath())) {
        Err(QStringLiteral("norvik-cli: scan: cannot read %1: the path is longer than the "
                           "system allows\n")
                .arg(path));
      } else {
        Err(QStringLiteral("norvik-cli: scan: no such file: %1\n").arg(path));
      }
      status = kExitFailed;
      continue;
    }
    if (!info.isFile()) {
      Err(QStringLiteral("norvik-cli: scan: not a file: %1\n").arg(path));
      status = kExitFailed;
      continue;
    }
    // The database holds paths in the program's code page: a name it cannot represent
    // would come back with "?" in it and open nothing.
    if (FromFileText(ToFileText(path)) != path) {
      Err(QStringLiteral("norvik-cli: scan: cannot index %1: its name has characters the "
                         "program's code page cannot represent\n")
              .arg(path));
      status = kExitFailed;
      continue;
    }
    TrackRecord record = MakeTrackRecord(FileEntry{path, {}});
    record.Path = path;
    Out(FormatDbLine(record) + QStringLiteral("\r\n"));
  }
  return status;
}

}  // namespace norvik::cli
