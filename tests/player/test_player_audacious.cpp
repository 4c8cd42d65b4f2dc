// The hand-over against a real headless Audacious on a private bus: NEW replaces, ADD
// appends, paths the URL form must carry, the order of 1,000 files, the transport commands
// seen through Status and Position, the start-and-wait, karaoke with the lyrics plug-in, a
// missing player path, a player that hangs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include <csignal>
#include <memory>
#include <sys/types.h>

#include "player/playerbridge.h"
#include "player/playerchannel.h"
#include "player/playertexts.h"
#include "support/audacioushost.h"
#include "support/scriptedprompt.h"

namespace norvik {
namespace {

using testing::AudaciousHost;
using testing::ScriptedPrompt;

// The player host is shared by the tests, while the channel and the prompt are new for each one. A
// test may leave the player stopped or its playlist filled; the next SetUp puts both right.
class AudaciousTest : public testing::AudaciousSuite {
 protected:

  void SetUp() override {
    ASSERT_TRUE(host_->Problem().isEmpty()) << host_->Problem().toStdString();
    // Starts the player only when nobody owns its bus name, which is the case after a test that
    // ended with Stop().
    if (!AudaciousHost::NameOwned()) {
      ASSERT_TRUE(host_->Start());
    }
    channel_ = MakePlayerChannel();
    // An Ok from Clear() is not taken as proof of an empty playlist; the length is waited for as
    // well. If any of these ASSERTs fails, the test body does not run.
    ASSERT_EQ(channel_->Clear(), SendResult::Ok);
    ASSERT_TRUE(AudaciousHost::WaitForLength(0));
  }

  // Silent tracks in the host's folder, named as given.
  QStringList Tracks(const QStringList& names, double seconds = 5.0) {
    // The paths come back in the order of the names, so they can be compared directly with the
    // player's list. A name may contain a subfolder. A file that cannot be written is reported,
    // but its path is still returned.
    QStringList paths;
    for (const QString& name : names) {
      const QString path = host_->Folder() + QStringLiteral("/music/") + name;
      EXPECT_TRUE(AudaciousHost::WriteSilentMp3(path, seconds)) << path.toStdString();
      paths.append(path);
    }
    return paths;
  }

  // append false is NEW and true is ADD. The path matters only when the player has to be started.
  PlayerOutcome Send(const QStringList& paths, bool append, const QString& playerPath) {
    return SendToPlayer(paths, append, playerPath, *channel_, prompt_);
  }

  std::unique_ptr<PlayerChannel> channel_;
  // Collects messages over the whole test unless cleared, so one check for emptiness at the end
  // covers every send before it.
  ScriptedPrompt prompt_;
};


TEST_F(AudaciousTest, NewReplacesAndAddAppends) {
  const QStringList t = Tracks({QStringLiteral("a.mp3"), QStringLiteral("b.mp3"),
                                QStringLiteral("c.mp3"), QStringLiteral("d.mp3")});
  ASSERT_EQ(Send({t[0], t[1]}, false, host_->PlayerPath()), PlayerOutcome::Ok);
  // Each send is followed by a wait for the expected length, so the next step starts from a
  // playlist that has settled and Paths() is not read too early.
  ASSERT_TRUE(AudaciousHost::WaitForLength(2));
  ASSERT_EQ(Send({t[2]}, true, host_->PlayerPath()), PlayerOutcome::Ok);
  ASSERT_TRUE(AudaciousHost::WaitForLength(3));
  EXPECT_EQ(AudaciousHost::Paths(), (QStringList{t[0], t[1], t[2]}));
  ASSERT_EQ(Send({t[3]}, false, host_->PlayerPath()), PlayerOutcome::Ok);
  ASSERT_TRUE(AudaciousHost::WaitForLength(1));
  EXPECT_EQ(AudaciousHost::Paths(), QStringList{t[3]});
  // NEW with nothing empties the playlist; ADD with nothing leaves it.
  ASSERT_EQ(Send({}, true, host_->PlayerPath()), PlayerOutcome::Ok);
  // Read without a wait, since the length should not change: d.mp3 alone is still there.
  EXPECT_EQ(AudaciousHost::Length(), 1);
  ASSERT_EQ(Send({}, false, host_->PlayerPath()), PlayerOutcome::Ok);
  EXPECT_TRUE(AudaciousHost::WaitForLength(0));
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(AudaciousTest, PathsWithSpacesUrlCharactersAndJapaneseArriveWhole) {
  // The names hold characters with a meaning in URLs. The last is the hardest: its literal %20
  // must be encoded as %2520, or it would come back as a space.
  const QStringList t = Tracks({QStringLiteral("with space.mp3"), QStringLiteral("sharp#1.mp3"),
                                QStringLiteral("100% pure.mp3"), QStringLiteral("why?.mp3"),
                                QStringLiteral("雨の日/ソ表 – 雨.mp3"),
                                QStringLiteral("a%20b #?%.mp3")});
  ASSERT_EQ(Send(t, false, host_->PlayerPath()), PlayerOutcome::Ok);
  ASSERT_TRUE(AudaciousHost::WaitForLength(static_cast<int>(t.size())));
  EXPECT_EQ(AudaciousHost::Paths(), t);
  // The player holds the encoded file URL.
  EXPECT_EQ(AudaciousHost::SongFilename(1),
            QUrl::fromLocalFile(t[1]).toString(QUrl::FullyEncoded));
  // A fixed text besides the comparison with QUrl: an unencoded # would start the URL's fragment
  // and cut the file name to "sharp".
  EXPECT_TRUE(AudaciousHost::SongFilename(1).endsWith(QLatin1String("sharp%231.mp3")));
}

TEST_F(AudaciousTest, AThousandFilesKeepTheirOrderAcrossBlocks) {
  QStringList names;
  // The numbers run downwards, from 0999 for the first file to 0000 for the last, so a player or a
  // sender that sorted by name would not pass.
  for (int i = 0; i < 1000; ++i) names.append(QStringLiteral("order/%1.mp3").arg(999 - i, 4, 10, QLatin1Char('0')));
  const QStringList t = Tracks(names, 0.5);
  // Guards the purpose of the test: with a block size of 1000 or more, everything would go in one
  // block and the order across blocks would not be tested.
  ASSERT_GT(t.size(), kAppendBlockSize);  // more than one block
  ASSERT_EQ(Send(t, false, host_->PlayerPath()), PlayerOutcome::Ok);
  // A thousand files get a longer time limit than the default used elsewhere.
  ASSERT_TRUE(AudaciousHost::WaitForLength(1000, 60000)) << AudaciousHost::Length();
  EXPECT_EQ(AudaciousHost::Paths(), t);
  // ADD after them lands at the end.
  ASSERT_EQ(Send({t[5]}, true, host_->PlayerPath()), PlayerOutcome::Ok);
  ASSERT_TRUE(AudaciousHost::WaitForLength(1001));
  // The index is zero-based, so 1000 is the last of 1001 entries. The file is already in the list;
  // ADD keeps the duplicate. The player gives a URL, hence the conversion back to a local path.
  EXPECT_EQ(QUrl(AudaciousHost::SongFilename(1000)).toLocalFile(), t[5]);
}

// Two NEWs back to back: the first one's files, which the player may still be adding when
// the second arrives, are never left in the second one's list. Each hand-over returns once the
// player reports the files it was given, so the second's Clear comes after the first's adds.
// The single ADD after it is the marker: the player adds in order, so once it is there,
// everything handed over before it has arrived.
TEST_F(AudaciousTest, TwoQuickNewsLeaveOnlyTheSecondList) {
  QStringList names;
  for (int i = 0; i < 600; ++i) names.append(QStringLiteral("first %1.mp3").arg(i));
  const QStringList first = Tracks(names, 0.1);
  const QStringList second = Tracks({QStringLiteral("second a.mp3"), QStringLiteral("second b.mp3")});
  const QStringList marker = Tracks({QStringLiteral("marker.mp3")});
  ASSERT_EQ(Send(first, false, host_->PlayerPath()), PlayerOutcome::Ok);
  ASSERT_EQ(Send(second, false, host_->PlayerPath()), PlayerOutcome::Ok);
  EXPECT_EQ(AudaciousHost::Length(), 2);  // returned once the player holds the new list
  ASSERT_EQ(Send(marker, true, host_->PlayerPath()), PlayerOutcome::Ok);
  ASSERT_TRUE(AudaciousHost::WaitForLength(3));
  EXPECT_EQ(AudaciousHost::Paths(), second + marker);
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(AudaciousTest, TransportCommandsPlayPauseStopNextPrevious) {
  // Twenty seconds each, so that no track runs out and changes the position by itself while the
  // test waits.
  const QStringList t = Tracks({QStringLiteral("one.mp3"), QStringLiteral("two.mp3"),
                                QStringLiteral("three.mp3")}, 20.0);
  ASSERT_EQ(Send(t, false, host_->PlayerPath()), PlayerOutcome::Ok);
  ASSERT_TRUE(AudaciousHost::WaitForLength(3));
  const auto command = [&](PlayerCommand c) {
    return SendPlayerCommand(c, host_->PlayerPath(), *channel_, prompt_);
  };
  ASSERT_EQ(command(PlayerCommand::Play), PlayerOutcome::Ok);
  EXPECT_TRUE(AudaciousHost::WaitForStatus(QStringLiteral("playing"))) << AudaciousHost::Status().toStdString();
  // Play starts at the first track; from here the position goes 1, 2 and back to 1.
  EXPECT_EQ(AudaciousHost::Position(), 0);
  ASSERT_EQ(command(PlayerCommand::Next), PlayerOutcome::Ok);
  EXPECT_TRUE(AudaciousHost::WaitForPosition(1));
  ASSERT_EQ(command(PlayerCommand::Next), PlayerOutcome::Ok);
  EXPECT_TRUE(AudaciousHost::WaitForPosition(2));
  ASSERT_EQ(command(PlayerCommand::Previous), PlayerOutcome::Ok);
  EXPECT_TRUE(AudaciousHost::WaitForPosition(1));
  // PAUSE toggles, like the player's button.
  ASSERT_EQ(command(PlayerCommand::Pause), PlayerOutcome::Ok);
  EXPECT_TRUE(AudaciousHost::WaitForStatus(QStringLiteral("paused")));
  ASSERT_EQ(command(PlayerCommand::Pause), PlayerOutcome::Ok);
  EXPECT_TRUE(AudaciousHost::WaitForStatus(QStringLiteral("playing")));
  ASSERT_EQ(command(PlayerCommand::Stop), PlayerOutcome::Ok);
  EXPECT_TRUE(AudaciousHost::WaitForStatus(QStringLiteral("stopped")));
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(AudaciousTest, NewWhileThePlayerIsNotRunningStartsItAndTheTracksArrive) {
  const QStringList t = Tracks({QStringLiteral("first.mp3"), QStringLiteral("second.mp3")});
  host_->Stop();
  ASSERT_FALSE(AudaciousHost::NameOwned());
  // The bus and the channel have to agree that nothing is running; otherwise the send below would
  // not take the path that starts the player.
  ASSERT_FALSE(channel_->IsRunning());
  // One call both starts the player and delivers the tracks, so it must not send before the new
  // player can answer, or the playlist would stay empty.
  ASSERT_EQ(Send(t, false, host_->PlayerPath()), PlayerOutcome::Ok);
  EXPECT_TRUE(prompt_.messages.empty());
  ASSERT_TRUE(AudaciousHost::WaitForLength(2));
  EXPECT_EQ(AudaciousHost::Paths(), t);
  // A transport command starts it the same way.
  host_->Stop();
  // Even Stop, which has nothing to stop in a new player, starts it first.
  ASSERT_EQ(SendPlayerCommand(PlayerCommand::Stop, host_->PlayerPath(), *channel_, prompt_),
            PlayerOutcome::Ok);
  EXPECT_TRUE(AudaciousHost::NameOwned());
}

TEST_F(AudaciousTest, AMissingPlayerPathGivesTheLaunchFailureAndSendsNothing) {
  const QStringList t = Tracks({QStringLiteral("x.mp3")});
  host_->Stop();
  const QString missing = host_->Folder() + QStringLiteral("/no/such/audacious");
  const QString notExecutable = t[0];
  // Three ways to fail: no path at all, a path that does not exist, and an existing mp3 file given
  // as the program.
  for (const QString& path : {QString(), missing, notExecutable}) {
    // Cleared in each pass, so the count of one below means exactly one message per failed send.
    prompt_.messages.clear();
    EXPECT_EQ(Send(t, false, path), PlayerOutcome::LaunchFailed) << path.toStdString();
    ASSERT_EQ(prompt_.messages.size(), 1u);
    EXPECT_EQ(prompt_.messages[0].text, QStringLiteral("アプリケーションの起動に失敗しました\r\n"
                                                       "プログラムのパスを確認してください"));
    EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::Ok);
    EXPECT_FALSE(AudaciousHost::NameOwned());
  }
  // With the player running, the path is not used at all.
  ASSERT_TRUE(host_->Start());
  prompt_.messages.clear();
  // The empty path that failed in the loop now succeeds, because the running player is reached
  // without it.
  EXPECT_EQ(Send(t, false, QString()), PlayerOutcome::Ok);
  EXPECT_TRUE(AudaciousHost::WaitForLength(1));
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(AudaciousTest, KaraokeUnderTheHeadlessPlayerFindsNoLyricsPlugin) {
  const QStringList t = Tracks({QStringLiteral("k.mp3")}, 20.0);
  ASSERT_EQ(Send(t, false, host_->PlayerPath()), PlayerOutcome::Ok);
  // The player adds files in the background: the next test's NEW must not find this add
  // still pending (it would land after that NEW's clear).
  ASSERT_TRUE(AudaciousHost::WaitForLength(1));
  EXPECT_EQ(StartKaraoke(host_->PlayerPath(), *channel_, prompt_), PlayerOutcome::PluginNotFound);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, QStringLiteral("\"Lyrics\" が見つかりません"));
  // PLAY only when karaoke was switched on.
  EXPECT_EQ(AudaciousHost::Status(), QStringLiteral("stopped"));
}

TEST_F(AudaciousTest, KaraokeStartsTheQtPlayerEnablesTheLyricsPluginAndPlays) {
  const QStringList t = Tracks({QStringLiteral("sing.mp3")}, 20.0);
  ASSERT_EQ(Send(t, false, host_->PlayerPath()), PlayerOutcome::Ok);
  // The track must have arrived before the player is stopped, since only then can the saved
  // playlist contain it.
  ASSERT_TRUE(AudaciousHost::WaitForLength(1));
  host_->Stop();  // the Qt interface starts with the playlist it saved
  // Nothing is running at this point, so StartKaraoke has to start the player itself, with the Qt
  // interface's path. On failure the first message shown to the user is added to the output.
  ASSERT_EQ(StartKaraoke(host_->PlayerPath(AudaciousHost::Interface::Qt), *channel_, prompt_),
            PlayerOutcome::Ok)
      << (prompt_.messages.empty() ? std::string() : prompt_.messages[0].text.toStdString());
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_TRUE(AudaciousHost::PluginIsEnabled(QStringLiteral("lyricwiki-qt")));
  EXPECT_TRUE(AudaciousHost::WaitForStatus(QStringLiteral("playing")));
  host_->Stop();  // the other tests use the headless player
}

TEST_F(AudaciousTest, APlayerThatHangsFailsAfterOneTimeOutAndIsNotStartedAgain) {
  // The player stops answering: its process is stopped, its name stays owned.
  ASSERT_EQ(host_->Pids().size(), 1);
  const pid_t pid = static_cast<pid_t>(host_->Pids().first());
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  // With the player's path: the silent player is not taken for one that is not there, so
  // no second one is started (and waited for) beside it; the window's one message.
  const PlayerOutcome outcome = Send(Tracks({QStringLiteral("a.mp3")}), false, host_->PlayerPath());
  ::kill(pid, SIGCONT);
  EXPECT_EQ(outcome, PlayerOutcome::SendFailed);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, playertexts::LaunchFailedMessage());
  EXPECT_EQ(host_->Pids().size(), 1);
  EXPECT_EQ(channel_->Presence(), PlayerPresence::Answering);  // it answers again
}

}  // namespace
}  // namespace norvik
