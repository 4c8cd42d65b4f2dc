// Finding a player's process on Linux: see playerprocess.h.
#include <QDir>
#include <QFileInfo>

#include "player/playerprocess.h"

namespace norvik {

bool ProgramIsRunning(const QString& program) {
  const QString target = QFileInfo(program).canonicalFilePath();
  if (target.isEmpty()) return false;
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    entry.toLongLong(&number);
    if (!number) continue;
    // Another user's process, or one that has just ended, has no readable link: skipped.
    const QString exe = QFileInfo(proc.filePath(entry) + QStringLiteral("/exe")).symLinkTarget();
    if (!exe.isEmpty() && exe == target) return true;
  }
  return false;
}

bool ProcessAloneTellsRunning() { return false; }

}  // namespace norvik
