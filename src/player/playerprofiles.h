// The players Norvik knows, one row each (playerprofiles.cpp): how to replace a player's
// playlist with files (NEW), append files (ADD) and send the five transport commands, each as
// a command line of that player or not available; its MPRIS name on Linux; whether it takes a
// playlist file in place of files; whether it has the karaoke mode; where each flag came from.
// PlayerPath's file name picks the row. Winamp on Windows and Audacious on Linux keep their
// own channels (window messages, D-Bus); a program in no row is "open these files".
#pragma once

#include <QString>
#include <QStringList>

#include "player/playerchannel.h"

namespace norvik {

enum class PlayerChannelKind {
  CommandLine,     // the player's own command line (and MPRIS on Linux)
  PlatformChannel  // the platform's channel of playerchannel.h: Winamp's window messages,
                   // Audacious's D-Bus interface
};

enum class PlayerPlatform { Windows, Linux, Both };

// One row of the table. A command is the player's arguments, words separated by single
// spaces, that stand before the files (an empty text: the files alone); nullptr: the player
// has no such command line.
struct PlayerProfile {
  const char* executables;  // the file names that pick the row, lower case, without ".exe",
                            // separated by '|'
  const char* displayName;  // as the texts name the player ("Strawberry")
  PlayerPlatform platform;
  PlayerChannelKind channel;
  const char* replace;   // NEW: these files replace the player's playlist
  const char* append;    // ADD: these files go to the end of its playlist
  const char* play;
  const char* pause;
  const char* stop;
  const char* previous;
  const char* next;
  // The MPRIS 2 bus name (org.mpris.MediaPlayer2.NAME); ending in '*' a prefix (VLC adds
  // ".instanceNNN"); nullptr: none. Linux only.
  const char* mpris;
  bool playlists;  // NEW and ADD take an M3U8 playlist file in place of the files
  bool karaoke;    // the lyrics plug-in's karaoke mode (through the platform channel)
  const char* source;  // where the flags and names above come from
  // Where the texts spell the player otherwise (Winamp's "WINAMPへ", "WinAMP" menu); nullptr:
  // displayName.
  const char* captionName;
  const char* menuTitle;
  // The program the command lines run, in the player's folder, where it is not the player
  // itself (Rhythmbox takes its commands through rhythmbox-client); nullptr: the player.
  const char* commandProgram;
};

// Every row of the table, for this platform and the other, and their count.
const PlayerProfile* PlayerProfileTable(int* count);

// The player a PlayerPath names: its row and the names its texts use.
struct ChosenPlayer {
  const PlayerProfile* profile = nullptr;
  QString displayName;  // "Strawberry"; for a program in no row its file name ("mpv")
  QString captionName;  // the send button's and the menu items' spelling ("WINAMP")
  QString menuTitle;    // the transport menu's title ("WinAMP")
};

// The row of this platform whose executables hold the path's file name (case-insensitive,
// ".exe" left off); an empty path: the platform's own player (Winamp on Windows, Audacious
// elsewhere); any other program: "open these files" (NEW and ADD open the files, transport
// not available), named after the program's file name.
ChosenPlayer PlayerFor(const QString& playerPath);

// A command of a row as arguments; available tells whether the row has it at all.
QStringList CommandWords(const char* command, bool* available = nullptr);
// The row's command line of a transport command (nullptr when there is none).
const char* TransportCommand(const PlayerProfile& profile, PlayerCommand command);

// The program a row's command lines run for the player at playerPath: the player itself, or
// the row's commandProgram in the player's folder (".exe" added where the player has it).
QString CommandProgram(const PlayerProfile& profile, const QString& playerPath);
// The player's own program for playerPath, whose process tells it running: the path itself,
// or where the path names the row's commandProgram, the row's first program beside it
// ("rhythmbox-client" names "rhythmbox").
QString PlayerProgram(const PlayerProfile& profile, const QString& playerPath);

// Whether a file the locator returned can be a player: on Linux not a file that exists but
// cannot be run (the dialog shows every file); on Windows its filter offers programs only.
bool CanBePlayer(const QString& path);

// The executables of this platform's rows that are found on PATH, in table order (full
// paths): what the player locator offers first.
QStringList KnownPlayersOnPath();

// The folder the player locator opens in: on Linux the folder of the first of
// KnownPlayersOnPath(), else /usr/bin; on Windows none (the dialog's own choice).
QString LocatorStartFolder();

// The platform whose rows apply here (playerprofiles_posix.cpp, playerprofiles_win32.cpp).
PlayerPlatform ThisPlayerPlatform();

}  // namespace norvik
