// The kind of a file on POSIX systems, from stat().
#include <sys/stat.h>

#include <QFile>

#include "cli/filekind.h"

namespace norvik::cli {

// Names what a path leads to when that is not a regular file; the result is empty both for a
// regular file and when stat() fails.
QString NonRegularFileKind(const QString& path) {
  struct stat st {};
  // stat() follows symbolic links, so a link to a directory gives "a directory" and a dangling
  // link fails here.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
  if (S_ISREG(st.st_mode)) return QString();
  if (S_ISDIR(st.st_mode)) return QStringLiteral("a directory");
  if (S_ISFIFO(st.st_mode)) return QStringLiteral("a FIFO (named pipe)");
  if (S_ISCHR(st.st_mode)) return QStringLiteral("a character device");
  if (S_ISBLK(st.st_mode)) return QStringLiteral("a block device");
  if (S_ISSOCK(st.st_mode)) return QStringLiteral("a socket");
  return QStringLiteral("not a regular file");
}

}  // namespace norvik::cli
