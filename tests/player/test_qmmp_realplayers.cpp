// The hand-over and the transport against a real Qmmp from Debian, headless on a private bus,
// HOME, XDG folders and TMPDIR, without network (support/playerhost.h). Qmmp's MPRIS plug-in
// is one of its General plug-ins, which run only when listed in its settings file (qmmprc,
// key enabled_plugins of the group General, which QSettings writes as the section
// "[%General]"): a new profile lists none, so the test's profile lists it, as a user does in
// Qmmp's plug-in settings. Qmmp has no MPRIS TrackList: its playlist is read by stepping
// through it over MPRIS, from its own --pl-dump and from the playlist it saves when it
// quits, its state from what it reports over MPRIS.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "player/playerbridge.h"
#include "player/playerprofiles.h"
#include "support/audacioushost.h"
#include "support/playerhost.h"
#include "support/qtwait.h"
#include "support/realplayersuite.h"
#include "support/scriptedprompt.h"

namespace norvik {
namespace {

using testing::AudaciousHost;
using testing::PlayerHost;
using testing::ScriptedPrompt;
using testing::WaitFor;

class QmmpTest : public testing::RealPlayerSuite<QmmpTest> {
 protected:
  using Base = testing::RealPlayerSuite<QmmpTest>;

  static void SetUpTestSuite() {
    // Qmmp keeps its one instance in /tmp/qmmp.sock.UID, whatever TMPDIR says: it gets a
    // /tmp of its own, so that its commands never reach another test's Qmmp.
    host_ = new PlayerHost(QStringLiteral("qmmp"), QStringLiteral("org.mpris.MediaPlayer2.qmmp"),
                           QString(), QString(), PlayerHost::User::ThisOne,
                           PlayerHost::Tmp::OwnMount);
    if (!host_->Problem().isEmpty()) return;
    // The MPRIS plug-in on, the null output (no sound device).
    WritePlayerSettings(qEnvironmentVariable("HOME") + QStringLiteral("/.qmmp"),
                        QStringLiteral("qmmprc"),
                        "[%General]\nenabled_plugins=mpris\n\n[Output]\ncurrent_plugin=null\n");
  }

  static QStringList Tracks(const QStringList& names) {
    return Base::Tracks(QStringLiteral("qmmp folder"), names, 60.0);
  }

  // The number of entries of Qmmp's playlist, as its --pl-dump of the running Qmmp prints
  // them ("1. artist - title - 0:03", one a line); -1 when it does not answer.
  static int Entries() {
    QProcess dump;
    dump.setProgram(host_->PlayerPath());
    dump.setArguments({QStringLiteral("--pl-dump"), QStringLiteral("1")});
    dump.setStandardErrorFile(QProcess::nullDevice());
    dump.start();
    if (!dump.waitForFinished(10000) || dump.exitCode() != 0) return -1;
    int n = 0;
    for (const QByteArray& line : dump.readAllStandardOutput().split('\n')) {
      const qsizetype dot = line.indexOf(". ");
      bool number = false;
      if (dot > 0) line.left(dot).toInt(&number);
      n += number;
    }
    return n;
  }
  static bool WaitForEntries(int n) { return WaitFor([n] { return Entries() == n; }, 20000); }

  // Qmmp takes the files it is given a moment after the command that gave them has ended
  // (also at its start, after its MPRIS name is up), and ignores PLAY on an empty playlist:
  // PLAY is repeated until it plays path, the first of them.
  // Likewise NEXT at the end of what has arrived so far: a command is repeated while the
  // player still shows the track it had, until it plays path.
  bool UntilItPlays(PlayerCommand c, const QString& path) {
    const QString before = host_->CurrentPath();
    return WaitFor([&] {
      const QString now = host_->CurrentPath();
      if (now == path) return true;
      if (now != before && !now.isEmpty()) return false;  // it went elsewhere: no repeat
      if (Command(c) != PlayerOutcome::Ok) return false;
      return WaitFor([&] { return host_->CurrentPath() == path; }, 2000);
    }, 20000);
  }
  bool PlayUntilItPlays(const QString& path) { return UntilItPlays(PlayerCommand::Play, path); }

};

// NEW starts Qmmp with the files, ADD (-e) appends after them, a NEW to the running Qmmp
// replaces its playlist, and every transport command goes over MPRIS.
TEST_F(QmmpTest, NewStartsItAddAppendsNewReplacesTransportGoesOverMpris) {
  const ChosenPlayer player = PlayerFor(host_->PlayerPath());
  ASSERT_EQ(player.displayName, QStringLiteral("Qmmp"));
  const QStringList t = Tracks({QStringLiteral("a 1.mp3"), QStringLiteral("b#2.mp3"),
                                QStringLiteral("日本語 3.mp3"), QStringLiteral("d 100%.mp3")});
  ASSERT_FALSE(host_->NameOwned());
  ASSERT_EQ(Send({t[0], t[1]}, false), PlayerOutcome::Ok);
  EXPECT_TRUE(host_->NameOwned());  // the NEW line started it and was waited for
  ASSERT_TRUE(PlayUntilItPlays(t[0]));
  ASSERT_EQ(Send({t[2]}, true), PlayerOutcome::Ok);
  ASSERT_TRUE(WaitForEntries(3));  // Qmmp takes the files a moment after the command ended

  // The order, stepped through: t0, t1 (NEW), t2 (ADD).
  EXPECT_TRUE(UntilItPlays(PlayerCommand::Next, t[1]));
  EXPECT_TRUE(UntilItPlays(PlayerCommand::Next, t[2]));
  ASSERT_EQ(Command(PlayerCommand::Previous), PlayerOutcome::Ok);
  EXPECT_TRUE(Plays(t[1]));

  // PAUSE pauses a track that really plays, and resumes it; STOP stops.
  EXPECT_TRUE(host_->WaitForStatus(QStringLiteral("Playing")));
  ASSERT_TRUE(host_->WaitForPositionPast(200000));
  ASSERT_EQ(Command(PlayerCommand::Pause), PlayerOutcome::Ok);
  EXPECT_TRUE(host_->WaitForStatus(QStringLiteral("Paused")));
  ASSERT_EQ(Command(PlayerCommand::Pause), PlayerOutcome::Ok);
  EXPECT_TRUE(host_->WaitForStatus(QStringLiteral("Playing")));
  ASSERT_EQ(Command(PlayerCommand::Stop), PlayerOutcome::Ok);
  EXPECT_TRUE(host_->WaitForStatus(QStringLiteral("Stopped")));

  // NEW to the running Qmmp replaces its playlist: it plays t3, and its list is t3, t0.
  ASSERT_EQ(Send({t[3], t[0]}, false), PlayerOutcome::Ok);
  EXPECT_TRUE(PlayUntilItPlays(t[3]));
  ASSERT_TRUE(WaitForEntries(2));
  EXPECT_TRUE(UntilItPlays(PlayerCommand::Next, t[0]));
  EXPECT_TRUE(prompt_.messages.empty());
  // Quit (MPRIS) makes Qmmp save its playlist (~/.qmmp/playlist.txt, one "file=" line an
  // entry): the NEW's files alone.
  host_->Stop();
  QFile saved(qEnvironmentVariable("HOME") + QStringLiteral("/.qmmp/playlist.txt"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  QStringList files;
  for (const QByteArray& line : saved.readAll().split('\n')) {
    if (line.startsWith("file=")) files.append(QString::fromUtf8(line.mid(5)));
  }
  EXPECT_EQ(files, (QStringList{t[3], t[0]}));
}

}  // namespace
}  // namespace norvik
