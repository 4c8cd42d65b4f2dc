// norvik-cli send: hands files to the player like the send-to-player button (replacing its
// playlist) or appending with --add. "-" reads one path per line from standard input; a
// line with TABs (a row of norvik-cli search) gives its last field, the path. A name that is
// no file is reported and left out; with nothing left, the player is not touched.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "cli/cli_player.h"
#include "cli/commands.h"
#include "common/codepage.h"
#include "player/m3u8.h"

namespace norvik::cli {
namespace {

void ReadStandardInput(QStringList& names) {
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly)) return;
  const QByteArray all = in.readAll();
  for (const QByteArray& whole : all.split('\n')) {
    QByteArrayView line(whole);
    if (line.endsWith('\r')) line.chop(1);
    const qsizetype tab = line.lastIndexOf('\t');
    if (tab >= 0) line = line.sliced(tab + 1);
    if (line.isEmpty()) continue;
    names.append(FromFileText(line));
  }
}

}  // namespace

int RunSend(const CommandLine& line) {
  const QString command = QStringLiteral("send");
  QStringList names;
  for (const QString& operand : line.Operands()) {
    if (operand == QLatin1String("-")) {
      ReadStandardInput(names);
    } else {
      names.append(operand);
    }
  }
  // The player drops relative paths: every path goes as the full path of the file.
  QStringList paths;
  int left = 0;
  // A playlist file (.m3u8, .m3u) stands for the files it lists, each checked like a named one.
  QStringList expanded;
  for (const QString& name : names) {
    if (!IsPlaylistFile(name) || !QFileInfo(name).isFile()) {
      expanded.append(name);
      continue;
    }
    const PlaylistReadResult read = ReadPlaylistFile(name);
    if (!read.Ok) {
      Err(QStringLiteral("norvik-cli send: cannot read playlist %1: %2\n").arg(name, read.Error));
      ++left;
      continue;
    }
    expanded += read.Paths;
  }
  for (const QString& name : expanded) {
    const QFileInfo file(name);
    if (!file.isFile()) {
      Err(QStringLiteral("norvik-cli send: %1: %2\n")
              .arg(file.exists() ? QStringLiteral("not a file") : QStringLiteral("no such file"),
                   name));
      ++left;
      continue;
    }
    paths.append(QDir::toNativeSeparators(file.absoluteFilePath()));
  }
  if (paths.isEmpty()) {
    Err(QStringLiteral("norvik-cli send: nothing to send; the player's playlist was not "
                       "touched\n"));
    return kExitFailed;
  }
  StderrPrompt prompt;
  AppCore core(prompt);
  SetUpPlayer(core, line, command);
  const PlayerOutcome outcome = core.HandOver(paths, line.Has("--add"), false);
  if (outcome != PlayerOutcome::Ok) return ExitStatusOf(outcome);
  return left > 0 ? kExitFailed : kExitOk;
}

}  // namespace norvik::cli
