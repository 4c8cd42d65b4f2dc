// norvik-cli player and karaoke: the player menu's transport commands and the karaoke button
// for scripts, through the same hand-over code as the window.
#include "cli/cli_player.h"

#include <QDir>

#include "app/settings.h"
#include "cli/commands.h"
#include "player/playerchannel.h"

namespace norvik::cli {
namespace {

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

}  // namespace

bool TakePlayerOption(QStringList& args, QString& playerPath, bool& given, QString& error) {
  given = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] != QLatin1String("--player")) continue;
    if (i + 1 >= args.size()) {
      error = QStringLiteral("--player needs a path");
      return false;
    }
    playerPath = args[i + 1];
    given = true;
    args.remove(i, 2);
    --i;
  }
  return true;
}

QString ResolvePlayerPath(const QString& given, bool wasGiven) {
  if (wasGiven) return given;
  // The window program's settings, whatever this program's own name is.
  Settings settings;
  ReadSettingsFile(SettingsFilePathToRead(QStringLiteral("norvik")), settings);
  return settings.PlayerPath;
}

int ExitStatusOf(PlayerOutcome outcome) {
  switch (outcome) {
    case PlayerOutcome::Ok: return kExitOk;
    case PlayerOutcome::LaunchFailed:
    case PlayerOutcome::SendFailed: return kExitPlayerFailed;
    case PlayerOutcome::PluginNotFound: return kExitPluginNotFound;
  }
  return kExitPlayerFailed;
}

int RunPlayer(const QStringList& givenArgs) {
  QStringList args = givenArgs;
  QString playerPath;
  bool given = false;
  QString error;
  const QString name = QStringLiteral("player");
  if (!TakePlayerOption(args, playerPath, given, error)) return UsageError(name, error);
  PlayerCommand command{};
  if (args.size() != 1) return UsageError(name, QStringLiteral("one command expected"));
  if (!ParseCommand(args.first(), command))
    return UsageError(name, QStringLiteral("unknown command '%1'").arg(args.first()));
  const std::unique_ptr<PlayerChannel> channel = MakePlayerChannel();
  StderrPrompt prompt;
  return ExitStatusOf(
      SendPlayerCommand(command, ResolvePlayerPath(playerPath, given), *channel, prompt));
}

int RunKaraoke(const QStringList& givenArgs) {
  QStringList args = givenArgs;
  QString playerPath;
  bool given = false;
  QString error;
  const QString name = QStringLiteral("karaoke");
  if (!TakePlayerOption(args, playerPath, given, error)) return UsageError(name, error);
  if (!args.isEmpty())
    return UsageError(name, QStringLiteral("unexpected argument '%1'").arg(args.first()));
  const std::unique_ptr<PlayerChannel> channel = MakePlayerChannel();
  StderrPrompt prompt;
  return ExitStatusOf(StartKaraoke(ResolvePlayerPath(playerPath, given), *channel, prompt));
}

}  // namespace norvik::cli
