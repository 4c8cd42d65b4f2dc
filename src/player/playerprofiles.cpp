// The player table: see playerprofiles.h. Adding a player is one row; its commands are taken
// from the player's own documentation or its --help, named in the row's source.
#include "player/playerprofiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <iterator>

namespace norvik {
namespace {

using P = PlayerPlatform;
using C = PlayerChannelKind;

// clang-format off
const PlayerProfile kProfiles[] = {
  // executables, display name, platform, channel,
  //   NEW, ADD, PLAY, PAUSE, STOP, PREV, NEXT, MPRIS name, playlists, karaoke, source,
  //   caption name, menu title
  {"winamp", "Winamp", P::Windows, C::PlatformChannel,
     "", "/ADD", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true, true,
     "Window messages (playerchannel_win32.cpp). Command lines: Winamp Application "
     "Programming Interface, 1. Using the command line interface (forums.winamp.com, "
     "thread 180297): files alone are played, /ADD appends; it has no transport switches.",
     "WINAMP", "WinAMP"},
  {"foobar2000", "foobar2000", P::Windows, C::CommandLine,
     "", "/add", "/play", "/pause", "/stop", "/prev", "/next", nullptr, true, false,
     "foobar2000 Commandline Guide (Hydrogenaudio Knowledgebase, "
     "Foobar2000:Commandline_Guide) and foobar2000.exe /?: files alone replace the playlist "
     "and play, /add appends, /play /pause /stop /prev /next; .m3u8 opens as its files.",
     nullptr, nullptr},
  {"vlc", "VLC", P::Windows, C::CommandLine,
     "--one-instance", "--one-instance --playlist-enqueue",
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true, false,
     "vlc --full-help (VLC 3.0): --one-instance hands the files to the running VLC, which "
     "plays them at once and keeps its playlist (NEW does not empty it); "
     "--playlist-enqueue appends; no transport switches.",
     nullptr, nullptr},
  {"audacious", "Audacious", P::Linux, C::PlatformChannel,
     "", "-e", "-p", "-u", "-s", "-r", "-f", "org.mpris.MediaPlayer2.audacious", true, true,
     "D-Bus org.atheme.audacious (playerchannel_audacious.cpp). Command lines: audacious "
     "--help (Audacious 4.2, Debian 12): files alone, -e --enqueue, -p --play, -u --pause, "
     "-s --stop, -r --rew, -f --fwd.",
     nullptr, nullptr},
  {"strawberry", "Strawberry", P::Linux, C::CommandLine,
     "-l", "-a", "-p", "-u", "-s", "-r", "-f", "org.mpris.MediaPlayer2.strawberry", true, false,
     "strawberry --help (Strawberry 1.0.14, Debian 12): -l --load replaces the playlist, "
     "-a --append, -p --play, -u --pause, -s --stop, -r --previous, -f --next; .m3u8 loads "
     "as its files and the MPRIS name is the one it takes on the session bus "
     "(tests/player/test_player_realplayers.cpp).",
     nullptr, nullptr},
  {"clementine", "Clementine", P::Linux, C::CommandLine,
     "-l", "-a", "-p", "-u", "-s", "-r", "-f", "org.mpris.MediaPlayer2.clementine", true, false,
     "clementine --help (Clementine 1.4.0rc1, Debian 12): -l --load, -a --append, -p --play, "
     "-u --pause, -s --stop, -r --previous, -f --next; .m3u8 loads as its files and the MPRIS "
     "name is the one it takes on the session bus (tests/player/test_player_realplayers.cpp).",
     nullptr, nullptr},
  {"qmmp", "Qmmp", P::Linux, C::CommandLine,
     "", "-e", "-p", "-u", "-s", "--previous", "--next", "org.mpris.MediaPlayer2.qmmp", true,
     false,
     "qmmp --help (Qmmp 1.6.2, Debian 12; manual page qmmp(1)): files alone replace the "
     "playlist, -e --enqueue keeps it, -p --play, -u --pause, -s --stop, --previous, --next. "
     "The MPRIS name is its mpris plug-in's (libmpris.so), not seen here: the plug-in did not "
     "load in a headless run, and without the name the command lines above are used.",
     nullptr, nullptr},
  {"vlc|cvlc", "VLC", P::Linux, C::CommandLine,
     "--one-instance", "--one-instance --playlist-enqueue",
     nullptr, nullptr, nullptr, nullptr, nullptr, "org.mpris.MediaPlayer2.vlc*", true, false,
     "vlc --full-help (VLC 3.0.23, Debian 12): --one-instance hands the files to the running "
     "VLC, which plays them at once and keeps its playlist (NEW does not empty it); "
     "--playlist-enqueue appends; no transport switches: MPRIS (--dbus, \"Expose media "
     "player via D-Bus\", the Qt interface's default), whose name gets \".instanceNNN\" when "
     "a second VLC runs. Not run here: VLC refuses to run as root.",
     nullptr, nullptr},
};

// A program in no row.
const PlayerProfile kOpenFiles = {
  "", nullptr, P::Both, C::CommandLine,
  "", "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, false,
  "No row: the files are given to the program as they are, which every player understands.",
  nullptr, nullptr};
// clang-format on

bool OnThisPlatform(const PlayerProfile& p) {
  return p.platform == PlayerPlatform::Both || p.platform == ThisPlayerPlatform();
}

QStringList Executables(const PlayerProfile& p) {
  return QString::fromLatin1(p.executables).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// The name a row is picked by: the file name, lower case, without ".exe".
QString ProgramName(const QString& playerPath) {
  QString name = QFileInfo(QDir::fromNativeSeparators(playerPath)).fileName().toLower();
  if (name.endsWith(QLatin1String(".exe"))) name.chop(4);
  return name;
}

ChosenPlayer Chosen(const PlayerProfile& p, const QString& fallbackName) {
  ChosenPlayer chosen;
  chosen.profile = &p;
  chosen.displayName = p.displayName != nullptr ? QString::fromUtf8(p.displayName) : fallbackName;
  chosen.captionName =
      p.captionName != nullptr ? QString::fromUtf8(p.captionName) : chosen.displayName;
  chosen.menuTitle = p.menuTitle != nullptr ? QString::fromUtf8(p.menuTitle) : chosen.displayName;
  return chosen;
}

}  // namespace

const PlayerProfile* PlayerProfileTable(int* count) {
  if (count != nullptr) *count = static_cast<int>(std::size(kProfiles));
  return kProfiles;
}

ChosenPlayer PlayerFor(const QString& playerPath) {
  const QString name = ProgramName(playerPath);
  for (const PlayerProfile& p : kProfiles) {
    if (!OnThisPlatform(p)) continue;
    if (name.isEmpty() ? p.channel == PlayerChannelKind::PlatformChannel
                       : Executables(p).contains(name)) {
      return Chosen(p, name);
    }
  }
  return Chosen(kOpenFiles, QFileInfo(QDir::fromNativeSeparators(playerPath)).completeBaseName());
}

QStringList CommandWords(const char* command, bool* available) {
  if (available != nullptr) *available = command != nullptr;
  if (command == nullptr) return {};
  return QString::fromUtf8(command).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const char* TransportCommand(const PlayerProfile& profile, PlayerCommand command) {
  switch (command) {
    case PlayerCommand::Previous: return profile.previous;
    case PlayerCommand::Play: return profile.play;
    case PlayerCommand::Pause: return profile.pause;
    case PlayerCommand::Stop: return profile.stop;
    case PlayerCommand::Next: return profile.next;
  }
  return nullptr;
}

QStringList KnownPlayersOnPath() {
  QStringList found;
  for (const PlayerProfile& p : kProfiles) {
    if (!OnThisPlatform(p)) continue;
    for (const QString& name : Executables(p)) {
      const QString path = QStandardPaths::findExecutable(name);
      if (!path.isEmpty() && !found.contains(path)) found.append(path);
    }
  }
  return found;
}

}  // namespace norvik
