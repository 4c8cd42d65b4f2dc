// The hand-over's own rules, against a recording channel and a fake clock: start and wait,
// the time-out, the messages, the blocks and their order, the busy pointer, karaoke.
#include <gtest/gtest.h>

#include <chrono>

#include "player/playerbridge.h"
#include "player/playertexts.h"
#include "support/fakeplayerchannel.h"
#include "support/scriptedprompt.h"

namespace norvik {
namespace {

using std::chrono::milliseconds;
using testing::FakePlayerChannel;
using testing::ScriptedPrompt;

// Tests compare this path only with what the fake channel logs, so no player has to be installed
// there.
const QString kPlayer = QStringLiteral("/opt/player/audacious");

class PlayerBridgeTest : public ::testing::Test {
 protected:
  PlayerBridgeTest() {
    hooks_.Now = [this] { return std::chrono::steady_clock::time_point(elapsed_); };
    hooks_.Wait = [this](milliseconds ms) {
      waits_.push_back(ms.count());
      elapsed_ += ms;
    };
    hooks_.SetBusy = [this](bool on) { busy_.push_back(on); };
  }

  // Numbered from 0, so each path differs and a lost, repeated or swapped one shows up when the
  // lists are compared.
  static QStringList Paths(int n) {
    QStringList p;
    for (int i = 0; i < n; ++i) p.append(QStringLiteral("/music/%1.mp3").arg(i));
    return p;
  }
  // The waits between polls (not the zero-length ones between blocks).
  int Polls() const {
    int n = 0;
    // The comparison adds 1 for a full poll interval and 0 for other waits, so waits of {0, 100,
    // 100} count as 2.
    for (long long w : waits_) n += w == kPlayerPollInterval.count();
    return n;
  }
  // Expects exactly one message, so callers empty prompt_.messages before provoking a second
  // failure. A failed send is checked with it too, because it shows the same text as a failed
  // start.
  void ExpectLaunchFailedShown() {
    // ASSERT leaves this helper when the count is wrong, so messages[0] is not read from an empty
    // list.
    ASSERT_EQ(prompt_.messages.size(), 1u);
    EXPECT_EQ(prompt_.messages[0].text,
              QStringLiteral("アプリケーションの起動に失敗しました\r\nプログラムのパスを確認してください"));
    EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::Ok);
  }

  FakePlayerChannel channel_;
  ScriptedPrompt prompt_;
  PlayerHooks hooks_;
  // Fake time since the clock's epoch, also the total of all waits so far.
  milliseconds elapsed_{0};
  // Length in milliseconds of each wait, in call order.
  std::vector<long long> waits_;
  std::vector<bool> busy_;
};

TEST_F(PlayerBridgeTest, NewClearsThenAppendsInBlocksAddOnlyAppends) {
  // Two full blocks and a remainder of 7 make three appends, with two gaps between them.
  const QStringList paths = Paths(2 * kAppendBlockSize + 7);
  EXPECT_EQ(SendToPlayer(paths, false, kPlayer, channel_, prompt_, hooks_), PlayerOutcome::Ok);
  EXPECT_EQ(channel_.log, (QStringList{QStringLiteral("clear"),
                                       QStringLiteral("append %1").arg(kAppendBlockSize),
                                       QStringLiteral("append %1").arg(kAppendBlockSize),
                                       QStringLiteral("append 7")}));
  EXPECT_EQ(channel_.AllAppended(), paths);
  // Events run between blocks, not before the first.
  EXPECT_EQ(waits_, (std::vector<long long>{0, 0}));

  channel_.log.clear();
  channel_.appends.clear();
  EXPECT_EQ(SendToPlayer({paths[3], paths[3]}, true, kPlayer, channel_, prompt_, hooks_),
            PlayerOutcome::Ok);
  EXPECT_EQ(channel_.log, QStringList{QStringLiteral("append 2")});
  EXPECT_EQ(channel_.AllAppended(), (QStringList{paths[3], paths[3]}));  // twice is twice
  EXPECT_TRUE(prompt_.messages.empty());
}

// A player that adds in the background: the hand-over ends once the player reports the
// files it was given (NEW: the list alone; ADD: after what it held), so that the next one's
// Clear cannot come before them. A player that does not take them all is waited on while its
// count grows, then for kPlayerSendTimeout more, and the hand-over still counts as done.
TEST_F(PlayerBridgeTest, AHandOverEndsOnceThePlayerReportsItsFiles) {
  struct Case {
    const char* what;
    bool append;
    int held;       // before the hand-over (ADD)
    int takes;      // of the 600 files given, the player takes this many
    int perLook;    // and shows this many more at each look
    int expectedLength;
    bool timedOut;  // the wait ended by the time-out
  };
  const Case cases[] = {
      {"NEW: all arrive", false, 0, 600, 50, 600, false},
      {"ADD: after what it held", true, 7, 600, 50, 607, false},
      {"NEW: one file refused", false, 0, 599, 50, 599, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlayerChannel channel;
    int shown = c.held;
    bool cleared = false;
    channel.length = [&] {
      if (channel.log.contains(QStringLiteral("clear")) && !cleared) {
        cleared = true;
        shown = 0;
      }
      const int arrived = (c.append ? c.held : 0) + std::min<int>(c.takes, int(channel.AllAppended().size()));
      shown = std::min(arrived, shown + c.perLook);
      return shown;
    };
    elapsed_ = milliseconds{0};
    EXPECT_EQ(SendToPlayer(Paths(600), c.append, kPlayer, channel, prompt_, hooks_), PlayerOutcome::Ok);
    EXPECT_EQ(channel.length(), c.expectedLength);
    EXPECT_EQ(shown, c.expectedLength);  // the hand-over did not end before its files showed
    if (c.timedOut) {
      EXPECT_GE(elapsed_, kPlayerSendTimeout);
      EXPECT_LT(elapsed_, kPlayerSendTimeout + milliseconds{2000});
    } else {
      EXPECT_LT(elapsed_, kPlayerSendTimeout);
    }
  }
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(PlayerBridgeTest, NothingToSend) {
  // NEW with nothing empties the player's playlist; ADD with nothing sends nothing.
  EXPECT_EQ(SendToPlayer({}, false, kPlayer, channel_, prompt_, hooks_), PlayerOutcome::Ok);
  // No append entry follows the clear, so an empty list does not produce an empty block.
  EXPECT_EQ(channel_.log, QStringList{QStringLiteral("clear")});
  channel_.log.clear();
  EXPECT_EQ(SendToPlayer({}, true, kPlayer, channel_, prompt_, hooks_), PlayerOutcome::Ok);
  EXPECT_TRUE(channel_.log.isEmpty());
}

TEST_F(PlayerBridgeTest, MoreThanSixteenBitsOfPathsAllGo) {
  // 40000 is above 32767, the largest signed 16-bit count.
  const QStringList paths = Paths(40000);
  EXPECT_EQ(SendToPlayer(paths, false, kPlayer, channel_, prompt_, hooks_), PlayerOutcome::Ok);
  EXPECT_EQ(channel_.AllAppended(), paths);
}

TEST_F(PlayerBridgeTest, APlayerNotRunningIsStartedAndWaitedForThenGetsEverything) {
  channel_.running = false;
  // Twelve waits of 100 ms are 1.2 s on the fake clock, well inside the time-out.
  channel_.upAfterPolls = 12;
  const QStringList paths = Paths(3);
  EXPECT_EQ(SendToPlayer(paths, false, kPlayer, channel_, prompt_, hooks_), PlayerOutcome::Ok);
  EXPECT_EQ(channel_.log, (QStringList{QStringLiteral("launch ") + kPlayer, QStringLiteral("clear"),
                                       QStringLiteral("append 3")}));
  EXPECT_EQ(Polls(), 12);  // every 100 ms, with events running, until it answered
  EXPECT_EQ(channel_.AllAppended(), paths);
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(PlayerBridgeTest, APlayerThatNeverComesUpTimesOutAfterFifteenSecondsAndGetsNothing) {
  channel_.running = false;
  // A negative count means the fake player never comes up.
  channel_.upAfterPolls = -1;
  EXPECT_EQ(SendToPlayer(Paths(3), false, kPlayer, channel_, prompt_, hooks_),
            PlayerOutcome::LaunchFailed);
  EXPECT_EQ(channel_.log, QStringList{QStringLiteral("launch ") + kPlayer});
  EXPECT_EQ(elapsed_, kPlayerStartTimeout);
  // 15 s divided by 100 ms gives 150 waits.
  EXPECT_EQ(Polls(), 150);
  ExpectLaunchFailedShown();
}

TEST_F(PlayerBridgeTest, NoPathOrAFailedStartGivesTheMessageAtOnce) {
  // log holds what a single hand-over should add to the channel's log.
  struct Case {
    QString path;
    bool launchWorks;
    QStringList log;
  };
  // An empty path fails before any launch is tried; a launch that fails is tried once and leaves
  // its entry.
  const Case cases[] = {
      {QString(), true, {}},
      {kPlayer, false, {QStringLiteral("launch ") + kPlayer}},
  };
  for (const Case& c : cases) {
    FakePlayerChannel channel;
    channel.running = false;
    channel.launchWorks = c.launchWorks;
    prompt_.messages.clear();
    waits_.clear();
    for (bool append : {false, true}) {
      prompt_.messages.clear();
      EXPECT_EQ(SendToPlayer(Paths(2), append, c.path, channel, prompt_, hooks_),
                PlayerOutcome::LaunchFailed);
      ExpectLaunchFailedShown();
    }
    // The channel serves both the NEW and the ADD run, so each expected entry appears twice.
    EXPECT_EQ(channel.log, c.log + c.log);
    // A start that fails outright is not polled for.
    EXPECT_TRUE(waits_.empty());
  }
}

TEST_F(PlayerBridgeTest, ARunningPlayerNeedsNoPath) {
  // The path matters only when the player has to be started, so an empty one does no harm here.
  EXPECT_EQ(SendToPlayer(Paths(1), false, QString(), channel_, prompt_, hooks_), PlayerOutcome::Ok);
  EXPECT_EQ(SendPlayerCommand(PlayerCommand::Next, QString(), channel_, prompt_, hooks_),
            PlayerOutcome::Ok);
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(PlayerBridgeTest, AFailedSendStopsTheHandOverWithTheMessage) {
  channel_.clearResult = SendResult::Failed;
  EXPECT_EQ(SendToPlayer(Paths(3), false, kPlayer, channel_, prompt_, hooks_),
            PlayerOutcome::SendFailed);
  EXPECT_EQ(channel_.log, QStringList{QStringLiteral("clear")});
  ExpectLaunchFailedShown();

  FakePlayerChannel channel;
  channel.appendResult = SendResult::Failed;  // a time-out in the second block
  // The call index counts from 0, so 1 is the second block.
  channel.appendFailsAtCall = 1;
  prompt_.messages.clear();
  EXPECT_EQ(SendToPlayer(Paths(3 * kAppendBlockSize), true, kPlayer, channel, prompt_, hooks_),
            PlayerOutcome::SendFailed);
  // The fake records the failing call as well, hence 2 and not 1.
  EXPECT_EQ(channel.appends.size(), 2u);  // the third block is not sent
  ExpectLaunchFailedShown();
}

TEST_F(PlayerBridgeTest, ASilentPlayerIsWaitedOnOnceAndNeverStartedAgain) {
  // The player is there but does not answer: each unanswered call costs the whole send
  // time-out on the clock. Every command ends after one such wait, with the message, and
  // starts no second player (which would only wait on the silent one once more).
  channel_.answering = false;
  channel_.silence = [this] { elapsed_ += kPlayerSendTimeout; };
  const std::function<PlayerOutcome()> commands[] = {
      [&] { return SendToPlayer(Paths(3), false, kPlayer, channel_, prompt_, hooks_); },
      [&] { return SendToPlayer(Paths(3), true, kPlayer, channel_, prompt_, hooks_); },
      [&] { return SendPlayerCommand(PlayerCommand::Play, kPlayer, channel_, prompt_, hooks_); },
      [&] { return StartKaraoke(kPlayer, channel_, prompt_, hooks_); },
  };
  for (const auto& command : commands) {
    elapsed_ = milliseconds{0};
    prompt_.messages.clear();
    EXPECT_EQ(command(), PlayerOutcome::SendFailed);
    EXPECT_EQ(elapsed_, kPlayerSendTimeout);
    EXPECT_TRUE(channel_.log.isEmpty()) << channel_.log.join(u',').toStdString();
    ExpectLaunchFailedShown();  // the window's one message
  }
}

TEST_F(PlayerBridgeTest, AFailureIsReportedWithHowFarTheHandOverCame) {
  struct Case {
    const char* what;
    std::function<void(FakePlayerChannel&)> set;
    QString path;
    PlayerOutcome outcome;
    PlayerFailure failure;
    qsizetype handedOver;
  };
  const qsizetype total = 3 * kAppendBlockSize;
  const Case cases[] = {
      {"not running, no path", [](FakePlayerChannel& c) { c.running = false; }, QString(),
       PlayerOutcome::LaunchFailed, PlayerFailure::NoPlayerPath, 0},
      {"the start fails", [](FakePlayerChannel& c) { c.running = false; c.launchWorks = false; },
       kPlayer, PlayerOutcome::LaunchFailed, PlayerFailure::NotStarted, 0},
      {"never comes up", [](FakePlayerChannel& c) { c.running = false; c.upAfterPolls = -1; },
       kPlayer, PlayerOutcome::LaunchFailed, PlayerFailure::NotStarted, 0},
      {"comes up silent",
       [](FakePlayerChannel& c) { c.running = false; c.upAfterPolls = 2; c.answering = false; },
       kPlayer, PlayerOutcome::SendFailed, PlayerFailure::NotAnswering, 0},
      {"silent", [](FakePlayerChannel& c) { c.answering = false; }, kPlayer,
       PlayerOutcome::SendFailed, PlayerFailure::NotAnswering, 0},
      {"the clear times out", [](FakePlayerChannel& c) { c.clearResult = SendResult::Failed; },
       kPlayer, PlayerOutcome::SendFailed, PlayerFailure::NotAnswering, 0},
      {"the second block times out",
       [](FakePlayerChannel& c) { c.appendResult = SendResult::Failed; c.appendFailsAtCall = 1; },
       kPlayer, PlayerOutcome::SendFailed, PlayerFailure::NotAnswering, kAppendBlockSize},
      {"it quits before the third block",
       [](FakePlayerChannel& c) { c.appendResult = SendResult::NotRunning; c.appendFailsAtCall = 2; },
       kPlayer, PlayerOutcome::SendFailed, PlayerFailure::Quit, 2 * kAppendBlockSize},
  };
  for (const Case& c : cases) {
    FakePlayerChannel channel;
    c.set(channel);
    std::vector<PlayerReport> reports;
    PlayerHooks hooks = hooks_;
    hooks.Failed = [&reports](const PlayerReport& r) { reports.push_back(r); };
    prompt_.messages.clear();
    EXPECT_EQ(SendToPlayer(Paths(int(total)), false, c.path, channel, prompt_, hooks), c.outcome)
        << c.what;
    ASSERT_EQ(reports.size(), 1u) << c.what;
    EXPECT_EQ(reports[0].Outcome, c.outcome) << c.what;
    EXPECT_EQ(reports[0].Failure, c.failure) << c.what;
    EXPECT_EQ(reports[0].HandedOver, c.handedOver) << c.what;
    EXPECT_EQ(reports[0].Total, total) << c.what;
    EXPECT_EQ(channel.AllAppended().size(), c.handedOver + (c.handedOver > 0 ? kAppendBlockSize : 0))
        << c.what;  // the block that failed was sent, none after it
    EXPECT_TRUE(prompt_.messages.empty()) << c.what;  // the hook told it instead
  }
}

TEST_F(PlayerBridgeTest, TheBusyPointerCoversEveryCommandAlsoOnFailure) {
  SendToPlayer(Paths(1), false, kPlayer, channel_, prompt_, hooks_);
  // With no player and an empty path, the next two calls fail, yet each must still switch the
  // pointer off again.
  channel_.running = false;
  SendPlayerCommand(PlayerCommand::Play, QString(), channel_, prompt_, hooks_);
  StartKaraoke(QString(), channel_, prompt_, hooks_);
  EXPECT_EQ(busy_, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(PlayerBridgeTest, TransportCommands) {
  for (PlayerCommand c : {PlayerCommand::Play, PlayerCommand::Stop, PlayerCommand::Pause,
                          PlayerCommand::Previous, PlayerCommand::Next}) {
    channel_.log.clear();
    EXPECT_EQ(SendPlayerCommand(c, kPlayer, channel_, prompt_, hooks_), PlayerOutcome::Ok);
    EXPECT_EQ(channel_.log, QStringList{FakePlayerChannel::CommandEntry(c)});
  }
  channel_.commandResult = SendResult::Failed;
  EXPECT_EQ(SendPlayerCommand(PlayerCommand::Play, kPlayer, channel_, prompt_, hooks_),
            PlayerOutcome::SendFailed);
  ExpectLaunchFailedShown();
}

TEST_F(PlayerBridgeTest, KaraokeSwitchesThePluginOnThenPlays) {
  EXPECT_EQ(StartKaraoke(kPlayer, channel_, prompt_, hooks_), PlayerOutcome::Ok);
  EXPECT_EQ(channel_.log, (QStringList{QStringLiteral("karaoke"),
                                       FakePlayerChannel::CommandEntry(PlayerCommand::Play)}));
  EXPECT_EQ(channel_.karaokePolls, 0);  // the player was running: no wait for the plug-in
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(PlayerBridgeTest, KaraokeAfterAStartWaitsForThePlugin) {
  channel_.running = false;
  channel_.upAfterPolls = 3;
  channel_.karaokeUpAfterPolls = 5;
  EXPECT_EQ(StartKaraoke(kPlayer, channel_, prompt_, hooks_), PlayerOutcome::Ok);
  EXPECT_EQ(channel_.log, (QStringList{QStringLiteral("launch ") + kPlayer, QStringLiteral("karaoke"),
                                       FakePlayerChannel::CommandEntry(PlayerCommand::Play)}));
  // Five checks find no plug-in and the sixth succeeds; a wait follows only the five misses, which
  // gives the 5 added to the player's 3 below.
  EXPECT_EQ(channel_.karaokePolls, 6);
  EXPECT_EQ(Polls(), 3 + 5);
}

TEST_F(PlayerBridgeTest, KaraokeWithoutThePluginShowsNotFoundAndDoesNotPlay) {
  channel_.karaokeResult = KaraokeResult::NotFound;
  EXPECT_EQ(StartKaraoke(kPlayer, channel_, prompt_, hooks_), PlayerOutcome::PluginNotFound);
  // Play is missing from the log: playback starts only once the plug-in has been switched on.
  EXPECT_EQ(channel_.log, QStringList{QStringLiteral("karaoke")});
  ASSERT_EQ(prompt_.messages.size(), 1u);
#ifdef Q_OS_WIN
  EXPECT_EQ(prompt_.messages[0].text, QStringLiteral("\"Quillo's Lyrics Plug-in\" が見つかりません"));
#else
  EXPECT_EQ(prompt_.messages[0].text, QStringLiteral("\"Lyrics\" が見つかりません"));
#endif
  // A plug-in that does not answer in time is a failed send.
  channel_.karaokeResult = KaraokeResult::Failed;
  prompt_.messages.clear();
  channel_.log.clear();
  // Unlike a missing plug-in, this shows the general failure message, and again nothing is played.
  EXPECT_EQ(StartKaraoke(kPlayer, channel_, prompt_, hooks_), PlayerOutcome::SendFailed);
  EXPECT_EQ(channel_.log, QStringList{QStringLiteral("karaoke")});
  ExpectLaunchFailedShown();
}

TEST_F(PlayerBridgeTest, KaraokeWhenThePlayerCannotStart) {
  channel_.running = false;
  EXPECT_EQ(StartKaraoke(QString(), channel_, prompt_, hooks_), PlayerOutcome::LaunchFailed);
  // The plug-in is not tried when the player could not be started.
  EXPECT_TRUE(channel_.log.isEmpty());
  ExpectLaunchFailedShown();
}

}  // namespace
}  // namespace norvik
