// The hand-over to the player: see playerbridge.h.
#include "player/playerbridge.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "common/userprompt.h"
#include "player/commandlinechannel.h"
#include "player/fallbackchannel.h"
#include "player/playerprofiles.h"
#include "player/playertexts.h"

namespace norvik {
namespace {

// Fills the hooks a caller left empty with the defaults.
PlayerHooks Completed(const PlayerHooks& hooks) {
  PlayerHooks full = hooks;
  const PlayerHooks defaults = DefaultPlayerHooks();
  if (!full.Wait) full.Wait = defaults.Wait;
  if (!full.SetBusy) full.SetBusy = defaults.SetBusy;
  if (!full.Now) full.Now = defaults.Now;
  return full;
}

// The busy pointer for the life of one command.
class BusyScope {
 public:
  explicit BusyScope(const PlayerHooks& hooks) : hooks_(hooks) { hooks_.SetBusy(true); }
  ~BusyScope() { hooks_.SetBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  const PlayerHooks& hooks_;
};

// Polls ready until it holds or the start time-out has passed, letting events run between
// polls.
bool WaitUntil(const std::function<bool()>& ready, const PlayerHooks& hooks) {
  const auto deadline = hooks.Now() + kPlayerStartTimeout;
  for (;;) {
    if (ready()) return true;
    if (hooks.Now() >= deadline) return false;
    hooks.Wait(kPlayerPollInterval);
  }
}

std::u16string ToUtf16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}

// The failure told through hooks.Failed, or the launch-failure message; the outcome.
PlayerOutcome Failed(PlayerReport report, const PlayerHooks& hooks, UserPrompt& prompt) {
  report.Outcome = report.Failure == PlayerFailure::NoPlayerPath ||
                           report.Failure == PlayerFailure::NotStarted
                       ? PlayerOutcome::LaunchFailed
                       : PlayerOutcome::SendFailed;
  if (hooks.Failed) {
    hooks.Failed(report);
  } else {
    prompt.ShowMessage(playertexts::LaunchFailedMessage());
  }
  return report.Outcome;
}

PlayerOutcome Failed(PlayerFailure failure, const PlayerHooks& hooks, UserPrompt& prompt) {
  PlayerReport report;
  report.Failure = failure;
  return Failed(report, hooks, prompt);
}

// What a send that did not come back Ok says about the player.
PlayerFailure FailureOf(SendResult result) {
  return result == SendResult::NotRunning ? PlayerFailure::Quit : PlayerFailure::NotAnswering;
}

// The player there and answering, started from playerPath and waited for when it was not
// there at all; otherwise why not. A player that is there but silent is not started again
// (that would only wait on it once more): one wait of the send time-out, then the failure.
// started (may be null) tells whether it was started.
PlayerFailure StartAndWait(PlayerChannel& channel, const QString& playerPath,
                           const PlayerHooks& hooks, bool* started = nullptr) {
  if (started != nullptr) *started = false;
  PlayerPresence presence = channel.Presence();
  if (presence == PlayerPresence::Absent) {
    if (playerPath.isEmpty()) return PlayerFailure::NoPlayerPath;
    if (!channel.Launch(ToUtf16(playerPath))) return PlayerFailure::NotStarted;
    if (started != nullptr) *started = true;
    WaitUntil(
        [&channel, &presence] {
          presence = channel.Presence();
          return presence != PlayerPresence::Absent;
        },
        hooks);
  }
  switch (presence) {
    case PlayerPresence::Answering: return PlayerFailure::None;
    case PlayerPresence::NotAnswering: return PlayerFailure::NotAnswering;
    case PlayerPresence::Absent: break;
  }
  return PlayerFailure::NotStarted;
}

// Waits until the player reports at least expected entries (a channel that cannot tell: not
// at all), letting events run between looks. A player that adds in the background may still be
// adding when its call returned: a hand-over ends once its files are there, so that the next
// one's Clear cannot come before them and leave them behind. The wait goes on while the count
// grows and ends after kPlayerSendTimeout without growth (files the player would not take).
void WaitForPlaylistLength(PlayerChannel& channel, qsizetype expected, const PlayerHooks& hooks) {
  int seen = channel.PlaylistLength();
  auto deadline = hooks.Now() + kPlayerSendTimeout;
  while (seen >= 0 && seen < expected && hooks.Now() < deadline) {
    hooks.Wait(kPlayerPollInterval);
    const int now = channel.PlaylistLength();
    if (now > seen) deadline = hooks.Now() + kPlayerSendTimeout;
    seen = now;
  }
}

}  // namespace

PlayerHooks DefaultPlayerHooks() {
  PlayerHooks hooks;
  hooks.Wait = [](std::chrono::milliseconds time) {
    constexpr auto flags = QEventLoop::ExcludeUserInputEvents;
    if (time.count() <= 0 || QCoreApplication::instance() == nullptr) {
      QCoreApplication::processEvents(flags);
      return;
    }
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec(flags);
  };
  hooks.SetBusy = [](bool) {};
  hooks.Now = [] { return std::chrono::steady_clock::now(); };
  return hooks;
}

PlayerOutcome SendToPlayer(const QStringList& paths, bool append, const QString& playerPath,
                           PlayerChannel& channel, UserPrompt& prompt,
                           const PlayerHooks& givenHooks) {
  const PlayerHooks hooks = Completed(givenHooks);
  const BusyScope busy(hooks);
  PlayerReport report;
  report.Total = paths.size();
  if (channel.StartsPlayerItself()) {
    // A command-line player takes the list whole; its command starts it when needed.
    std::vector<std::u16string> all;
    all.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) all.push_back(ToUtf16(path));
    const SendResult sent = channel.HandOver(all, append);
    if (sent == SendResult::Ok) return PlayerOutcome::Ok;
    report.Failure =
        sent == SendResult::NotRunning ? PlayerFailure::NotStarted : PlayerFailure::NotAnswering;
    return Failed(report, hooks, prompt);
  }
  report.Failure = StartAndWait(channel, playerPath, hooks);
  if (report.Failure != PlayerFailure::None) return Failed(report, hooks, prompt);
  // The count the player reports once it holds the files: the list alone for NEW, the
  // files after what it held for ADD.
  qsizetype expected = paths.size();
  if (append) {
    const int before = channel.PlaylistLength();
    expected = before >= 0 ? before + paths.size() : -1;
  }
  if (!append) {
    const SendResult cleared = channel.Clear();
    if (cleared != SendResult::Ok) {
      report.Failure = FailureOf(cleared);
      return Failed(report, hooks, prompt);
    }
  }

  // Block by block, in list order; the player keeps the order of its appends.
  std::vector<std::u16string> block;
  block.reserve(static_cast<std::size_t>(std::min<qsizetype>(paths.size(), kAppendBlockSize)));
  for (qsizetype first = 0; first < paths.size(); first += kAppendBlockSize) {
    if (first > 0) hooks.Wait(std::chrono::milliseconds{0});
    const qsizetype last = std::min<qsizetype>(paths.size(), first + kAppendBlockSize);
    block.clear();
    for (qsizetype i = first; i < last; ++i) block.push_back(ToUtf16(paths[i]));
    const SendResult sent = channel.Append(block);
    if (sent != SendResult::Ok) {
      report.Failure = FailureOf(sent);
      return Failed(report, hooks, prompt);
    }
    report.HandedOver = last;
  }
  if (expected > 0) WaitForPlaylistLength(channel, expected, hooks);
  return PlayerOutcome::Ok;
}

PlayerOutcome SendPlayerCommand(PlayerCommand command, const QString& playerPath,
                                PlayerChannel& channel, UserPrompt& prompt,
                                const PlayerHooks& givenHooks) {
  const PlayerHooks hooks = Completed(givenHooks);
  const BusyScope busy(hooks);
  if (channel.StartsPlayerItself()) {
    const SendResult sent = channel.Command(command);
    if (sent == SendResult::Ok) return PlayerOutcome::Ok;
    return Failed(sent == SendResult::NotRunning ? PlayerFailure::NotStarted
                                                 : PlayerFailure::NotAnswering,
                  hooks, prompt);
  }
  const PlayerFailure failure = StartAndWait(channel, playerPath, hooks);
  if (failure != PlayerFailure::None) return Failed(failure, hooks, prompt);
  const SendResult sent = channel.Command(command);
  if (sent != SendResult::Ok) return Failed(FailureOf(sent), hooks, prompt);
  return PlayerOutcome::Ok;
}

PlayerOutcome StartKaraoke(const QString& playerPath, PlayerChannel& channel,
                           UserPrompt& prompt, const PlayerHooks& givenHooks) {
  const PlayerHooks hooks = Completed(givenHooks);
  if (!channel.HasKaraoke()) {
    prompt.ShowMessage(playertexts::NoKaraokeMessage(PlayerFor(playerPath)));
    return PlayerOutcome::NoKaraoke;
  }
  const BusyScope busy(hooks);
  bool started = false;
  const PlayerFailure failure = StartAndWait(channel, playerPath, hooks, &started);
  if (failure != PlayerFailure::None) return Failed(failure, hooks, prompt);
  // A player that has just come up may load its plug-ins a little later. When the wait
  // runs out, the plug-in's own answer below tells that it is not there.
  if (started) WaitUntil([&channel] { return channel.IsKaraokeReachable(); }, hooks);
  switch (channel.StartKaraoke()) {
    case KaraokeResult::Ok:
      break;
    case KaraokeResult::NotFound:
      prompt.ShowMessage(playertexts::PluginNotFoundMessage());
      return PlayerOutcome::PluginNotFound;
    case KaraokeResult::Failed:
      return Failed(PlayerFailure::NotAnswering, hooks, prompt);
  }
  const SendResult played = channel.Command(PlayerCommand::Play);
  if (played != SendResult::Ok) return Failed(FailureOf(played), hooks, prompt);
  return PlayerOutcome::Ok;
}

std::unique_ptr<PlayerChannel> MakePlayerChannelFor(const QString& playerPath,
                                                    const PlayerHooks& givenHooks) {
  const ChosenPlayer player = PlayerFor(playerPath);
  const PlayerHooks hooks = Completed(givenHooks);
  const ChannelWaiting waiting{hooks.Wait, hooks.Now};
  if (player.profile->channel != PlayerChannelKind::PlatformChannel)
    return MakeCommandLineChannel(player, playerPath, waiting);
  // The platform's own player: its channel, and its own command lines where the channel
  // cannot reach it (an empty path names no program to run).
  if (playerPath.isEmpty()) return MakePlayerChannel();
  return MakeFallbackChannel(MakePlayerChannel(),
                             MakeCommandLineChannel(player, playerPath, waiting), playerPath);
}

}  // namespace norvik
