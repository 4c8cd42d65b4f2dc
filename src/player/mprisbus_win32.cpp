// MPRIS on Windows: there is no session bus, so no player is found on it (mprisbus.h).
#include "player/mprisbus.h"

namespace norvik {

bool MprisSupported() { return false; }

QString MprisOwnedName(const QString&) { return QString(); }

SendResult MprisCommand(const QString&, PlayerCommand) { return SendResult::NotRunning; }

}  // namespace norvik
