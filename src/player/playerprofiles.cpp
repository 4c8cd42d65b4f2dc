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
  //   caption name, menu title, command program
  {"winamp", "Winamp", P::Windows, C::PlatformChannel,
     "", "/ADD", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true, true,
     "Window messages (playerchannel_win32.cpp). Command lines: Winamp Application "
     "Programming Interface, 1. Using the command line interface (forums.winamp.com, "
     "thread 180297): files alone are played, /ADD appends; it has no transport switches.",
     "WINAMP", "WinAMP", nullptr},
  {"foobar2000", "foobar2000", P::Windows, C::CommandLine,
     "", "/add", "/play", "/pause", "/stop", "/prev", "/next", nullptr, true, false,
     "foobar2000 Commandline Guide (Hydrogenaudio Knowledgebase, "
     "Foobar2000:Commandline_Guide) and foobar2000.exe /?: files alone replace the playlist "
     "and play, /add appends, /play /pause /stop /prev /next; .m3u8 opens as its files.",
     nullptr, nullptr, nullptr},
  {"vlc", "VLC", P::Windows, C::CommandLine,
     "--one-instance", "--one-instance --playlist-enqueue",
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true, false,
     "vlc --full-help (VLC 3.0): --one-instance hands the files to the running VLC, which "
     "plays them at once and keeps its playlist (NEW does not empty it); "
     "--playlist-enqueue appends; no transport switches.",
     nullptr, nullptr, nullptr},
  {"aimp", "AIMP", P::Windows, C::CommandLine,
     "/ADD_PLAY", "/ADD", "/PLAY", "/PAUSE", "/STOP", "/PREV", "/NEXT", nullptr, true, false,
     "AIMP help, Command line (aimp.ru, AIMP 4 and 5): /ADD adds the files to the playlist, "
     "/ADD_PLAY adds them and plays the first of them (no switch empties the playlist: NEW "
     "adds and plays), /PLAY /PAUSE /STOP /PREV /NEXT; .m3u8 opens as its files. Not run "
     "here (Windows only): the stand-in test checks the lines Norvik writes.",
     nullptr, nullptr, nullptr},
  {"musicbee", "MusicBee", P::Windows, C::CommandLine,
     "/Play", "/QueueLast", "/Play", "/PlayPause", "/Stop", "/Previous", "/Next", nullptr, true,
     false,
     "MusicBee Wiki, Command Line Parameters (musicbee.fandom.com/wiki/"
     "Command_Line_Parameters): /Play FILES plays them in place of the Now Playing list, "
     "/QueueLast FILES appends them, /Play, /PlayPause (pauses, or resumes a paused track), "
     "/Stop, /Previous, /Next; an .m3u playlist opens as its files. Not run here (Windows "
     "only): the stand-in test checks the lines Norvik writes.",
     nullptr, nullptr, nullptr},
  {"mpc-hc|mpc-hc64", "MPC-HC", P::Windows, C::CommandLine,
     "", "/add", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, false,
     "mpc-hc64.exe /? (MPC-HC 1.7, its usage box IDS_USAGE): \"pathname\" the files to be "
     "loaded (the running player takes them, \"Use the same player for each media file\"), "
     "/add adds \"pathname\" to the playlist; /open and /play only act on a player being "
     "started, so there are no transport switches (its own API is WM_COPYDATA with /slave). "
     "Long lists go in batches: its playlist file types are not relied upon.",
     nullptr, nullptr, nullptr},
  {"audacious", "Audacious", P::Linux, C::PlatformChannel,
     "", "-e", "-p", "-u", "-s", "-r", "-f", "org.mpris.MediaPlayer2.audacious", true, true,
     "D-Bus org.atheme.audacious (playerchannel_audacious.cpp). Command lines: audacious "
     "--help (Audacious 4.2, Debian 12): files alone, -e --enqueue, -p --play, -u --pause, "
     "-s --stop, -r --rew, -f --fwd.",
     nullptr, nullptr, nullptr},
  {"strawberry", "Strawberry", P::Linux, C::CommandLine,
     "-l", "-a", "-p", "-u", "-s", "-r", "-f", "org.mpris.MediaPlayer2.strawberry", true, false,
     "strawberry --help (Strawberry 1.0.14, Debian 12): -l --load replaces the playlist, "
     "-a --append, -p --play, -u --pause, -s --stop, -r --previous, -f --next; .m3u8 loads "
     "as its files and the MPRIS name is the one it takes on the session bus "
     "(tests/player/test_player_realplayers.cpp).",
     nullptr, nullptr, nullptr},
  {"clementine", "Clementine", P::Linux, C::CommandLine,
     "-l", "-a", "-p", "-u", "-s", "-r", "-f", "org.mpris.MediaPlayer2.clementine", true, false,
     "clementine --help (Clementine 1.4.0rc1, Debian 12): -l --load, -a --append, -p --play, "
     "-u --pause, -s --stop, -r --previous, -f --next; .m3u8 loads as its files and the MPRIS "
     "name is the one it takes on the session bus (tests/player/test_player_realplayers.cpp).",
     nullptr, nullptr, nullptr},
  {"qmmp", "Qmmp", P::Linux, C::CommandLine,
     "", "-e", "-p", "-u", "-s", "--previous", "--next", "org.mpris.MediaPlayer2.qmmp", true,
     false,
     "qmmp --help (Qmmp 1.6.2, Debian 12; manual page qmmp(1)): files alone replace the "
     "playlist, -e --enqueue keeps it, -p --play, -u --pause, -s --stop, --previous, --next. "
     "The MPRIS name is its mpris plug-in's (libmpris.so), one of its General plug-ins, which "
     "run only when qmmprc lists them (enabled_plugins under \"[%General]\"; a new profile "
     "lists none): without the name the command lines above are used, and its process tells "
     "it running (tests/player/test_qmmp_realplayers.cpp).",
     nullptr, nullptr, nullptr},
  {"vlc|cvlc", "VLC", P::Linux, C::CommandLine,
     "--one-instance --dbus", "--one-instance --playlist-enqueue --dbus",
     nullptr, nullptr, nullptr, nullptr, nullptr, "org.mpris.MediaPlayer2.vlc*", true, false,
     "vlc --full-help (VLC 3.0.24, Debian 12): --one-instance hands the files to the running "
     "VLC (the one that owns org.mpris.MediaPlayer2.vlc), which plays them at once and keeps "
     "its playlist (NEW does not empty it); --playlist-enqueue appends; --dbus (\"Expose "
     "media player via D-Bus\", off by default) gives the VLC these lines start its MPRIS "
     "name, which both --one-instance and the transport need; no transport switches: MPRIS, "
     "whose name gets \".instanceNNN\" when another VLC holds it "
     "(tests/player/test_vlc_realplayers.cpp, VLC run as an unprivileged user).",
     nullptr, nullptr, nullptr},
  {"rhythmbox|rhythmbox-client", "Rhythmbox", P::Linux, C::CommandLine,
     "--clear-queue --enqueue", "--enqueue", "--play", "--play-pause", "--stop", "--previous",
     "--next", "org.mpris.MediaPlayer2.rhythmbox", false, false,
     "rhythmbox-client --help (Rhythmbox 3.4.6, Debian 12; remote/dbus/rb-client.c): "
     "--clear-queue empties the play queue, --enqueue adds the files to it in order (files "
     "alone would only import them into the library), --play, --play-pause, --stop, "
     "--previous, --next; rhythmbox-client starts Rhythmbox through D-Bus when it is not "
     "running (org.gnome.Rhythmbox3), and its transport, like Norvik's, goes over the MPRIS "
     "name of Rhythmbox's MPRIS plug-in (Debian's rhythmbox-plugins). A playlist file is not "
     "queued as its files: long lists go in batches.",
     nullptr, nullptr, "rhythmbox-client"},
};

// A program in no row.
const PlayerProfile kOpenFiles = {
  "", nullptr, P::Both, C::CommandLine,
  "", "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, false,
  "No row: the files are given to the program as they are, which every player understands.",
  nullptr, nullptr, nullptr};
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

namespace {

// The program named name in the folder of playerPath, with ".exe" where the player has it.
QString Beside(const QString& playerPath, QString file) {
  const QFileInfo player(QDir::fromNativeSeparators(playerPath));
  if (player.fileName().endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
    file += QStringLiteral(".exe");
  return QDir::toNativeSeparators(player.dir().filePath(file));
}

}  // namespace

QString CommandProgram(const PlayerProfile& profile, const QString& playerPath) {
  if (profile.commandProgram == nullptr || playerPath.isEmpty()) return playerPath;
  return Beside(playerPath, QString::fromLatin1(profile.commandProgram));
}

QString PlayerProgram(const PlayerProfile& profile, const QString& playerPath) {
  if (profile.commandProgram == nullptr ||
      ProgramName(playerPath) != QLatin1String(profile.commandProgram)) {
    return playerPath;
  }
  return Beside(playerPath, Executables(profile).value(0));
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
