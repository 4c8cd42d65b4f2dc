// norvik-cli send: hands files to the player like the send-to-player button (replacing its
// playlist) or appending with --add. "-" reads one path per line from standard input; a
// line with TABs (a row of norvik-cli search) gives its last field, the path.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "cli/cli_player.h"
#include "cli/commands.h"
#include "common/codepage.h"
#include "player/playerchannel.h"

namespace norvik::cli {
namespace {

int UsageError(const QString& message) { return cli::UsageError(QStringLiteral("send"), message); }

// The player drops relative paths: every path goes as the full path of the file.
QString FullPath(const QString& path) {
  return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

void ReadStandardInput(QStringList& paths) {
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly)) return;
  const QByteArray all = in.readAll();
  for (const QByteArray& whole : all.split('\n')) {
    QByteArrayView line(whole);
    if (line.endsWith('\r')) line.chop(1);
    const qsizetype tab = line.lastIndexOf('\t');
    if (tab >= 0) line = line.sliced(tab + 1);
    if (line.isEmpty()) continue;
    paths.append(FullPath(FromFileText(line)));
  }
}

}  // namespace

int RunSend(const QStringList& givenArgs) {
  QStringList args = givenArgs;
  QString playerPath;
  bool given = false;
  QString error;
  if (!TakePlayerOption(args, playerPath, given, error)) return UsageError(error);
  bool append = false;
  bool optionsDone = false;
  QStringList paths;
  for (const QString& arg : args) {
    if (!optionsDone && arg == QLatin1String("--")) {
      optionsDone = true;
    } else if (!optionsDone && arg == QLatin1String("--add")) {
      append = true;
    } else if (arg == QLatin1String("-")) {
      ReadStandardInput(paths);
    } else if (!optionsDone && arg.startsWith(QLatin1String("--"))) {
      return UsageError(QStringLiteral("unknown option '%1'").arg(arg));
    } else {
      paths.append(FullPath(arg));
    }
  }
  const std::unique_ptr<PlayerChannel> channel = MakePlayerChannel();
  StderrPrompt prompt;
  return ExitStatusOf(
      SendToPlayer(paths, append, ResolvePlayerPath(playerPath, given), *channel, prompt));
}

}  // namespace norvik::cli
