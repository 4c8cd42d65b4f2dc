// What the player commands of norvik-cli share: the player path (from the window program's
// settings unless --player is given), the failures told on standard error, the exit statuses.
#pragma once

#include <QString>

#include "cli/options.h"
#include "cli/stderrprompt.h"
#include "player/playerbridge.h"

namespace norvik::cli {

// The player path: the value of --player, else <Application> of norvik.ini in the program
// folder.
QString PlayerPathOf(const CommandLine& line);

// The hooks of a player command: the waits of the window's hand-over, and a failure told as
// what happened ("norvik-cli send: the player stopped answering; 250 of 750 files handed
// over") instead of the window's one message.
PlayerHooks PlayerHooksOf(const QString& command, const QString& playerPath);

int ExitStatusOf(PlayerOutcome outcome);

}  // namespace norvik::cli
