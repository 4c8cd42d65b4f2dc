// What of the player table's use differs on Linux: which rows apply, where the player locator
// opens and what it accepts (see playerprofiles.h).
#include <QFileInfo>

#include "player/playerprofiles.h"

namespace norvik {

PlayerPlatform ThisPlayerPlatform() { return PlayerPlatform::Linux; }

bool CanBePlayer(const QString& path) {
  const QFileInfo file(path);
  if (file.isDir()) return false;
  return !file.exists() || file.isExecutable();
}

QString LocatorStartFolder() {
  const QStringList known = KnownPlayersOnPath();
  if (!known.isEmpty()) return QFileInfo(known.first()).absolutePath();
  if (QFileInfo(QStringLiteral("/usr/bin")).isDir()) return QStringLiteral("/usr/bin");
  return QString();
}

}  // namespace norvik
