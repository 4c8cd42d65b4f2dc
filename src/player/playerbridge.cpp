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
#include "player/playerprofiles.h"
#include "player/playertexts.h"

namespace norvik {
namespace {

// Fills the hooks a caller left empty with the defaults.
PlayerHooks Completed(const PlayerHooks& hooks) {
  PlayerHooks full = hooks;
  const PlayerHooks defaults = DefaultPlayerHooks();
  if (!full.wait) full.wait = defaults.wait;
  if (!full.setBusy) full.setBusy = defaults.setBusy;
  if (!full.now) full.now = defaults.now;
  return full;
}

// The busy pointer for the life of one command.
class BusyScope {
 public:
  explicit BusyScope(const PlayerHooks& hooks) : hooks_(hooks) { hooks_.setBusy(true); }
  ~BusyScope() { hooks_.setBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  const PlayerHooks& hooks_;
};

// Polls ready until it holds or the start time-out has passed, letting events run between
// polls.
bool WaitUntil(const std::function<bool()>& ready, const PlayerHooks& hooks) {
  const auto deadline = hooks.now() + kPlayerStartTimeout;
  for (;;) {
    if (ready()) return true;
    if (hooks.now() >= deadline) return false;
    hooks.wait(kPlayerPollInterval);
  }
}

std::u16string ToUtf16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}

void ShowLaunchFailed(UserPrompt& prompt) {
  prompt.ShowMessage(playertexts::LaunchFailedMessage());
}

PlayerOutcome SendFailed(UserPrompt& prompt) {
  ShowLaunchFailed(prompt);
  return PlayerOutcome::SendFailed;
}

// The outcome of a channel's own send, with its message.
PlayerOutcome Reported(SendResult result, UserPrompt& prompt) {
  switch (result) {
    case SendResult::Ok: return PlayerOutcome::Ok;
    case SendResult::NotRunning: ShowLaunchFailed(prompt); return PlayerOutcome::LaunchFailed;
    case SendResult::Failed: break;
  }
  return SendFailed(prompt);
}

// The player running, started from playerPath and waited for when it was not; otherwise
// the launch-failure message, and false. started (may be null) tells whether it was started.
bool StartAndWait(PlayerChannel& channel, const QString& playerPath, const PlayerHooks& hooks,
                  UserPrompt& prompt, bool* started = nullptr) {
  if (started != nullptr) *started = false;
  if (channel.IsRunning()) return true;
  if (!playerPath.isEmpty() && channel.Launch(ToUtf16(playerPath))) {
    if (started != nullptr) *started = true;
    if (WaitUntil([&channel] { return channel.IsRunning(); }, hooks)) return true;
  }
  ShowLaunchFailed(prompt);
  return false;
}

}  // namespace

PlayerHooks DefaultPlayerHooks() {
  PlayerHooks hooks;
  hooks.wait = [](std::chrono::milliseconds time) {
    constexpr auto flags = QEventLoop::ExcludeUserInputEvents;
    if (time.count() <= 0 || QCoreApplication::instance() == nullptr) {
      QCoreApplication::processEvents(flags);
      return;
    }
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec(flags);
  };
  hooks.setBusy = [](bool) {};
  hooks.now = [] { return std::chrono::steady_clock::now(); };
  return hooks;
}

PlayerOutcome SendToPlayer(const QStringList& paths, bool append, const QString& playerPath,
                           PlayerChannel& channel, UserPrompt& prompt,
                           const PlayerHooks& givenHooks) {
  const PlayerHooks hooks = Completed(givenHooks);
  const BusyScope busy(hooks);
  if (channel.StartsPlayerItself()) {
    std::vector<std::u16string> all;
    all.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) all.push_back(ToUtf16(path));
    return Reported(channel.HandOver(all, append), prompt);
  }
  if (!StartAndWait(channel, playerPath, hooks, prompt)) return PlayerOutcome::LaunchFailed;
  if (!append && channel.Clear() != SendResult::Ok) return SendFailed(prompt);

  // Block by block, in list order; the player keeps the order of its appends.
  std::vector<std::u16string> block;
  block.reserve(static_cast<std::size_t>(std::min<qsizetype>(paths.size(), kAppendBlockSize)));
  for (qsizetype first = 0; first < paths.size(); first += kAppendBlockSize) {
    if (first > 0) hooks.wait(std::chrono::milliseconds{0});
    const qsizetype last = std::min<qsizetype>(paths.size(), first + kAppendBlockSize);
    block.clear();
    for (qsizetype i = first; i < last; ++i) block.push_back(ToUtf16(paths[i]));
    if (channel.Append(block) != SendResult::Ok) return SendFailed(prompt);
  }
  return PlayerOutcome::Ok;
}

PlayerOutcome SendPlayerCommand(PlayerCommand command, const QString& playerPath,
                                PlayerChannel& channel, UserPrompt& prompt,
                                const PlayerHooks& givenHooks) {
  const PlayerHooks hooks = Completed(givenHooks);
  const BusyScope busy(hooks);
  if (channel.StartsPlayerItself()) return Reported(channel.Command(command), prompt);
  if (!StartAndWait(channel, playerPath, hooks, prompt)) return PlayerOutcome::LaunchFailed;
  if (channel.Command(command) != SendResult::Ok) return SendFailed(prompt);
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
  if (!StartAndWait(channel, playerPath, hooks, prompt, &started))
    return PlayerOutcome::LaunchFailed;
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
      return SendFailed(prompt);
  }
  if (channel.Command(PlayerCommand::Play) != SendResult::Ok) return SendFailed(prompt);
  return PlayerOutcome::Ok;
}

std::unique_ptr<PlayerChannel> MakePlayerChannelFor(const QString& playerPath,
                                                    const PlayerHooks& givenHooks) {
  const ChosenPlayer player = PlayerFor(playerPath);
  if (player.profile->channel == PlayerChannelKind::PlatformChannel) return MakePlayerChannel();
  const PlayerHooks hooks = Completed(givenHooks);
  return MakeCommandLineChannel(player, playerPath, ChannelWaiting{hooks.wait, hooks.now});
}

}  // namespace norvik
