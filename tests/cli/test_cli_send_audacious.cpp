// norvik-cli send, player and karaoke against a real headless Audacious, as a script uses
// them: files as arguments or from standard input (norvik-cli search rows), replace and
// --add, relative paths, the player path from norvik.ini beside the program, exit statuses.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <unistd.h>

#include "player/playerbridge.h"

#include "support/audacioushost.h"
#include "support/clirun.h"
#include "support/playerprocesses.h"
#include "support/qtwait.h"

namespace norvik {
namespace {

using testing::AudaciousHost;
using testing::CliRun;

class CliSendTest : public testing::AudaciousSuite {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_->Problem().isEmpty()) << host_->Problem().toStdString();
    music_ = host_->Folder() + QStringLiteral("/music");
    for (const QString& name : {QStringLiteral("a.mp3"), QStringLiteral("b c.mp3"),
                                QStringLiteral("雨 #1.mp3"), QStringLiteral("d.mp3")})
      ASSERT_TRUE(AudaciousHost::WriteSilentMp3(music_ + QLatin1Char('/') + name, 20.0));
    if (!AudaciousHost::NameOwned()) {
      ASSERT_TRUE(host_->Start());
    }
    ASSERT_EQ(Cli({QStringLiteral("player"), QStringLiteral("clear"), QStringLiteral("--player"), host_->PlayerPath()}).exitCode, 0);
    ASSERT_TRUE(AudaciousHost::WaitForLength(0));
  }
  QString Track(const QString& name) const { return music_ + QLatin1Char('/') + name; }
  CliRun Cli(const QStringList& args, const QString& program = testing::CliPath()) {
    return testing::RunCli(args, music_, program);
  }

  QString music_;
};


TEST_F(CliSendTest, SendReplacesAddAppendsRelativePathsBecomeFull) {
  const QString player = host_->PlayerPath();
  CliRun r = Cli({QStringLiteral("send"), QStringLiteral("--player"), player, QStringLiteral("a.mp3"),
                  Track(QStringLiteral("b c.mp3"))});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  ASSERT_TRUE(AudaciousHost::WaitForLength(2));
  EXPECT_EQ(AudaciousHost::Paths(), (QStringList{Track(QStringLiteral("a.mp3")), Track(QStringLiteral("b c.mp3"))}));
  r = Cli({QStringLiteral("send"), QStringLiteral("--add"), QStringLiteral("--player"), player,
           QStringLiteral("雨 #1.mp3")});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  ASSERT_TRUE(AudaciousHost::WaitForLength(3));
  EXPECT_EQ(AudaciousHost::Paths().last(), Track(QStringLiteral("雨 #1.mp3")));
  r = Cli({QStringLiteral("send"), QStringLiteral("--player"), player, QStringLiteral("d.mp3")});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  ASSERT_TRUE(AudaciousHost::WaitForLength(1));
  EXPECT_EQ(AudaciousHost::Paths(), QStringList{Track(QStringLiteral("d.mp3"))});
}

TEST_F(CliSendTest, StandardInputTakesPathsAndSearchRows) {
  // A plain path, a search row (the path is its last field), a blank line, CR LF.
  const QByteArray input = "a.mp3\n"
                           "Title\tArtist\tAlbum\t\t" + QFile::encodeName(Track(QStringLiteral("雨 #1.mp3"))) +
                           "\r\n\n" + QFile::encodeName(Track(QStringLiteral("b c.mp3"))) + "\n";
  const CliRun r = testing::RunCliWithInput(
      {QStringLiteral("send"), QStringLiteral("--player"), host_->PlayerPath(), QStringLiteral("-")},
      input, music_);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  ASSERT_TRUE(AudaciousHost::WaitForLength(3));
  EXPECT_EQ(AudaciousHost::Paths(), (QStringList{Track(QStringLiteral("a.mp3")), Track(QStringLiteral("雨 #1.mp3")),
                                                 Track(QStringLiteral("b c.mp3"))}));
}

TEST_F(CliSendTest, SearchResultsPipedIntoSendReachThePlayer) {
  // norvik-cli search 雨 --fields file | norvik-cli send -
  const QString db = host_->Folder() + QStringLiteral("/mp3db.txt");
  CliRun built = Cli({QStringLiteral("build"), music_, QStringLiteral("--db"), db});
  ASSERT_EQ(built.exitCode, 0) << built.err.constData();
  const CliRun found = Cli({QStringLiteral("search"), QStringLiteral("雨"), QStringLiteral("--fields"),
                            QStringLiteral("file"), QStringLiteral("--db"), db});
  ASSERT_EQ(found.exitCode, 0) << found.err.constData();
  ASSERT_TRUE(found.out.contains('\t'));
  const CliRun sent = testing::RunCliWithInput(
      {QStringLiteral("send"), QStringLiteral("--player"), host_->PlayerPath(), QStringLiteral("-")},
      found.out, music_);
  ASSERT_EQ(sent.exitCode, 0) << sent.err.constData();
  ASSERT_TRUE(AudaciousHost::WaitForLength(1));
  EXPECT_EQ(AudaciousHost::Paths(), QStringList{Track(QStringLiteral("雨 #1.mp3"))});
}

TEST_F(CliSendTest, PlayerCommandsAndKaraoke) {
  const QString player = host_->PlayerPath();
  ASSERT_EQ(Cli({QStringLiteral("send"), QStringLiteral("--player"), player, QStringLiteral("a.mp3"),
                 QStringLiteral("d.mp3")}).exitCode, 0);
  ASSERT_TRUE(AudaciousHost::WaitForLength(2));
  const auto command = [&](const char* name) {
    return Cli({QStringLiteral("player"), QLatin1String(name), QStringLiteral("--player"), player}).exitCode;
  };
  EXPECT_EQ(command("play"), 0);
  EXPECT_TRUE(AudaciousHost::WaitForStatus(QStringLiteral("playing")));
  EXPECT_EQ(command("next"), 0);
  EXPECT_TRUE(AudaciousHost::WaitForPosition(1));
  EXPECT_EQ(command("prev"), 0);
  EXPECT_TRUE(AudaciousHost::WaitForPosition(0));
  EXPECT_EQ(command("pause"), 0);
  EXPECT_TRUE(AudaciousHost::WaitForStatus(QStringLiteral("paused")));
  EXPECT_EQ(command("stop"), 0);
  EXPECT_TRUE(AudaciousHost::WaitForStatus(QStringLiteral("stopped")));
  EXPECT_EQ(command("rewind"), 2);
  // The headless player has no lyrics plug-in.
  const CliRun k = Cli({QStringLiteral("karaoke"), QStringLiteral("--player"), player});
  EXPECT_EQ(k.exitCode, 4);
  EXPECT_EQ(QString::fromUtf8(k.err), QStringLiteral("norvik-cli: \"Lyrics\" が見つかりません\n"))
      << k.err.constData();
  EXPECT_EQ(AudaciousHost::Status(), QStringLiteral("stopped"));
}

TEST_F(CliSendTest, APlayerStartedBySendWritesNothingIntoTheScriptsOutput) {
  // A script sends with its output in files; the player it started lives on and later
  // complains (no lyrics plug-in under the headless interface): not into those files.
  host_->Stop();
  const QString out = host_->Folder() + QStringLiteral("/send.out");
  const QString err = host_->Folder() + QStringLiteral("/send.err");
  QProcess shell;
  shell.setWorkingDirectory(music_);
  shell.start(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), QStringLiteral("\"$0\" send --player \"$1\" a.mp3 >\"$2\" 2>\"$3\""),
               testing::CliPath(), host_->PlayerPath(), out, err});
  ASSERT_TRUE(shell.waitForFinished(60000));
  EXPECT_EQ(shell.exitCode(), 0);
  ASSERT_TRUE(AudaciousHost::WaitForLength(1));
  const CliRun k = Cli({QStringLiteral("karaoke"), QStringLiteral("--player"), host_->PlayerPath()});
  EXPECT_EQ(k.exitCode, 4);
  // The player has handled the karaoke command (it answers the next question), and none of
  // its processes holds the script's files open: nothing it writes can go there.
  EXPECT_FALSE(AudaciousHost::Status().isEmpty());
  ASSERT_FALSE(host_->Pids().isEmpty());
  for (const qint64 pid : host_->Pids()) {
    for (const QString& path : {out, err})
      EXPECT_FALSE(testing::HoldsOpen(pid, path)) << pid << " " << path.toStdString();
  }
  for (const QString& path : {out, err}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(f.readAll(), QByteArray()) << path.toStdString();
  }
}

TEST_F(CliSendTest, KaraokeStartsTheQtPlayerWithItsLyricsPluginAndPlays) {
  ASSERT_EQ(Cli({QStringLiteral("send"), QStringLiteral("--player"), host_->PlayerPath(),
                 QStringLiteral("a.mp3")}).exitCode, 0);
  ASSERT_TRUE(AudaciousHost::WaitForLength(1));
  host_->Stop();  // the Qt interface comes up with the playlist the player saved
  const CliRun k = Cli({QStringLiteral("karaoke"), QStringLiteral("--player"),
                        host_->PlayerPath(AudaciousHost::Interface::Qt)});
  EXPECT_EQ(k.exitCode, 0) << k.err.constData();
  EXPECT_TRUE(AudaciousHost::PluginIsEnabled(QStringLiteral("lyricwiki-qt")));
  EXPECT_TRUE(AudaciousHost::WaitForStatus(QStringLiteral("playing")));
  host_->Stop();  // the other tests use the headless player
}

TEST_F(CliSendTest, ThePlayerPathComesFromTheWindowProgramsSettingsAndIsStartedWhenNeeded) {
  // A copy of the program in a folder of its own: its program folder holds norvik.ini.
  const QString folder = host_->Folder() + QStringLiteral("/prog");
  QDir().mkpath(folder);
  const QString cli = folder + QStringLiteral("/norvik-cli");
  QFile::remove(cli);
  ASSERT_TRUE(QFile::copy(testing::CliPath(), cli));
  // The player channel is a module beside the program.
  const QString module = folder + QStringLiteral("/norvik-audacious.so");
  QFile::remove(module);
  ASSERT_TRUE(QFile::copy(QFileInfo(testing::CliPath()).dir().filePath(QStringLiteral("norvik-audacious.so")), module));
  host_->Stop();
  // No settings and no --player: what is missing, exit 3, nothing started.
  CliRun r = Cli({QStringLiteral("send"), QStringLiteral("a.mp3")}, cli);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(QString::fromUtf8(r.err),
            QStringLiteral("norvik-cli send: the player is not running, and no player is set "
                           "(--player PATH, or the player chosen in Norvik); 0 of 1 file handed over\n"));
  EXPECT_FALSE(AudaciousHost::NameOwned());
  // A settings file named after norvik-cli is not the one.
  QFile wrong(folder + QStringLiteral("/norvik-cli.ini"));
  ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
  wrong.write("<Application>" + QFile::encodeName(host_->PlayerPath()) + "\r\n");
  wrong.close();
  EXPECT_EQ(Cli({QStringLiteral("send"), QStringLiteral("a.mp3")}, cli).exitCode, 3);
  QFile ini(folder + QStringLiteral("/norvik.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("<Application>" + QFile::encodeName(host_->PlayerPath()) + "\r\n");
  ini.close();
  r = Cli({QStringLiteral("send"), QStringLiteral("a.mp3"), QStringLiteral("d.mp3")}, cli);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  ASSERT_TRUE(AudaciousHost::WaitForLength(2));
  EXPECT_EQ(AudaciousHost::Paths(), (QStringList{Track(QStringLiteral("a.mp3")), Track(QStringLiteral("d.mp3"))}));
  // A missing --player path: the same failure while the player does not run.
  host_->Stop();
  r = Cli({QStringLiteral("player"), QStringLiteral("play"), QStringLiteral("--player"),
           folder + QStringLiteral("/none")}, cli);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(QString::fromUtf8(r.err),
            QStringLiteral("norvik-cli player: the player did not start: ") + folder +
                QStringLiteral("/none\n"));
  EXPECT_FALSE(AudaciousHost::NameOwned());
  // Without its module the program says so, and reaches no player.
  ASSERT_TRUE(QFile::remove(module));
  r = Cli({QStringLiteral("send"), QStringLiteral("a.mp3")}, cli);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_TRUE(r.err.startsWith("norvik-cli: the player channel norvik-audacious.so is not beside the program ("))
      << r.err.constData();
  EXPECT_FALSE(AudaciousHost::NameOwned());
}

TEST_F(CliSendTest, NothingToSendLeavesThePlayersPlaylistAlone) {
  const QString player = host_->PlayerPath();
  ASSERT_EQ(Cli({QStringLiteral("send"), QStringLiteral("--player"), player, QStringLiteral("a.mp3"),
                 QStringLiteral("d.mp3")}).exitCode, 0);
  ASSERT_TRUE(AudaciousHost::WaitForLength(2));
  const QStringList before = AudaciousHost::Paths();
  const struct {
    QStringList args;
    QByteArray input;
    int exitCode;
    const char* said;  // on standard error
  } cases[] = {
      {{}, {}, 2, "norvik-cli send: no FILE or - given\nUsage: norvik-cli send "},
      {{QStringLiteral("--add")}, {}, 2, "no FILE or - given"},
      {{QStringLiteral("-")}, {}, 1, "nothing to send"},  // a search without results piped in
      {{QStringLiteral("/missing.mp3")}, {}, 1, "no such file: /missing.mp3\n"},
      {{QStringLiteral("--add"), QStringLiteral("-")}, "gone.mp3\n", 1, "no such file: gone.mp3\n"},
      {{music_}, {}, 1, "not a file: "},
  };
  for (const auto& c : cases) {
    const QStringList args = QStringList{QStringLiteral("send"), QStringLiteral("--player"), player} + c.args;
    const CliRun r = testing::RunCliWithInput(args, c.input, music_);
    EXPECT_EQ(r.exitCode, c.exitCode) << args.join(u' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.said)) << r.err.constData();
    // The player answers in order: what it holds now is after anything the command sent.
    EXPECT_EQ(AudaciousHost::Paths(), before) << args.join(u' ').toStdString();
  }
  // Emptying it is asked for by name.
  const CliRun r = Cli({QStringLiteral("player"), QStringLiteral("clear"), QStringLiteral("--player"), player});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
  EXPECT_TRUE(AudaciousHost::WaitForLength(0));
}

TEST_F(CliSendTest, AMissingFileIsReportedAndTheRestIsSent) {
  const CliRun r = Cli({QStringLiteral("send"), QStringLiteral("--player"), host_->PlayerPath(),
                        QStringLiteral("a.mp3"), QStringLiteral("missing.mp3"), QStringLiteral("d.mp3")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, QByteArray("norvik-cli send: no such file: missing.mp3\n"));
  ASSERT_TRUE(AudaciousHost::WaitForLength(2));
  EXPECT_EQ(AudaciousHost::Paths(), (QStringList{Track(QStringLiteral("a.mp3")), Track(QStringLiteral("d.mp3"))}));
}

TEST_F(CliSendTest, OptionsTakeTheirValueEitherWayAndTwoDashesEndThem) {
  const QString player = host_->PlayerPath();
  ASSERT_TRUE(AudaciousHost::WriteSilentMp3(Track(QStringLiteral("--x.mp3"))));
  CliRun r = Cli({QStringLiteral("send"), QStringLiteral("--player=") + player, QStringLiteral("--"),
                  QStringLiteral("--x.mp3"), QStringLiteral("a.mp3")});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  ASSERT_TRUE(AudaciousHost::WaitForLength(2));
  EXPECT_EQ(AudaciousHost::Paths(), (QStringList{Track(QStringLiteral("--x.mp3")), Track(QStringLiteral("a.mp3"))}));
  // The option after the command word, in the = form: not a second command word.
  r = Cli({QStringLiteral("player"), QStringLiteral("play"), QStringLiteral("--player=") + player});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(AudaciousHost::WaitForStatus(QStringLiteral("playing")));
  r = Cli({QStringLiteral("player"), QStringLiteral("--player"), player, QStringLiteral("stop")});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(AudaciousHost::WaitForStatus(QStringLiteral("stopped")));
}

// The player's process stopped (SIGSTOP): its name stays on the bus, it answers nothing.
class StoppedPlayer {
 public:
  explicit StoppedPlayer(qint64 pid) : pid_(static_cast<pid_t>(pid)) { ::kill(pid_, SIGSTOP); }
  ~StoppedPlayer() { Continue(); }
  void Continue() {
    if (pid_ > 1) ::kill(pid_, SIGCONT);
    pid_ = 0;
  }

 private:
  pid_t pid_;
};

TEST_F(CliSendTest, APlayerThatStoppedAnsweringIsSaidSoAfterOneTimeOut) {
  ASSERT_EQ(host_->Pids().size(), 1);
  StoppedPlayer stopped(host_->Pids().first());
  // With --player: the silent player is not started a second time (and waited for again).
  const CliRun r = Cli({QStringLiteral("send"), QStringLiteral("--player"), host_->PlayerPath(),
                        QStringLiteral("a.mp3")});
  stopped.Continue();
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err, QByteArray("norvik-cli send: the player stopped answering (no answer within "
                              "10 s); 0 of 1 file handed over\n"));
  EXPECT_EQ(host_->Pids().size(), 1);
}

TEST_F(CliSendTest, AHandOverCutShortSaysHowManyFilesArrived) {
  // One silent file under many names (hard links), so the hand-over takes many blocks.
  const QString many = host_->Folder() + QStringLiteral("/many");
  QDir().mkpath(many);
  constexpr int kFiles = 40000;
  QByteArray list;
  for (int i = 0; i < kFiles; ++i) {
    const QByteArray name = QFile::encodeName(many + QStringLiteral("/%1.mp3").arg(i, 5, 10, QLatin1Char('0')));
    if (i == 0) {
      ASSERT_TRUE(AudaciousHost::WriteSilentMp3(QFile::decodeName(name), 1.0));
    } else if (!QFile::exists(QFile::decodeName(name))) {
      ASSERT_EQ(::link(list.left(list.indexOf('\n')).constData(), name.constData()), 0);
    }
    list += name + '\n';
  }
  const QString listFile = host_->Folder() + QStringLiteral("/many.txt");
  {
    QFile f(listFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(list) == list.size());
  }
  // The player is stopped once the first block has arrived, asked back to back (each
  // question waits for its answer), so that the stop comes long before the last block; a
  // hand-over that was through before the stop landed is made again.
  QProcess send;
  for (int attempt = 0;; ++attempt) {
    ASSERT_LT(attempt, 5) << "every hand-over was through before the player was stopped";
    ASSERT_EQ(Cli({QStringLiteral("player"), QStringLiteral("clear"), QStringLiteral("--player"),
                   host_->PlayerPath()}).exitCode, 0);
    ASSERT_TRUE(AudaciousHost::WaitForLength(0));
    send.setWorkingDirectory(music_);
    send.setStandardInputFile(listFile);
    send.start(testing::CliPath(), {QStringLiteral("send"), QStringLiteral("--player"),
                                    host_->PlayerPath(), QStringLiteral("-")});
    ASSERT_TRUE(send.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (AudaciousHost::Length() <= 0) ASSERT_LT(clock.elapsed(), 30000) << "nothing arrived";
    StoppedPlayer stopped(host_->Pids().first());
    ASSERT_TRUE(send.waitForFinished(60000));
    stopped.Continue();
    if (send.exitCode() != 0) break;
  }
  const QString err = QString::fromUtf8(send.readAllStandardError());
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^norvik-cli send: the player stopped answering \\(no answer "
                                        "within 10 s\\); (\\d+) of 40000 files handed over\n$"))
          .match(err);
  ASSERT_TRUE(m.hasMatch()) << err.toStdString();
  EXPECT_EQ(send.exitCode(), 3);
  const int handedOver = m.captured(1).toInt();
  EXPECT_GT(handedOver, 0);
  EXPECT_LT(handedOver, kFiles);
  EXPECT_EQ(handedOver % kAppendBlockSize, 0);
  // What it took is there; the block it was taking when stopped may follow.
  EXPECT_TRUE(testing::WaitFor([handedOver] { return AudaciousHost::Length() >= handedOver; }, 30000));
}

}  // namespace
}  // namespace norvik
