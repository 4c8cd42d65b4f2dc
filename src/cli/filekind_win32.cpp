// The kind of a file on Windows.
#include <QFileInfo>

#include "cli/filekind.h"

namespace norvik::cli {

QString NonRegularFileKind(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() || info.isFile()) return QString();
  if (info.isDir()) return QStringLiteral("a directory");
  return QStringLiteral("not a regular file");
}

}  // namespace norvik::cli
