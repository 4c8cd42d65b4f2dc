// norvik-cli player and karaoke: the player menu's transport commands, the playlist's
// emptying and the karaoke button for scripts, through the same hand-over code as the window.
#include "cli/cli_player.h"

#include "cli/commands.h"
#include "player/playerchannel.h"

namespace norvik::cli {
namespace {

// The transport commands; "clear" is the playlist's.
bool ParseCommand(const QString& name, PlayerCommand& command) {
  static const struct {
    const char* name;
    PlayerCommand command;
  } kCommands[] = {{"play", PlayerCommand::Play},
                   {"stop", PlayerCommand::Stop},
                   {"pause", PlayerCommand::Pause},
                   {"prev", PlayerCommand::Previous},
                   {"next", PlayerCommand::Next}};
  for (const auto& c : kCommands) {
    if (name == QLatin1String(c.name)) {
      command = c.command;
      return true;
    }
  }
  return false;
}

QString FailureText(const PlayerReport& report, const QString& playerPath) {
  QString text;
  switch (report.Failure) {
    case PlayerFailure::NoPlayerPath:
      text = QStringLiteral("the player is not running, and no player is set (--player PATH, "
                            "or the player chosen in Norvik)");
      break;
    case PlayerFailure::NotStarted:
      text = QStringLiteral("the player did not start: %1").arg(playerPath);
      break;
    case PlayerFailure::NotAnswering:
      text = QStringLiteral("the player stopped answering (no answer within %1 s)")
                 .arg(kPlayerSendTimeout.count() / 1000);
      break;
    case PlayerFailure::Quit: text = QStringLiteral("the player quit"); break;
    case PlayerFailure::None: text = QStringLiteral("the player failed"); break;
  }
  if (report.Total > 0)
    text += QStringLiteral("; %1 of %2 %3 handed over")
                .arg(report.HandedOver)
                .arg(report.Total)
                .arg(report.Total == 1 ? QStringLiteral("file") : QStringLiteral("files"));
  return text;
}

}  // namespace

void SetUpPlayer(AppCore& core, const CommandLine& line, const QString& command) {
  // The bus and the waits run on Qt's event loop.
  NeedApplication();
  if (line.Has("--player")) {
    core.SetPlayerPath(line.Value("--player"));
  } else {
    // The window program's settings, whatever this program's own name is.
    Settings settings;
    core.LoadSettings(settings, QStringLiteral("norvik"));
  }
  PlayerHooks hooks = DefaultPlayerHooks();
  hooks.Failed = [command, playerPath = core.PlayerPath()](const PlayerReport& report) {
    Err(QStringLiteral("norvik-cli ") + command + QStringLiteral(": ") +
        FailureText(report, playerPath) + QLatin1Char('\n'));
  };
  core.SetPlayerHooks(hooks);
}

int ExitStatusOf(PlayerOutcome outcome) {
  switch (outcome) {
    case PlayerOutcome::Ok: return kExitOk;
    case PlayerOutcome::LaunchFailed:
    case PlayerOutcome::SendFailed: return kExitPlayerFailed;
    case PlayerOutcome::PluginNotFound:
    case PlayerOutcome::NoKaraoke: return kExitPluginNotFound;
  }
  return kExitPlayerFailed;
}

int RunPlayer(const CommandLine& line) {
  const QString name = QStringLiteral("player");
  const QString word = line.Operands().first();
  const bool clear = word == QLatin1String("clear");
  PlayerCommand command{};
  if (!clear && !ParseCommand(word, command))
    return UsageError(name, QStringLiteral("unknown command '%1'").arg(word));
  StderrPrompt prompt;
  AppCore core(prompt);
  SetUpPlayer(core, line, name);
  // Emptying the playlist is the hand-over of nothing that replaces it (the window's NEW
  // with nothing in the pane).
  return ExitStatusOf(clear ? core.HandOver({}, false, false) : core.Transport(command));
}

int RunKaraoke(const CommandLine& line) {
  StderrPrompt prompt;
  AppCore core(prompt);
  SetUpPlayer(core, line, QStringLiteral("karaoke"));
  return ExitStatusOf(core.Karaoke());
}

}  // namespace norvik::cli
