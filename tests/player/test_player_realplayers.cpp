// The hand-over and the transport against real players, Strawberry and Clementine from
// Debian, each started headless on a private bus in a network namespace of its own
// (support/playerhost.h), through the same channel (MakePlayerChannelFor) as the window and
// norvik-cli, and through norvik-cli itself. Strawberry 1.0.14's MPRIS TrackList is always
// empty, so the playlist is read from the player's own playlist store and checked against
// its current track over MPRIS.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "player/commandlinechannel.h"
#include "player/m3u8.h"
#include "player/playerbridge.h"
#include "player/playerprofiles.h"
#include "player/playertexts.h"
#include "support/audacioushost.h"
#include "support/clirun.h"
#include "support/playerhost.h"
#include "support/qtwait.h"
#include "support/realplayersuite.h"
#include "support/scriptedprompt.h"

namespace norvik {
namespace {

using testing::AudaciousHost;
using testing::PlayerHost;
using testing::RunCli;
using testing::ScriptedPrompt;
using testing::WaitFor;

struct Strawberry {
  static PlayerHost* Host() {
    return new PlayerHost(QStringLiteral("strawberry"),
                          QStringLiteral("org.mpris.MediaPlayer2.strawberry"),
                          QStringLiteral("data/strawberry/strawberry/strawberry.db"),
                          QStringLiteral("url"));
  }
  static QString Name() { return QStringLiteral("Strawberry"); }
  static constexpr bool kPauseChecked = true;
  static QString WideName() { return QStringLiteral("Ｓｔｒａｗｂｅｒｒｙ"); }
};
struct Clementine {
  static PlayerHost* Host() {
    return new PlayerHost(QStringLiteral("clementine"),
                          QStringLiteral("org.mpris.MediaPlayer2.clementine"),
                          QStringLiteral("config/Clementine/clementine.db"),
                          QStringLiteral("filename"));
  }
  static QString Name() { return QStringLiteral("Clementine"); }
  static constexpr bool kPauseChecked = true;
  static QString WideName() { return QStringLiteral("Ｃｌｅｍｅｎｔｉｎｅ"); }
};

template <class Player>
class RealPlayerTest : public testing::RealPlayerSuite<RealPlayerTest<Player>> {
 protected:
  using Base = testing::RealPlayerSuite<RealPlayerTest<Player>>;
  using Base::host_;
  using Base::Tracks;
  using Base::Send;
  using Base::Command;

  static void SetUpTestSuite() { host_ = Player::Host(); }

  // The player's current track is position's file: played with Strawberry's -k (counted
  // from 0), which is repeated until the player shows it (a list handed over a moment ago
  // may still be loading).
  static bool HoldsAt(int position, const QString& path) {
    const QString id = QStringLiteral("/Track/%1").arg(position);
    return WaitFor(
        [&] {
          if (!host_->RunPlayer({QStringLiteral("-k"), QString::number(position)})) return false;
          return WaitFor([&] { return host_->CurrentTrackId().endsWith(id); }, 2000) &&
                 host_->CurrentPath() == path;
        },
        20000);
  }
};

using Players = ::testing::Types<Strawberry, Clementine>;
TYPED_TEST_SUITE(RealPlayerTest, Players);

const QStringList kNames{QStringLiteral("a 1.mp3"), QStringLiteral("b#2.mp3"),
                         QStringLiteral("c%3.mp3"), QStringLiteral("日本語 4.mp3"),
                         QStringLiteral("e 100%.mp3")};

TYPED_TEST(RealPlayerTest, TheRowAndItsTexts) {
  const ChosenPlayer player = PlayerFor(this->host_->PlayerPath());
  ASSERT_EQ(player.profile->channel, PlayerChannelKind::CommandLine);
  EXPECT_EQ(player.displayName, TypeParam::Name());
  EXPECT_EQ(playertexts::SendToPlayerCaption(player), TypeParam::Name() + QStringLiteral("へ"));
  EXPECT_EQ(playertexts::SendToPlayerToolTip(player), QStringLiteral("プレイリストの内容を") +
                                                          TypeParam::WideName() +
                                                          QStringLiteral("に送信します"));
}

// NEW starts the player that is not running with the files; ADD appends in order; NEW
// replaces; the same path twice stays twice.
TYPED_TEST(RealPlayerTest, NewStartsThePlayerAddAppendsNewReplaces) {
  const QStringList t = this->Tracks(QStringLiteral("フォルダ with space"), kNames);
  ASSERT_FALSE(this->host_->NameOwned());
  ASSERT_EQ(this->Send({t[2], t[0], t[3]}, false), PlayerOutcome::Ok);
  EXPECT_TRUE(this->host_->NameOwned());  // the NEW command line started it and was waited for
  EXPECT_TRUE(this->host_->WaitForStoredPlaylist({t[2], t[0], t[3]}));
  EXPECT_TRUE(this->HoldsAt(0, t[2]));

  ASSERT_EQ(this->Send({t[1], t[4], t[1]}, true), PlayerOutcome::Ok);
  EXPECT_TRUE(this->host_->WaitForStoredPlaylist({t[2], t[0], t[3], t[1], t[4], t[1]}));
  EXPECT_TRUE(this->HoldsAt(4, t[4]));

  ASSERT_EQ(this->Send({t[3], t[4]}, false), PlayerOutcome::Ok);
  EXPECT_TRUE(this->host_->WaitForStoredPlaylist({t[3], t[4]}));
  EXPECT_TRUE(this->HoldsAt(1, t[4]));
  EXPECT_TRUE(this->prompt_.messages.empty());

  // NEW with nothing empties the player's playlist (through an empty playlist file).
  ASSERT_EQ(this->Send({}, false), PlayerOutcome::Ok);
  EXPECT_TRUE(this->host_->WaitForStoredPlaylist({}));
}

// 2,000 files go as one M3U8 file in the per-user cache folder, in order; hand-overs take
// two names in turn.
TYPED_TEST(RealPlayerTest, TwoThousandFilesGoThroughOnePlaylistFile) {
  QStringList names;
  for (int i = 0; i < 2000; ++i)
    names.append(QStringLiteral("曲 %1 #%2.mp3").arg(i, 4, 10, QLatin1Char('0')).arg(i % 7));
  const QStringList t = this->Tracks(QStringLiteral("many tracks"), names);
  const QString file = HandOverPlaylistPath();  // the one this hand-over writes
  const HandOverPlan plan = PlanHandOver(*PlayerFor(this->host_->PlayerPath()).profile,
                                         this->host_->PlayerPath(), t, false, file);
  ASSERT_TRUE(plan.viaPlaylistFile);
  ASSERT_EQ(plan.commands.size(), 1);
  EXPECT_EQ(plan.commands[0], (QStringList{QStringLiteral("-l"), QDir::toNativeSeparators(file)}));

  ASSERT_EQ(this->Send(t, false), PlayerOutcome::Ok);
  EXPECT_TRUE(this->host_->WaitForStoredPlaylist(t, 60000));
  EXPECT_TRUE(this->HoldsAt(1999, t[1999]));
  const PlaylistReadResult written = ReadPlaylistFile(file);
  ASSERT_TRUE(written.Ok);
  EXPECT_EQ(written.Paths, t);

  // ADD of a long list appends through the other name, and the next one reuses the first:
  // two files at most, nothing piles up.
  const QStringList more = t.mid(0, 1500);
  const QString second = HandOverPlaylistPath();
  EXPECT_NE(second, file);
  ASSERT_EQ(this->Send(more, true), PlayerOutcome::Ok);
  EXPECT_TRUE(this->host_->WaitForStoredPlaylist(t + more, 60000));
  EXPECT_EQ(HandOverPlaylistPath(), file);
  const QString cache = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/norvik");
  EXPECT_EQ(QDir(cache).entryList(QDir::Files),
            (QStringList{QStringLiteral("handover-1.m3u8"), QStringLiteral("handover-2.m3u8")}));
}

// Every transport command goes over MPRIS while the player runs; with the player not
// running, PLAY's command line starts it.
TYPED_TEST(RealPlayerTest, TransportCommands) {
  // Long enough not to end while the commands are checked.
  const QStringList t = this->Tracks(QStringLiteral("transport"), kNames.mid(0, 3), 60.0);
  ASSERT_EQ(this->Send(t, false), PlayerOutcome::Ok);
  ASSERT_TRUE(this->host_->WaitForStoredPlaylist(t));
  ASSERT_TRUE(this->HoldsAt(0, t[0]));
  ASSERT_EQ(this->Command(PlayerCommand::Play), PlayerOutcome::Ok);
  EXPECT_TRUE(this->host_->WaitForStatus(QStringLiteral("Playing")));
  if (TypeParam::kPauseChecked) {
    // The player pauses only a track that really plays: its position moves first.
    ASSERT_TRUE(this->host_->WaitForPositionPast(200000));
    ASSERT_EQ(this->Command(PlayerCommand::Pause), PlayerOutcome::Ok);
    EXPECT_TRUE(this->host_->WaitForStatus(QStringLiteral("Paused")));
    // Resumed only once the track has really stopped moving (the player ignores a resume
    // while its pause is still under way).
    // Not moving: the same position at every look for 100 ms.
    qint64 pausedAt = -1;
    QElapsedTimer still;
    EXPECT_TRUE(WaitFor([&] {
      const qint64 now = this->host_->Position();
      if (now < 0 || now != pausedAt || !still.isValid()) {
        pausedAt = now;
        still.start();
        return false;
      }
      return still.elapsed() >= 100;
    }));
    ASSERT_EQ(this->Command(PlayerCommand::Pause), PlayerOutcome::Ok);  // PAUSE again resumes
    EXPECT_TRUE(this->host_->WaitForStatus(QStringLiteral("Playing")));
    EXPECT_TRUE(this->host_->WaitForPositionPast(pausedAt + 200000));
  }
  ASSERT_EQ(this->Command(PlayerCommand::Next), PlayerOutcome::Ok);
  EXPECT_TRUE(WaitFor([&] { return this->host_->CurrentPath() == t[1]; }));
  ASSERT_EQ(this->Command(PlayerCommand::Next), PlayerOutcome::Ok);
  EXPECT_TRUE(WaitFor([&] { return this->host_->CurrentPath() == t[2]; }));
  ASSERT_EQ(this->Command(PlayerCommand::Previous), PlayerOutcome::Ok);
  EXPECT_TRUE(WaitFor([&] { return this->host_->CurrentPath() == t[1]; }));
  ASSERT_EQ(this->Command(PlayerCommand::Stop), PlayerOutcome::Ok);
  EXPECT_TRUE(this->host_->WaitForStatus(QStringLiteral("Stopped")));
  EXPECT_TRUE(this->prompt_.messages.empty());

  // Not running: PLAY goes through the row's command line (-p), which starts the player;
  // the command returns once the player is on the bus. (Strawberry 1.0.14 does not play
  // at its own start: what -p asks of an instance that is just coming up is its affair.)
  this->host_->Stop();
  ASSERT_FALSE(this->host_->NameOwned());
  ASSERT_EQ(this->Command(PlayerCommand::Play), PlayerOutcome::Ok);
  EXPECT_TRUE(this->host_->NameOwned());
  EXPECT_TRUE(this->prompt_.messages.empty());
}

TYPED_TEST(RealPlayerTest, KaraokeSaysThePlayerHasNoKaraokeMode) {
  const auto channel = MakePlayerChannelFor(this->host_->PlayerPath());
  EXPECT_EQ(StartKaraoke(this->host_->PlayerPath(), *channel, this->prompt_), PlayerOutcome::NoKaraoke);
  ASSERT_EQ(this->prompt_.messages.size(), 1u);
  EXPECT_EQ(this->prompt_.messages[0].text, TypeParam::Name() + QStringLiteral("にはカラオケモードがありません"));
}

// norvik-cli send, with a playlist file among its files, and norvik-cli player.
TYPED_TEST(RealPlayerTest, NorvikCliSendsAndSendsTransport) {
  const QStringList t = this->Tracks(QStringLiteral("cli"), kNames);
  const QString list = this->host_->Folder() + QStringLiteral("/music/cli/list.m3u");
  {
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#EXTM3U\r\nc%3.mp3\r\n# a comment\r\n" + QFile::encodeName(t[3]) + "\r\n");
  }
  const testing::CliRun sent = RunCli({QStringLiteral("send"), QStringLiteral("--player"),
                                       this->host_->PlayerPath(), t[0], list, t[1]});
  ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
  EXPECT_TRUE(this->host_->WaitForStoredPlaylist({t[0], t[2], t[3], t[1]}));
  const testing::CliRun added = RunCli({QStringLiteral("send"), QStringLiteral("--add"),
                                        QStringLiteral("--player"), this->host_->PlayerPath(), t[4]});
  ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
  EXPECT_TRUE(this->host_->WaitForStoredPlaylist({t[0], t[2], t[3], t[1], t[4]}));
  ASSERT_TRUE(this->HoldsAt(0, t[0]));
  const testing::CliRun next = RunCli({QStringLiteral("player"), QStringLiteral("--player"),
                                       this->host_->PlayerPath(), QStringLiteral("next")});
  ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
  EXPECT_TRUE(WaitFor([&] { return this->host_->CurrentPath() == t[2]; }));
  const testing::CliRun karaoke =
      RunCli({QStringLiteral("karaoke"), QStringLiteral("--player"), this->host_->PlayerPath()});
  EXPECT_EQ(karaoke.exitCode, 4);
  EXPECT_TRUE(karaoke.err.contains(
      (TypeParam::Name() + QStringLiteral("にはカラオケモードがありません")).toUtf8()))
      << karaoke.err.toStdString();
}

}  // namespace
}  // namespace norvik
