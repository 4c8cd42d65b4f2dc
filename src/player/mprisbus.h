// MPRIS 2 on the session bus: the transport of a command-line player on Linux
// (org.mpris.MediaPlayer2.Player). Every call is bounded by kPlayerSendTimeout.
// mprisbus_posix.cpp talks to the bus; on Windows (mprisbus_win32.cpp) there is no bus and no
// player is ever found on it.
#pragma once

#include <QString>

#include "player/playerchannel.h"

namespace norvik {

// Whether there is a session bus to find players on (never on Windows).
bool MprisSupported();

// The bus name that has an owner now for a name, or for a prefix ending in '*' the first
// owned name that starts with it ("org.mpris.MediaPlayer2.vlc*" finds
// "org.mpris.MediaPlayer2.vlc.instance1234"); empty when none.
QString MprisOwnedName(const QString& nameOrPrefix);

// A transport command to the player that owns busName: Play, Stop, Previous and Next are
// the interface's methods; Pause pauses a playing player (Pause) and resumes a paused one
// (PlayPause), as the players' own PAUSE buttons do; a stopped player stays stopped.
SendResult MprisCommand(const QString& busName, PlayerCommand command);

}  // namespace norvik
