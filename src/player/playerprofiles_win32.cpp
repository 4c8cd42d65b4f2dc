// What of the player table's use differs on Windows: which rows apply, where the player
// locator opens and what it accepts (see playerprofiles.h).
#include <QFileInfo>

#include "player/playerprofiles.h"

namespace norvik {

PlayerPlatform ThisPlayerPlatform() { return PlayerPlatform::Windows; }

// The locator's filter offers programs only.
bool CanBePlayer(const QString& path) { return !QFileInfo(path).isDir(); }

QString LocatorStartFolder() { return QString(); }

}  // namespace norvik
