// Path joining and the location of the database file.
#include "db/filecontrol.h"

#include <QDir>
#include <QFileInfo>

#include "common/pathstyle.h"
#include "common/programfolder.h"
#include "db/dbindex.h"

namespace norvik {

QString NativeFolder(const QString& folder) {
  return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

QString JoinPath(const QString& folder, const QString& name) {
  const QChar sep = PathSeparator();
  // On Windows "/" separates as well; a folder ending with either needs no second one.
  const bool endsWithSeparator =
      folder.endsWith(sep) || (sep == u'\\' && folder.endsWith(u'/'));
  if (endsWithSeparator) return folder + name;
  return folder + sep + name;
}

QString DatabasePath() {
  return JoinPath(ProgramFolder(), QString::fromUtf16(kDatabaseFileName));
}

QString DatabasePathToRead() {
  return PathToRead(ProgramFolder(), QString::fromUtf16(kDatabaseFileName));
}

void RemoveOlderDatabase() {
  // The database first (the new one must be there), then its index beside it.
  const QString database = QString::fromUtf16(kDatabaseFileName);
  RemoveOlderCopies(ProgramFolder(), {database, IndexPathFor(database)});
}

}  // namespace norvik
