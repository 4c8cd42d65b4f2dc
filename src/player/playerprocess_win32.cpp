// Finding a player's process on Windows: not looked for (playerprocess.h).
#include "player/playerprocess.h"

namespace norvik {

bool ProgramIsRunning(const QString&) { return false; }

}  // namespace norvik
