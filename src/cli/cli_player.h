// What the player commands of norvik-cli share: the player path (from the window program's
// settings unless --player is given), the messages on standard error, the exit statuses.
#pragma once

#include <QString>
#include <QStringList>

#include "cli/stderrprompt.h"
#include "player/playerbridge.h"

namespace norvik::cli {

// Exit statuses of send, player and karaoke (a usage error: kExitUsage, commands.h).
inline constexpr int kExitOk = 0;
inline constexpr int kExitPlayerFailed = 3;  // could not be started, or did not take the tracks
inline constexpr int kExitPluginNotFound = 4;

// Takes "--player PATH" out of args; false (with the reason in error) when PATH is missing.
bool TakePlayerOption(QStringList& args, QString& playerPath, bool& given, QString& error);

// The player path: the given one, else <Application> of norvik.ini in the program folder.
QString ResolvePlayerPath(const QString& given, bool wasGiven);

int ExitStatusOf(PlayerOutcome outcome);

}  // namespace norvik::cli
