// The channel to a player that is driven by its command line (a row of playerprofiles.h
// other than the platform's own player, or a program in no row): NEW and ADD run the row's
// command with the files, and start the player when it is not running; a list longer than
// one command line holds goes as one M3U8 file in the per-user cache folder where the player
// takes playlist files, else in batches within the limit, in order. Transport goes to the
// row's MPRIS name when it is on the session bus (Linux), else through the row's command
// line, else it is not available. "Running" is the MPRIS name having an owner, or the
// program's own process found (playerprocess.h: a player whose MPRIS plug-in is off; on
// Windows every row's player); for a program in no row, and on Linux without a session bus,
// the channel cannot tell, and every command is started without waiting for it.
//
// No shell is involved: the program and its arguments go to the system as a list, and every
// file goes as its absolute path, so that no file name is ever read as one of the player's
// options.
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

#include "player/playerchannel.h"
#include "player/playerprofiles.h"

namespace norvik {

// One command line (the program and its arguments) is kept within this many characters,
// far below the 32,767 that Windows allows.
inline constexpr int kCommandLineLimit = 8000;

// The program's arguments of each command line of a hand-over, in the order they run.
struct HandOverPlan {
  QList<QStringList> commands;
  bool viaPlaylistFile = false;  // one command with the playlist file in place of the files
};

// The command lines that hand paths (absolute) to the row's player: one when they fit within
// limit characters, else one with playlistFile (when the row takes playlists and a file name
// is given; its writing is the caller's), else batches within the limit, in order (for NEW the
// first replaces, the others append). NEW with no paths goes through playlistFile too (an
// empty playlist empties the player's), where the row takes playlists. A row without the
// command: no command lines.
HandOverPlan PlanHandOver(const PlayerProfile& profile, const QString& program,
                          const QStringList& paths, bool append, const QString& playlistFile,
                          int limit = kCommandLineLimit);

// The length of the command line of program and arguments as Windows builds it (each word
// quoted and separated by a space).
int CommandLineLength(const QString& program, const QStringList& arguments);

// The playlist file of the next hand-over: handover-1.m3u8 and handover-2.m3u8 in turn, in
// norvik's folder of the per-user cache (~/.cache/norvik/ on Linux): the names are reused,
// so nothing piles up, and a player started with one file can still read it while the next
// hand-over writes the other.
QString HandOverPlaylistPath();

// How the channel lets events run while it waits, and its clock (playerbridge.h's hooks).
struct ChannelWaiting {
  std::function<void(std::chrono::milliseconds)> Wait;
  std::function<std::chrono::steady_clock::time_point()> Now;
};

// The channel for a player program (its full path) and its row.
std::unique_ptr<PlayerChannel> MakeCommandLineChannel(const ChosenPlayer& player,
                                                      const QString& program,
                                                      const ChannelWaiting& waiting);

}  // namespace norvik
