// The platform's own channel (Winamp's window messages, Audacious's D-Bus interface) with the
// player's own command lines (its row of the player table) behind it. Where the platform
// channel cannot reach a running player, the command lines take the command: the player's
// process runs but its window or bus name is not found (Winamp started under another window
// class, Audacious on another session bus or with no bus to reach it on). The player's own
// command line then hands the files over, instead of a second copy being started and waited
// for in vain.
#pragma once

#include <QString>

#include <memory>

#include "player/playerchannel.h"

namespace norvik {

// platform: the platform's channel; commandLine: the command-line channel of the same row
// and program (playerPath, never empty).
std::unique_ptr<PlayerChannel> MakeFallbackChannel(std::unique_ptr<PlayerChannel> platform,
                                                   std::unique_ptr<PlayerChannel> commandLine,
                                                   const QString& playerPath);

}  // namespace norvik
