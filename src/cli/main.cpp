// norvik-cli: the headless companion of Norvik (scan, build, search, export, and the
// player: send, player, karaoke).
#include <QCoreApplication>

#include <cstdio>

#include "cli/commands.h"
#include "cli/console.h"
#include "common/codepage.h"

namespace norvik::cli {

void Out(const QString& text) {
  const QByteArray bytes = ToFileText(text);
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void Err(const QString& text) {
  const QByteArray bytes = ToFileText(text);
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

namespace {

QString HelpText() {
  return QStringLiteral(
      "Usage: norvik-cli COMMAND [ARGS...]\n"
      "\n"
      "Commands:\n"
      "  scan FILE...        print the database line of each file (CR LF ended)\n"
      "  build DIR [--no-subfolders] [--db FILE]\n"
      "                      build the database from a folder tree\n"
      "  search KEYWORD [--mode exact|prefix|suffix|partial]\n"
      "         [--fields title,artist,album,comment,file] [--exact-compare] [--db FILE]\n"
      "                      search the database and print the matching rows\n"
      "  export FILE [--comma] [--no-quote] [--no-header]\n"
      "         [--fields filename,title,artist,album,comment,path] [--force] [--db FILE]\n"
      "                      write the whole database as a CSV (or tab-separated) file\n"
      "  send [--add] [--player PATH] [FILE... | -]\n"
      "                      hand the files to the player, replacing its playlist (--add:\n"
      "                      appending); - reads paths (or search rows) from standard input\n"
      "  player play|stop|pause|prev|next [--player PATH]\n"
      "                      send the player one transport command\n"
      "  karaoke [--player PATH]\n"
      "                      switch the lyrics plug-in's karaoke mode on and play\n"
      "  --help              show this help\n");
}

}  // namespace
}  // namespace norvik::cli

int main(int argc, char** argv) {
  norvik::cli::PrepareConsole();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("norvik"));
  QStringList args = QCoreApplication::arguments().mid(1);
  using namespace norvik::cli;
  if (args.isEmpty() || args.first() == QLatin1String("--help") ||
      args.first() == QLatin1String("-h") || args.first() == QLatin1String("help")) {
    Out(HelpText());
    return args.isEmpty() ? 2 : 0;
  }
  const QString command = args.takeFirst();
  if (command == QLatin1String("scan")) return RunScan(args);
  if (command == QLatin1String("build")) return RunBuild(args);
  if (command == QLatin1String("search")) return RunSearch(args);
  if (command == QLatin1String("export")) return RunExport(args);
  if (command == QLatin1String("send")) return RunSend(args);
  if (command == QLatin1String("player")) return RunPlayer(args);
  if (command == QLatin1String("karaoke")) return RunKaraoke(args);
  Err(QStringLiteral("norvik-cli: unknown command '%1' (see norvik-cli --help)\n").arg(command));
  return 2;
}
