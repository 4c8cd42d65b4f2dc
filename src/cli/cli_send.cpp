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
#include "player/m3u8.h"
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
  // A playlist file (.m3u8, .m3u) stands for the files it lists.
  QStringList files;
  for (const QString& path : paths) {
    if (!IsPlaylistFile(path)) {
      files.append(path);
      continue;
    }
    const PlaylistReadResult read = ReadPlaylistFile(path);
    if (!read.Ok) {
      Err(QStringLiteral("norvik-cli send: cannot read playlist %1: %2\n").arg(path, read.Error));
      return 2;
    }
    files += read.Paths;
  }
  const QString player = ResolvePlayerPath(playerPath, given);
  const std::unique_ptr<PlayerChannel> channel = MakePlayerChannelFor(player);
  StderrPrompt prompt;
  return ExitStatusOf(SendToPlayer(files, append, player, *channel, prompt));
}

}  // namespace norvik::cli
