// The executable's path on Linux: the link /proc/self/exe, which the kernel points at the
// running file (its real path, every symbolic link resolved).
#include <QFile>

#include <cerrno>
#include <vector>

#include <unistd.h>

#include "common/programfolder.h"

namespace norvik {

QString ExecutablePath() {
  std::vector<char> name(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", name.data(), name.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return QString();
    }
    // A name that fills the buffer may have been cut: read it again into a larger one.
    if (static_cast<std::size_t>(n) < name.size())
      return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(n)));
    name.resize(name.size() * 2);
  }
}

}  // namespace norvik
