// The hand-over to the outside player as the program's commands make it: start the player
// when it is not running and wait for it to come up, empty its playlist or not, append the
// tracks, switch the lyrics plug-in's karaoke mode on, send a transport command. The channel
// (playerchannel.h) only talks to the player; this is where the waiting with events running,
// the busy pointer and the messages to the user live. Used by the main window and by
// norvik-cli alike.
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

#include "player/playerchannel.h"

namespace norvik {

class UserPrompt;

// A player that was just started gets this long to come up (answer the channel), polled
// every kPlayerPollInterval.
inline constexpr std::chrono::milliseconds kPlayerStartTimeout{15000};
inline constexpr std::chrono::milliseconds kPlayerPollInterval{100};
// The paths go to the player in blocks of this many, with events let run between blocks, so
// that a hand-over of thousands of tracks never holds the window for long.
inline constexpr int kAppendBlockSize = 250;

struct PlayerReport;

// What the waiting, the busy pointer and a failure look like to the caller.
struct PlayerHooks {
  // Lets events run for about the given time (0: only what is pending). Default: a local
  // event loop that leaves keyboard and mouse input for later, so no other command starts
  // in the middle of a hand-over.
  std::function<void(std::chrono::milliseconds)> Wait;
  // Busy pointer on (true) and off (false). Default: nothing.
  std::function<void(bool)> SetBusy;
  // The clock the time-out is measured with. Default: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> Now;
  // Tells the user that the player did not start or did not take what was sent (not a
  // missing lyrics plug-in, which has its own message). Default: the launch-failure
  // message through the prompt, the window's one message for every such failure.
  std::function<void(const PlayerReport&)> Failed;
};

// The defaults above.
PlayerHooks DefaultPlayerHooks();

enum class PlayerOutcome {
  Ok,
  LaunchFailed,    // no player path, a missing file, a failed start, or it never came up
  SendFailed,      // the player was there but did not answer in time, refused, or quit
                   // (nothing more was sent)
  PluginNotFound,  // the lyrics plug-in could not be switched on
  NoKaraoke,       // the player has no karaoke mode (nothing was sent)
};

// Why a command failed.
enum class PlayerFailure {
  None,
  NoPlayerPath,  // no player was there and no path to start one from
  NotStarted,    // the start failed, or the player did not come up within kPlayerStartTimeout
  NotAnswering,  // the player was there but did not answer within kPlayerSendTimeout, or refused
  Quit,          // the player went away during the command
};

// How a failed command ended, for PlayerHooks::failed.
struct PlayerReport {
  PlayerOutcome Outcome = PlayerOutcome::Ok;
  PlayerFailure Failure = PlayerFailure::None;
  qsizetype HandedOver = 0;  // SendToPlayer: the files the player took, of
  qsizetype Total = 0;       // the files it was to get
};

// Hands paths (full paths, in this order) to the player: append keeps its playlist and adds
// at its end; otherwise its playlist is emptied first (also when paths is empty). A failure
// stops the hand-over and goes to hooks.Failed. A player that is there but silent is never
// started a second time: every wait on it ends after kPlayerSendTimeout. A player that adds
// in the background (PlayerChannel::PlaylistLength) is waited for until it reports the files,
// so that a hand-over right after this one never finds them still arriving.
PlayerOutcome SendToPlayer(const QStringList& paths, bool append, const QString& playerPath,
                           PlayerChannel& channel, UserPrompt& prompt,
                           const PlayerHooks& hooks = DefaultPlayerHooks());

// One transport command, starting the player first when it is not running.
PlayerOutcome SendPlayerCommand(PlayerCommand command, const QString& playerPath,
                                PlayerChannel& channel, UserPrompt& prompt,
                                const PlayerHooks& hooks = DefaultPlayerHooks());

// Switches the lyrics plug-in's karaoke mode on and sends PLAY, starting the player first
// (and then waiting for the plug-in too) when it is not running. A plug-in that cannot be
// reached shows the not-found message and nothing is played; a player without a karaoke mode
// (the channel's HasKaraoke) shows that it has none, and nothing is sent.
PlayerOutcome StartKaraoke(const QString& playerPath, PlayerChannel& channel,
                           UserPrompt& prompt, const PlayerHooks& hooks = DefaultPlayerHooks());

// The channel for the player PlayerPath names (playerprofiles.h): the platform's own channel
// for Winamp on Windows and Audacious on Linux (for an empty path alone; for a path with the
// player's own command lines behind it where the channel cannot reach the player,
// fallbackchannel.h), the command-line channel for every other program, which waits through
// hooks.
std::unique_ptr<PlayerChannel> MakePlayerChannelFor(const QString& playerPath,
                                                    const PlayerHooks& hooks = DefaultPlayerHooks());

}  // namespace norvik
