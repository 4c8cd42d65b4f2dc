// What the player commands of norvik-cli share: the application core set up with the player
// (from the window program's settings unless --player is given) and the failures told on
// standard error, and the exit statuses. The commands themselves are the core's, as the
// window's are.
#pragma once

#include <QString>

#include "cli/options.h"
#include "cli/stderrprompt.h"
#include "core/appcore.h"
#include "player/playerbridge.h"

namespace norvik::cli {

// Sets core up for the player command named command: the player path is the value of
// --player, else <Application> of the window program's norvik.ini; the hooks are the waits
// of the window's hand-over, and a failure is told as what happened ("norvik-cli send: the
// player stopped answering; 250 of 750 files handed over") instead of the window's one
// message.
void SetUpPlayer(AppCore& core, const CommandLine& line, const QString& command);

int ExitStatusOf(PlayerOutcome outcome);

}  // namespace norvik::cli
