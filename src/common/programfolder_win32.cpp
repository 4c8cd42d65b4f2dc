// The executable's path on Windows: GetModuleFileNameW of the process's own module.
#include <QDir>

#include <vector>

#include <windows.h>

#include "common/programfolder.h"

namespace norvik {

QString ExecutablePath() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return QString();
    // A name that fills the buffer was cut: read it again into a larger one.
    if (n < name.size())
      return QDir::fromNativeSeparators(QString::fromWCharArray(name.data(), static_cast<qsizetype>(n)));
    if (name.size() >= 32768) return QString();  // longer than any path Windows allows
    name.resize(name.size() * 2);
  }
}

}  // namespace norvik
