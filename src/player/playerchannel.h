// The channel to the outside music player: find it running, start it, send it transport
// commands, clear its playlist, append files, and switch on its lyrics plug-in's karaoke
// mode. The platform's own player has one implementation per platform, chosen by the build:
//   playerchannel_win32.cpp      Winamp, through window messages (plain Win32, no Qt)
//   playerchannel_audacious.cpp  Audacious, through its D-Bus interface
// Every other player goes through its command line (commandlinechannel.h), picked by the
// player table (playerprofiles.h).
// The channel only talks to the player. Waiting for a player that was just started (with
// events running and a busy pointer), the messages to the user and the choice of what to
// send belong to the caller (playerbridge.h), which polls IsRunning().
//
// This header uses no Qt, so the Windows channel also builds alone for its contract test.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace norvik {

// The player's transport buttons.
enum class PlayerCommand { Previous, Play, Pause, Stop, Next };

enum class SendResult {
  Ok,
  NotRunning,  // no player to talk to: nothing was sent
  Failed,      // the player did not answer in time or refused: treat as a failed hand-over
};

enum class KaraokeResult {
  Ok,        // the karaoke mode was switched on
  NotFound,  // the lyrics plug-in is not there (not installed, not loaded, not up yet)
  Failed,    // the plug-in did not answer in time
};

// Whether the player is there and answers.
enum class PlayerPresence {
  Absent,        // no player: one may be started
  Answering,     // up and answering
  NotAnswering,  // there (its window, its name on the bus) but silent for kPlayerSendTimeout
};

// How long one send may take before it counts as failed; also the one limit for every wait
// on a player that is there.
inline constexpr std::chrono::milliseconds kPlayerSendTimeout{10000};

class PlayerChannel {
 public:
  virtual ~PlayerChannel() = default;

  // Whether the player is up and answering now. Looked up afresh on every call.
  virtual bool IsRunning() = 0;

  // Whether the player is there and answers, looked up afresh: one wait of at most
  // kPlayerSendTimeout. A channel that cannot tell a silent player from none keeps the
  // default, which asks IsRunning().
  virtual PlayerPresence Presence() {
    return IsRunning() ? PlayerPresence::Answering : PlayerPresence::Absent;
  }

  // Starts the player from playerPath (UTF-16) without waiting for it. False when the path
  // is empty, names no file, or the process could not be started.
  virtual bool Launch(const std::u16string& playerPath) = 0;

  virtual SendResult Command(PlayerCommand command) = 0;

  // Empties the player's playlist.
  virtual SendResult Clear() = 0;

  // Appends the files (full paths, UTF-16) to the end of the player's playlist, in order.
  virtual SendResult Append(const std::vector<std::u16string>& paths) = 0;

  // Whether the lyrics plug-in can be reached now (its window exists, on Windows). A caller
  // that has just started the player polls this before StartKaraoke.
  virtual bool IsKaraokeReachable() = 0;

  // Switches the lyrics plug-in's karaoke mode on. PLAY is the caller's next step.
  virtual KaraokeResult StartKaraoke() = 0;

  // The number of entries in the player's playlist as the player reports it now; -1 where
  // the channel cannot tell. A player that adds files in the background (Audacious) reports
  // the ones it has added so far: the caller waits on this until a hand-over has arrived.
  virtual int PlaylistLength() { return -1; }

  // Whether the player has a karaoke mode at all (the message channels' players do).
  virtual bool HasKaraoke() { return true; }

  // Whether the channel's own commands start the player: a command-line player is started by
  // the NEW, ADD or transport command line itself, with what it carries. The caller then
  // neither starts it nor waits for it first, and hands a list over whole through HandOver
  // instead of Clear and Append.
  virtual bool StartsPlayerItself() { return false; }

  // The whole hand-over (channels that start the player themselves): the files replace the
  // player's playlist, or with append go to its end, in order. NotRunning: the player could
  // not be started.
  virtual SendResult HandOver(const std::vector<std::u16string>& paths, bool append) {
    (void)paths;
    (void)append;
    return SendResult::Failed;
  }
};

// The platform's channel.
std::unique_ptr<PlayerChannel> MakePlayerChannel();

}  // namespace norvik
