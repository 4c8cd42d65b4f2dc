// The player table and what it gives: every row complete and with its source, the row a
// PlayerPath picks, the texts that name the player (Winamp's and Audacious's exactly as they
// always were), and the command lines of a hand-over.
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "player/commandlinechannel.h"
#include "player/playerprofiles.h"
#include "player/playertexts.h"

namespace norvik {
namespace {

TEST(PlayerProfilesTest, EveryRowIsCompleteAndCitesItsSource) {
  int count = 0;
  const PlayerProfile* rows = PlayerProfileTable(&count);
  ASSERT_GE(count, 7);
  std::set<std::string> windows, linuxNames;
  for (int i = 0; i < count; ++i) {
    const PlayerProfile& row = rows[i];
    SCOPED_TRACE(row.executables);
    ASSERT_NE(row.displayName, nullptr);
    ASSERT_NE(row.source, nullptr);
    EXPECT_GT(std::string(row.source).size(), 40u);  // names the document or --help it is from
    EXPECT_NE(row.replace, nullptr);                  // NEW and ADD: every player opens files
    EXPECT_NE(row.append, nullptr);
    // Karaoke only through the platform's own channel (the plug-in's messages).
    if (row.karaoke) {
      EXPECT_EQ(row.channel, PlayerChannelKind::PlatformChannel);
    }
    if (row.mpris != nullptr) {
      EXPECT_EQ(std::string(row.mpris).rfind("org.mpris.MediaPlayer2.", 0), 0u);
      EXPECT_NE(row.platform, PlayerPlatform::Windows);  // MPRIS is a Linux bus
    }
    // A file name picks one row per platform.
    for (const QString& name : QString::fromLatin1(row.executables).split(QLatin1Char('|'))) {
      EXPECT_EQ(name, name.toLower());
      if (row.platform != PlayerPlatform::Linux) {
        EXPECT_TRUE(windows.insert(name.toStdString()).second);
      }
      if (row.platform != PlayerPlatform::Windows) {
        EXPECT_TRUE(linuxNames.insert(name.toStdString()).second);
      }
    }
  }
}

struct PickCase {
  const char* path;
  const char* displayName;  // nullptr: a program in no row, named after its file
  bool commandLine;
};

TEST(PlayerProfilesTest, ThePathsFileNamePicksTheRow) {
#ifdef Q_OS_WIN
  const PickCase cases[] = {
      {"", "Winamp", false},
      {"C:\\Program Files\\Winamp\\winamp.exe", "Winamp", false},
      {"C:\\Program Files\\foobar2000\\FOOBAR2000.EXE", "foobar2000", true},
      {"D:\\Tools\\VideoLAN\\vlc.exe", "VLC", true},
      {"C:\\Program Files\\AIMP\\AIMP.exe", "AIMP", true},
      {"C:\\Program Files\\MPC-HC\\mpc-hc64.exe", "MPC-HC", true},
      {"C:\\Tools\\mpv.exe", nullptr, true},
      {"C:\\Program Files\\strawberry\\strawberry.exe", nullptr, true},  // a Linux row
  };
#else
  const PickCase cases[] = {
      {"", "Audacious", false},
      {"/usr/bin/audacious", "Audacious", false},
      {"/usr/bin/strawberry", "Strawberry", true},
      {"/opt/clementine/clementine", "Clementine", true},
      {"/usr/bin/qmmp", "Qmmp", true},
      {"/usr/bin/cvlc", "VLC", true},
      {"/usr/bin/rhythmbox-client", "Rhythmbox", true},
      {"/usr/local/bin/mpv", nullptr, true},
      {"/usr/bin/foobar2000", nullptr, true},  // a Windows row
  };
#endif
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.path);
    const ChosenPlayer player = PlayerFor(QString::fromUtf8(c.path));
    EXPECT_EQ(player.profile->channel == PlayerChannelKind::CommandLine, c.commandLine);
    if (c.displayName != nullptr) {
      EXPECT_EQ(player.displayName, QString::fromUtf8(c.displayName));
    } else {
      EXPECT_EQ(player.profile->displayName, nullptr);
      EXPECT_EQ(player.displayName, QFileInfo(QString::fromUtf8(c.path)).completeBaseName());
      EXPECT_FALSE(player.profile->karaoke);
      for (PlayerCommand cmd : {PlayerCommand::Play, PlayerCommand::Next})
        EXPECT_EQ(TransportCommand(*player.profile, cmd), nullptr);
    }
  }
}

// Every row's command lines as its player's documentation gives them (the row's source): the
// program they run, NEW and ADD of two files, the five transport commands ("-": not
// available), the MPRIS name and whether a long list goes as a playlist file. Checked against
// what the channel builds from the table (PlanHandOver, TransportCommand, CommandProgram), so
// that an edit of the table that changes a player's command line is seen here.
TEST(PlayerProfilesTest, EveryRowsCommandLines) {
  struct RowCase {
    const char* executables;  // the row
    const char* picked;       // the player's file name the user chose
    const char* runs;         // the program the command lines run, in the same folder
    const char* replace;      // NEW's words before the files
    const char* append;       // ADD's words before the files
    const char* transport[5];  // PLAY, PAUSE, STOP, PREV, NEXT
    const char* mpris;
    bool playlists;
  };
  const RowCase cases[] = {
      {"winamp", "winamp.exe", "winamp.exe", "", "/ADD", {"-", "-", "-", "-", "-"}, nullptr, true},
      {"foobar2000", "foobar2000.exe", "foobar2000.exe", "", "/add",
       {"/play", "/pause", "/stop", "/prev", "/next"}, nullptr, true},
      {"vlc", "vlc.exe", "vlc.exe", "--one-instance", "--one-instance --playlist-enqueue",
       {"-", "-", "-", "-", "-"}, nullptr, true},
      {"aimp", "AIMP.exe", "AIMP.exe", "/ADD_PLAY", "/ADD",
       {"/PLAY", "/PAUSE", "/STOP", "/PREV", "/NEXT"}, nullptr, true},
      {"musicbee", "MusicBee.exe", "MusicBee.exe", "/Play", "/QueueLast",
       {"/Play", "/PlayPause", "/Stop", "/Previous", "/Next"}, nullptr, true},
      {"mpc-hc|mpc-hc64", "mpc-hc64.exe", "mpc-hc64.exe", "", "/add",
       {"-", "-", "-", "-", "-"}, nullptr, false},
      {"audacious", "audacious", "audacious", "", "-e", {"-p", "-u", "-s", "-r", "-f"},
       "org.mpris.MediaPlayer2.audacious", true},
      {"strawberry", "strawberry", "strawberry", "-l", "-a", {"-p", "-u", "-s", "-r", "-f"},
       "org.mpris.MediaPlayer2.strawberry", true},
      {"clementine", "clementine", "clementine", "-l", "-a", {"-p", "-u", "-s", "-r", "-f"},
       "org.mpris.MediaPlayer2.clementine", true},
      {"qmmp", "qmmp", "qmmp", "", "-e", {"-p", "-u", "-s", "--previous", "--next"},
       "org.mpris.MediaPlayer2.qmmp", true},
      {"vlc|cvlc", "cvlc", "cvlc", "--one-instance --dbus",
       "--one-instance --playlist-enqueue --dbus",
       {"-", "-", "-", "-", "-"}, "org.mpris.MediaPlayer2.vlc*", true},
      {"rhythmbox|rhythmbox-client", "rhythmbox", "rhythmbox-client", "--clear-queue --enqueue",
       "--enqueue", {"--play", "--play-pause", "--stop", "--previous", "--next"},
       "org.mpris.MediaPlayer2.rhythmbox", false},
      {"rhythmbox|rhythmbox-client", "rhythmbox-client", "rhythmbox-client",
       "--clear-queue --enqueue", "--enqueue",
       {"--play", "--play-pause", "--stop", "--previous", "--next"},
       "org.mpris.MediaPlayer2.rhythmbox", false},
  };
  int count = 0;
  const PlayerProfile* rows = PlayerProfileTable(&count);
  const auto words = [](const char* text) {
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  };
  const QStringList files{QStringLiteral("/m/a b.mp3"), QStringLiteral("/m/日本語.mp3")};
  std::set<std::string> covered;
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.picked);
    const PlayerProfile* row = nullptr;
    for (int i = 0; i < count; ++i) {
      if (std::string(rows[i].executables) == c.executables) row = &rows[i];
    }
    ASSERT_NE(row, nullptr);
    covered.insert(c.executables);
    const QString folder = QStringLiteral("/opt/the player/");
    const QString picked = folder + QString::fromUtf8(c.picked);
    const QString runs = CommandProgram(*row, picked);
    EXPECT_EQ(QDir::fromNativeSeparators(runs), folder + QString::fromUtf8(c.runs));
    EXPECT_EQ(PlanHandOver(*row, runs, files, false, QString()).commands,
              QList<QStringList>{words(c.replace) + files});
    EXPECT_EQ(PlanHandOver(*row, runs, files, true, QString()).commands,
              QList<QStringList>{words(c.append) + files});
    const PlayerCommand order[] = {PlayerCommand::Play, PlayerCommand::Pause, PlayerCommand::Stop,
                                   PlayerCommand::Previous, PlayerCommand::Next};
    for (int k = 0; k < 5; ++k) {
      bool available = false;
      const QStringList got = CommandWords(TransportCommand(*row, order[k]), &available);
      if (std::string(c.transport[k]) == "-") {
        EXPECT_FALSE(available) << k;
      } else {
        EXPECT_TRUE(available) << k;
        EXPECT_EQ(got, words(c.transport[k])) << k;
      }
    }
    EXPECT_EQ(row->mpris == nullptr ? std::string() : std::string(row->mpris),
              c.mpris == nullptr ? std::string() : std::string(c.mpris));
    EXPECT_EQ(row->playlists, c.playlists);
  }
  for (int i = 0; i < count; ++i) EXPECT_EQ(covered.count(rows[i].executables), 1u) << rows[i].executables;
}

// The player's own program is what tells it running: Rhythmbox's, also where the user chose
// rhythmbox-client; every other player's path is its own.
TEST(PlayerProfilesTest, ThePlayersOwnProgram) {
  int count = 0;
  const PlayerProfile* rows = PlayerProfileTable(&count);
  for (int i = 0; i < count; ++i) {
    const PlayerProfile& row = rows[i];
    SCOPED_TRACE(row.executables);
    const QString first = QString::fromLatin1(row.executables).section(QLatin1Char('|'), 0, 0);
    const QString path = QStringLiteral("/opt/p/") + first;
    EXPECT_EQ(PlayerProgram(row, path), path);
    if (row.commandProgram != nullptr) {
      const QString client = QStringLiteral("/opt/p/") + QString::fromLatin1(row.commandProgram);
      EXPECT_EQ(QDir::fromNativeSeparators(PlayerProgram(row, client)), path);
    }
  }
  EXPECT_EQ(CommandProgram(*PlayerFor(QStringLiteral("/usr/bin/strawberry")).profile, QString()),
            QString());
}

// The platform's own player keeps the texts it always had; another player gets the same
// texts with its name.
TEST(PlayerProfilesTest, TextsThatNameThePlayer) {
  const ChosenPlayer own = PlayerFor(QString());
#ifdef Q_OS_WIN
  EXPECT_EQ(playertexts::SendToPlayerCaption(own), QStringLiteral("WINAMPへ"));
  EXPECT_EQ(playertexts::SendToPlayerToolTip(own), QStringLiteral("プレイリストの内容をＷｉｎａｍｐに送信します"));
  EXPECT_EQ(playertexts::KaraokeToolTip(own), QStringLiteral("Quillo's Plug-in の カラオケモードで再生を開始"));
  EXPECT_EQ(playertexts::PlayerMenuTitle(own), QStringLiteral("WinAMP"));
  EXPECT_EQ(playertexts::ChoosePlayerItem(own), QStringLiteral("WINAMPの指定"));
  EXPECT_EQ(playertexts::FirstStartMessage(own),
            QStringLiteral("初期設定をします。WINAMP の実行ファイルの場所を指定してください"));
  EXPECT_EQ(playertexts::LocatorTitle(own), QStringLiteral("WINAMP.exeのある場所を設定してください"));
  EXPECT_EQ(playertexts::PlayerNotSetMessage(own),
            QStringLiteral("WINAMPは設定されていません。後で設定するには設定メニューを利用してください"));
  const ChosenPlayer other = PlayerFor(QStringLiteral("C:\\fb\\foobar2000.exe"));
  EXPECT_EQ(playertexts::SendToPlayerCaption(other), QStringLiteral("foobar2000へ"));
  EXPECT_EQ(playertexts::LocatorTitle(other), QStringLiteral("foobar2000.exeのある場所を設定してください"));
#else
  EXPECT_EQ(playertexts::SendToPlayerCaption(own), QStringLiteral("Audaciousへ"));
  EXPECT_EQ(playertexts::SendToPlayerToolTip(own), QStringLiteral("プレイリストの内容をＡｕｄａｃｉｏｕｓに送信します"));
  EXPECT_EQ(playertexts::KaraokeToolTip(own), QStringLiteral("Lyrics Plug-in の カラオケモードで再生を開始"));
  EXPECT_EQ(playertexts::PlayerMenuTitle(own), QStringLiteral("Audacious"));
  EXPECT_EQ(playertexts::ChoosePlayerItem(own), QStringLiteral("Audaciousの指定"));
  EXPECT_EQ(playertexts::FirstStartMessage(own),
            QStringLiteral("初期設定をします。Audacious の実行ファイルの場所を指定してください"));
  EXPECT_EQ(playertexts::LocatorTitle(own), QStringLiteral("Audaciousのある場所を設定してください"));
  EXPECT_EQ(playertexts::PlayerNotSetMessage(own),
            QStringLiteral("Audaciousは設定されていません。後で設定するには設定メニューを利用してください"));
  const ChosenPlayer other = PlayerFor(QStringLiteral("/usr/bin/strawberry"));
  EXPECT_EQ(playertexts::SendToPlayerCaption(other), QStringLiteral("Strawberryへ"));
  EXPECT_EQ(playertexts::ChoosePlayerItem(other), QStringLiteral("Strawberryの指定"));
#endif
  EXPECT_EQ(playertexts::KaraokeToolTip(other), playertexts::NoKaraokeMessage(other));
  EXPECT_EQ(playertexts::NoKaraokeMessage(other),
            other.displayName + QStringLiteral("にはカラオケモードがありません"));
}

// The command lines of a hand-over: one when the files fit, the playlist file when they do
// not and the player takes playlists (also for NEW with no files), else batches within the
// limit where NEW's first batch replaces and the others append.
TEST(PlayerProfilesTest, TheCommandLinesOfAHandOver) {
  const PlayerProfile withPlaylists = {"p", "P", PlayerPlatform::Both, PlayerChannelKind::CommandLine,
                                       "-l", "-a", nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, true, false, "a test row", nullptr, nullptr,
                                       nullptr};
  PlayerProfile withoutPlaylists = withPlaylists;
  withoutPlaylists.playlists = false;
  const QString program = QStringLiteral("/p");
  const QString list = QStringLiteral("/cache/handover.m3u8");
  QStringList three{QStringLiteral("/m/1.mp3"), QStringLiteral("/m/2.mp3"), QStringLiteral("/m/3.mp3")};
  const QString native = QDir::toNativeSeparators(list);

  const auto w = [](const char* word) { return QStringList{QString::fromLatin1(word)}; };
  struct Case {
    const char* what;
    const PlayerProfile* row;
    QStringList paths;
    bool append;
    int limit;
    QList<QStringList> commands;
  };
  const Case cases[] = {
      {"fits: one NEW", &withPlaylists, three, false, 1000, {w("-l") + three}},
      {"fits: one ADD", &withoutPlaylists, three, true, 1000, {w("-a") + three}},
      {"too long: the playlist file", &withPlaylists, three, false, 20, {w("-l") << native}},
      {"NEW of nothing: an empty playlist", &withPlaylists, {}, false, 1000, {w("-l") << native}},
      {"NEW of nothing without playlists", &withoutPlaylists, {}, false, 1000, {w("-l")}},
      {"batches: NEW then ADD", &withoutPlaylists, three, false,
       CommandLineLength(program, w("-l") << three[0] << three[1]),
       {w("-l") << three[0] << three[1], w("-a") << three[2]}},
      {"batches of one at least", &withoutPlaylists, three, true, 5,
       {w("-a") << three[0], w("-a") << three[1], w("-a") << three[2]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HandOverPlan plan = PlanHandOver(*c.row, program, c.paths, c.append, list, c.limit);
    EXPECT_EQ(plan.commands, c.commands);
    EXPECT_EQ(plan.viaPlaylistFile, c.commands.size() == 1 && c.commands[0].contains(native));
  }
  // Without a playlist file name nothing goes through one.
  EXPECT_FALSE(PlanHandOver(withPlaylists, program, three, false, QString(), 20).viaPlaylistFile);
}

}  // namespace
}  // namespace norvik
