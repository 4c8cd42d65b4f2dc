// The command lines the command-line channel gives a player, recorded by a stand-in program
// (standin/cmdline_standin.cpp) copied under the players' file names: on Windows (under Wine)
// each Windows row's NEW, ADD and transport commands with the quoting of paths with spaces
// and Japanese letters, and the playlist-file hand-over of a long list; on Linux a program in
// no row ("open these files"), whose long lists go in batches within the limit, in order.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include "player/commandlinechannel.h"
#include "player/m3u8.h"
#include "player/playerbridge.h"
#include "player/playerprocess.h"
#include "player/playerprofiles.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"

namespace norvik {
namespace {

using testing::ScriptedPrompt;
using testing::WaitFor;

#ifdef Q_OS_WIN
// The words of a Windows command line as it was written, quotes kept: runs of spaces
// outside quotes separate them.
QStringList Words(const QString& line) {
  QStringList words;
  QString word;
  bool quoted = false;
  for (const QChar c : line) {
    if (c == QLatin1Char('"')) quoted = !quoted;
    if (c == QLatin1Char(' ') && !quoted) {
      if (!word.isEmpty()) words.append(word);
      word.clear();
      continue;
    }
    word.append(c);
  }
  if (!word.isEmpty()) words.append(word);
  return words;
}

#endif

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    log_ = tmp_.filePath(QStringLiteral("log"));
    ASSERT_TRUE(QDir().mkpath(log_));
    qputenv("NORVIK_STANDIN_LOG", QFile::encodeName(QDir::toNativeSeparators(log_)));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(tmp_.filePath(QStringLiteral("cache"))));
  }

  // The stand-in under a player's file name, in a folder whose name has a space.
  QString Install(const QString& fileName) {
    const QString folder = tmp_.filePath(QStringLiteral("player folder"));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + fileName;
    EXPECT_TRUE(QFile::copy(QStringLiteral(NORVIK_CMDLINE_STANDIN), path));
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ExeOwner);
    return QDir::toNativeSeparators(path);
  }

  // The command lines recorded since the last call, once n of them are there; in the order
  // their processes were started where that can be told (by their first file's place in
  // order), else as they came.
#ifdef Q_OS_WIN
  // The one command line recorded, as its words (Words above).
  std::string Recorded1() {
    const QStringList lines = Recorded(1);
    return lines.size() == 1 ? Words(lines[0]).join(QLatin1Char('|')).toStdString() : std::string();
  }
#endif
  QStringList Recorded(int n) {
    QDir dir(log_);
    EXPECT_TRUE(WaitFor([&] { return dir.entryList({QStringLiteral("*.txt")}, QDir::Files).size() == n; },
                        20000));
    QStringList lines;
    for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
      QFile f(dir.filePath(name));
      if (f.open(QIODevice::ReadOnly)) lines.append(QString::fromUtf8(f.readAll()));
      f.close();
      f.remove();
    }
    return lines;
  }

  QStringList Files(int n, const QString& stem) {
    QStringList paths;
    const QString folder = tmp_.filePath(QStringLiteral("音楽 フォルダ"));
    for (int i = 0; i < n; ++i)
      paths.append(QDir::toNativeSeparators(folder + QStringLiteral("/%1 %2.mp3").arg(stem).arg(i)));
    return paths;
  }

  QTemporaryDir tmp_;
  QString log_;
  ScriptedPrompt prompt_;
};

#ifdef Q_OS_WIN

// "path" in quotes where it holds a space, as the command line carries it.
QString Quoted(const QString& path) {
  return path.contains(QLatin1Char(' ')) ? QLatin1Char('"') + path + QLatin1Char('"') : path;
}

// Every Windows row's player is told running by its process: the stand-in stays as the first
// of its program, as a player does, and the later command lines are waited for in turn.
TEST_F(StandInTest, EveryWindowsRowsCommandsAndTheirQuoting) {
  qputenv("NORVIK_STANDIN_STAY", "1");
  const QStringList files = {Files(1, QStringLiteral("a b")).first(),
                             QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("日本語.mp3")))};
  int count = 0;
  const PlayerProfile* rows = PlayerProfileTable(&count);
  int checked = 0;
  for (int r = 0; r < count; ++r) {
    const PlayerProfile& row = rows[r];
    if (row.platform == PlayerPlatform::Linux || row.channel != PlayerChannelKind::CommandLine)
      continue;
    SCOPED_TRACE(row.executables);
    const QString program =
        Install(QString::fromLatin1(row.executables).section(QLatin1Char('|'), 0, 0) +
                QStringLiteral(".exe"));
    const auto line = [&](const char* command, const QStringList& paths) {
      QStringList words{Quoted(program)};
      for (const QString& w : CommandWords(command)) words.append(Quoted(w));
      for (const QString& p : paths) words.append(Quoted(p));
      return words.join(QLatin1Char('|'));
    };
    const auto channel = MakePlayerChannelFor(program);
    ASSERT_EQ(SendToPlayer(files, false, program, *channel, prompt_), PlayerOutcome::Ok);
    EXPECT_EQ(Recorded1(), line(row.replace, files).toStdString());
    ASSERT_EQ(SendToPlayer(files, true, program, *channel, prompt_), PlayerOutcome::Ok);
    EXPECT_EQ(Recorded1(), line(row.append, files).toStdString());
    for (PlayerCommand c : {PlayerCommand::Play, PlayerCommand::Pause, PlayerCommand::Stop,
                            PlayerCommand::Previous, PlayerCommand::Next}) {
      const char* command = TransportCommand(row, c);
      const PlayerOutcome sent = SendPlayerCommand(c, program, *channel, prompt_);
      if (command == nullptr) {
        EXPECT_EQ(sent, PlayerOutcome::LaunchFailed);  // not available: the launch message
        continue;
      }
      ASSERT_EQ(sent, PlayerOutcome::Ok);
      EXPECT_EQ(Recorded1(), line(command, {}).toStdString());
    }
    // A list longer than one command line holds: one playlist file, or for a player that
    // takes none, batches within the limit (NEW's first replaces, the others append) that
    // hold every file in order.
    const QStringList many = Files(600, QStringLiteral("長い 名前の 曲"));
    if (row.playlists) {
      const QString file = HandOverPlaylistPath();  // the one this hand-over writes
      ASSERT_EQ(SendToPlayer(many, true, program, *channel, prompt_), PlayerOutcome::Ok);
      EXPECT_EQ(Recorded1(), line(row.append, {QDir::toNativeSeparators(file)}).toStdString());
      const PlaylistReadResult read = ReadPlaylistFile(file);
      ASSERT_TRUE(read.Ok);
      EXPECT_EQ(read.Paths, many);
    } else {
      const HandOverPlan plan = PlanHandOver(row, program, many, false, HandOverPlaylistPath());
      ASSERT_FALSE(plan.viaPlaylistFile);
      ASSERT_GT(plan.commands.size(), 1);
      ASSERT_EQ(SendToPlayer(many, false, program, *channel, prompt_), PlayerOutcome::Ok);
      QStringList lines = Recorded(static_cast<int>(plan.commands.size()));
      QStringList expected;
      for (qsizetype b = 0; b < plan.commands.size(); ++b) {
        const QStringList& words = plan.commands[b];
        const char* command = b == 0 ? row.replace : row.append;
        const qsizetype words0 = CommandWords(command).size();
        expected.append(line(command, words.mid(words0)));
        EXPECT_LE(CommandLineLength(program, words), kCommandLineLimit);
      }
      // The batches' processes may record in any order: compared as sets of lines.
      for (QString& l : lines) l = Words(l).join(QLatin1Char('|'));
      std::sort(lines.begin(), lines.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(lines, expected);
    }
    // The player the first command line started was waited for and is still there; asked to
    // end, it is gone.
    EXPECT_TRUE(ProgramIsRunning(program));
    QFile quit(log_ + QStringLiteral("/quit"));
    ASSERT_TRUE(quit.open(QIODevice::WriteOnly));
    quit.close();
    EXPECT_TRUE(WaitFor([&] { return !ProgramIsRunning(program); }, 20000));
    QFile::remove(log_ + QStringLiteral("/quit"));
    ++checked;
  }
  qunsetenv("NORVIK_STANDIN_STAY");
  EXPECT_GE(checked, 5);  // foobar2000, VLC, AIMP, MusicBee, MPC-HC
}

// A program is found running by its process (the process list, then its full path): not
// another copy of the same name elsewhere.
TEST_F(StandInTest, AProgramIsFoundRunningByItsProcess) {
  qputenv("NORVIK_STANDIN_STAY", "1");
  const QString program = Install(QStringLiteral("foobar2000.exe"));
  const QString other = QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("foobar2000.exe")));
  ASSERT_TRUE(QFile::copy(QStringLiteral(NORVIK_CMDLINE_STANDIN), other));
  EXPECT_FALSE(ProgramIsRunning(program));
  ASSERT_TRUE(QProcess::startDetached(program, {}));
  EXPECT_TRUE(WaitFor([&] { return ProgramIsRunning(program); }, 20000));
  EXPECT_FALSE(ProgramIsRunning(other));
  EXPECT_FALSE(ProgramIsRunning(QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("none.exe")))));
  QFile quit(log_ + QStringLiteral("/quit"));
  ASSERT_TRUE(quit.open(QIODevice::WriteOnly));
  quit.close();
  EXPECT_TRUE(WaitFor([&] { return !ProgramIsRunning(program); }, 20000));
  qunsetenv("NORVIK_STANDIN_STAY");
}

// Winamp running where its window is not found (another window class, elevated): its own
// command lines take the hand-over, and the transport, which Winamp's command line does not
// have, gives the launch-failure message.
TEST_F(StandInTest, WinampOutOfReachOfItsWindowGetsItsOwnCommandLines) {
  qputenv("NORVIK_STANDIN_STAY", "1");
  const QString program = Install(QStringLiteral("winamp.exe"));
  ASSERT_TRUE(QProcess::startDetached(program, {}));  // the player, without its window
  ASSERT_TRUE(WaitFor([&] { return ProgramIsRunning(program); }, 20000));
  ASSERT_EQ(Recorded(1).size(), 1);
  const QStringList files = {Files(1, QStringLiteral("a b")).first(),
                             QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("日本語.mp3")))};
  const auto channel = MakePlayerChannelFor(program);
  ASSERT_EQ(SendToPlayer(files, false, program, *channel, prompt_), PlayerOutcome::Ok);
  EXPECT_EQ(Recorded1(), (QStringList{Quoted(program), Quoted(files[0]), Quoted(files[1])})
                             .join(QLatin1Char('|')).toStdString());
  ASSERT_EQ(SendToPlayer(files.mid(1), true, program, *channel, prompt_), PlayerOutcome::Ok);
  EXPECT_EQ(Recorded1(), (QStringList{Quoted(program), QStringLiteral("/ADD"), Quoted(files[1])})
                             .join(QLatin1Char('|')).toStdString());
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(SendPlayerCommand(PlayerCommand::Play, program, *channel, prompt_),
            PlayerOutcome::LaunchFailed);
  QFile quit(log_ + QStringLiteral("/quit"));
  ASSERT_TRUE(quit.open(QIODevice::WriteOnly));
  quit.close();
  EXPECT_TRUE(WaitFor([&] { return !ProgramIsRunning(program); }, 20000));
  qunsetenv("NORVIK_STANDIN_STAY");
}

#else

// An Audacious that runs where the Audacious channel cannot reach it (here: no session bus):
// Audacious's own command lines take the commands (files alone, -e, -f...), and no second
// copy is started and waited for.
TEST_F(StandInTest, AudaciousOutOfReachOfItsBusGetsItsOwnCommandLines) {
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("NORVIK_STANDIN_STAY", "1");
  const QString program = Install(QStringLiteral("audacious"));
  QProcess player;  // the running Audacious
  player.start(program, {});
  ASSERT_TRUE(player.waitForStarted());
  ASSERT_TRUE(WaitFor([&] { return ProgramIsRunning(program); }));
  ASSERT_EQ(Recorded(1).size(), 1);
  const auto channel = MakePlayerChannelFor(program);
  const QStringList two = Files(2, QStringLiteral("a b"));
  const auto one = [this] {
    const QStringList lines = Recorded(1);
    return lines.size() == 1 ? lines[0].toStdString() : std::string();
  };
  const auto recorded = [](const QStringList& words) {
    return QString(words.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString();
  };
  ASSERT_EQ(SendToPlayer(two, false, program, *channel, prompt_), PlayerOutcome::Ok);
  EXPECT_EQ(one(), recorded(QStringList{program} + two));
  ASSERT_EQ(SendToPlayer(two.mid(1), true, program, *channel, prompt_), PlayerOutcome::Ok);
  EXPECT_EQ(one(), recorded({program, QStringLiteral("-e"), two[1]}));
  ASSERT_EQ(SendPlayerCommand(PlayerCommand::Next, program, *channel, prompt_), PlayerOutcome::Ok);
  EXPECT_EQ(one(), recorded({program, QStringLiteral("-f")}));
  EXPECT_TRUE(prompt_.messages.empty());
  QFile quit(log_ + QStringLiteral("/quit"));
  ASSERT_TRUE(quit.open(QIODevice::WriteOnly));
  quit.close();
  EXPECT_TRUE(player.waitForFinished(20000));
  qunsetenv("NORVIK_STANDIN_STAY");
}

// A program in no row: NEW and ADD both give it the files; a long list goes in batches
// within the limit that together hold every file in order; transport is not available.
TEST_F(StandInTest, AProgramInNoRowOpensTheFilesInBatches) {
  const QString program = Install(QStringLiteral("mpv"));
  const ChosenPlayer player = PlayerFor(program);
  EXPECT_EQ(player.displayName, QStringLiteral("mpv"));
  EXPECT_FALSE(player.profile->playlists);
  const auto channel = MakePlayerChannelFor(program);

  // A relative name that looks like an option goes as its absolute path.
  QDir::setCurrent(tmp_.path());
  ASSERT_EQ(SendToPlayer({QStringLiteral("-v.mp3")}, false, program, *channel, prompt_),
            PlayerOutcome::Ok);
  EXPECT_EQ(Recorded(1),
            QStringList{program + QLatin1Char('\n') + tmp_.filePath(QStringLiteral("-v.mp3")) +
                        QLatin1Char('\n')});

  const QStringList many = Files(500, QStringLiteral("a rather long name for one track"));
  const HandOverPlan plan = PlanHandOver(*player.profile, program, many, true, HandOverPlaylistPath());
  ASSERT_FALSE(plan.viaPlaylistFile);
  ASSERT_GT(plan.commands.size(), 1);
  ASSERT_EQ(SendToPlayer(many, true, program, *channel, prompt_), PlayerOutcome::Ok);
  QStringList batches = Recorded(static_cast<int>(plan.commands.size()));
  std::sort(batches.begin(), batches.end(), [&](const QString& a, const QString& b) {
    return many.indexOf(a.section(QLatin1Char('\n'), 1, 1)) <
           many.indexOf(b.section(QLatin1Char('\n'), 1, 1));
  });
  QStringList all;
  for (const QString& batch : batches) {
    QStringList words = batch.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(words.takeFirst(), program);
    EXPECT_LE(CommandLineLength(program, words), kCommandLineLimit);
    all += words;
  }
  EXPECT_EQ(all, many);

  EXPECT_EQ(SendPlayerCommand(PlayerCommand::Play, program, *channel, prompt_),
            PlayerOutcome::LaunchFailed);
  EXPECT_EQ(prompt_.messages.size(), 1u);
}

// Rhythmbox takes its commands through rhythmbox-client beside it: NEW empties the play queue
// and queues the files, ADD queues them, a long list goes in batches (its queue takes no
// playlist file), and transport without the MPRIS name goes through rhythmbox-client's own
// switches. There is no session bus here, so no MPRIS name can be owned.
TEST_F(StandInTest, RhythmboxTakesItsCommandsThroughRhythmboxClient) {
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  const QString program = Install(QStringLiteral("rhythmbox"));
  const QString client = Install(QStringLiteral("rhythmbox-client"));
  const ChosenPlayer player = PlayerFor(program);
  ASSERT_EQ(player.displayName, QStringLiteral("Rhythmbox"));
  const auto channel = MakePlayerChannelFor(program);
  const QStringList two = Files(2, QStringLiteral("a b"));
  const auto recorded = [](const QStringList& words) {
    return QString(words.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString();
  };
  const auto one = [this] {
    const QStringList lines = Recorded(1);
    return lines.size() == 1 ? lines[0].toStdString() : std::string();
  };

  ASSERT_EQ(SendToPlayer(two, false, program, *channel, prompt_), PlayerOutcome::Ok);
  EXPECT_EQ(one(), recorded(QStringList{client, QStringLiteral("--clear-queue"),
                                        QStringLiteral("--enqueue")} + two));
  ASSERT_EQ(SendToPlayer(two, true, program, *channel, prompt_), PlayerOutcome::Ok);
  EXPECT_EQ(one(), recorded(QStringList{client, QStringLiteral("--enqueue")} + two));
  ASSERT_EQ(SendPlayerCommand(PlayerCommand::Pause, program, *channel, prompt_), PlayerOutcome::Ok);
  EXPECT_EQ(one(), recorded({client, QStringLiteral("--play-pause")}));

  const QStringList many = Files(400, QStringLiteral("a rather long name for one track"));
  const HandOverPlan plan = PlanHandOver(*player.profile, client, many, false, HandOverPlaylistPath());
  ASSERT_FALSE(plan.viaPlaylistFile);
  ASSERT_GT(plan.commands.size(), 1);
  ASSERT_EQ(SendToPlayer(many, false, program, *channel, prompt_), PlayerOutcome::Ok);
  QStringList all;
  int clears = 0;
  for (const QString& batch : Recorded(static_cast<int>(plan.commands.size()))) {
    QStringList words = batch.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(words.takeFirst(), client);
    if (words.first() == QLatin1String("--clear-queue")) {
      ++clears;
      words.removeFirst();
    }
    ASSERT_EQ(words.takeFirst(), QStringLiteral("--enqueue"));
    all += words;
  }
  EXPECT_EQ(clears, 1);
  std::sort(all.begin(), all.end());
  QStringList sorted = many;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(all, sorted);  // every file once (the order of processes started at once is theirs)
  EXPECT_TRUE(prompt_.messages.empty());
}

// A player whose MPRIS name is not on the bus is found running by its program's process.
TEST(PlayerProcessTest, AProgramIsFoundRunningByItsProcess) {
  const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
  ASSERT_FALSE(sleep.isEmpty());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString copy = dir.filePath(QStringLiteral("qmmp"));  // a program of its own
  ASSERT_TRUE(QFile::copy(sleep, copy));
  QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  EXPECT_FALSE(ProgramIsRunning(copy));
  QProcess process;
  process.start(copy, {QStringLiteral("30")});
  ASSERT_TRUE(process.waitForStarted());
  EXPECT_TRUE(WaitFor([&] { return ProgramIsRunning(copy); }));
  EXPECT_FALSE(ProgramIsRunning(dir.filePath(QStringLiteral("other"))));
  process.kill();
  process.waitForFinished();
  EXPECT_TRUE(WaitFor([&] { return !ProgramIsRunning(copy); }));
}

#endif

}  // namespace
}  // namespace norvik
