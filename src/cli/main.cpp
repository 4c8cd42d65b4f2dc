// norvik-cli: the headless companion of Norvik (the database, the export, the player). Its
// commands are listed in kCommands.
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

// A command of norvik-cli, as its --help and the program's help show it.
struct Command {
  const char* name;
  int (*run)(const QStringList& args);
  const char* synopsis;  // after "norvik-cli "; further lines indented
  const char* summary;   // what it does, one line
};

// Every command, in the order the help lists them. A new command adds its line here.
const Command kCommands[] = {
    {"scan", RunScan, "scan FILE...", "print the database line of each file (CR LF ended)"},
    {"build", RunBuild, "build DIR [--no-subfolders] [--keep-going] [--db FILE] [--full]",
     "build the database from a folder tree, reading only the files changed since the last\n"
     "build (--full: every file); a summary line (files, seconds, read, kept) at the end;\n"
     "a folder that cannot be listed stops it (status 1, database unchanged)\n"
     "unless --keep-going, which leaves such folders out and counts them"},
    {"search", RunSearch,
     "search KEYWORD|--keywords FILE [--mode exact|prefix|suffix|partial]\n"
     "       [--fields title,artist,album,comment,file] [--exact-compare] [--db FILE]",
     "search the database and print the matching rows (--keywords: for each line\n"
     "of FILE, UTF-8, its rows and an empty line); exit 1 if the database changes meanwhile"},
    {"export", RunExport,
     "export FILE [--comma] [--no-quote] [--no-header]\n"
     "       [--fields filename,title,artist,album,comment,path] [--force] [--db FILE]",
     "write the whole database as a CSV (or tab-separated) file"},
    {"send", RunSend, "send [--add] [--player PATH] [FILE... | -]",
     "hand the files to the player, replacing its playlist (--add: appending);\n"
     "- reads paths (or search rows) from standard input"},
    {"player", RunPlayer, "player play|stop|pause|prev|next [--player PATH]",
     "send the player one transport command"},
    {"karaoke", RunKaraoke, "karaoke [--player PATH]",
     "switch the lyrics plug-in's karaoke mode on and play"},
};

const Command* FindCommand(const QString& name) {
  for (const Command& c : kCommands)
    if (name == QLatin1String(c.name)) return &c;
  return nullptr;
}

QString HelpText() {
  QString text = QStringLiteral("Usage: norvik-cli COMMAND [ARGS...]\n\nCommands:\n");
  constexpr int kSummaryColumn = 22;
  for (const Command& c : kCommands) {
    const QString synopsis = QStringLiteral("  ") + QString::fromUtf8(c.synopsis).replace(
                                                      QStringLiteral("\n"), QStringLiteral("\n  "));
    // A short synopsis has its summary beside it, a long one under it.
    if (!synopsis.contains(u'\n') && synopsis.size() < kSummaryColumn) {
      text += synopsis.leftJustified(kSummaryColumn);
    } else {
      text += synopsis + QLatin1Char('\n') + QString(kSummaryColumn, u' ');
    }
    text += QString::fromUtf8(c.summary).replace(QStringLiteral("\n"),
                                                 QLatin1Char('\n') + QString(kSummaryColumn, u' ')) +
            QLatin1Char('\n');
  }
  text += QStringLiteral(
      "  --help              show this help; COMMAND --help shows that command's usage\n");
  return text;
}

// Whether args ask for the command's help: --help before any "--" (after it, every
// argument is the command's own, so a keyword may be "--help").
bool AsksForHelp(const QStringList& args) {
  for (const QString& a : args) {
    if (a == QLatin1String("--")) return false;
    if (a == QLatin1String("--help")) return true;
  }
  return false;
}

}  // namespace

QString CommandUsage(const QString& command) {
  const Command* c = FindCommand(command);
  if (c == nullptr) return QString();
  return QStringLiteral("Usage: norvik-cli ") + QString::fromUtf8(c->synopsis) +
         QStringLiteral("\n\n") + QString::fromUtf8(c->summary) + QLatin1Char('\n');
}

int UsageError(const QString& command, const QString& message) {
  Err(QStringLiteral("norvik-cli ") + command + QStringLiteral(": ") + message +
      QLatin1Char('\n') + CommandUsage(command));
  return kExitUsage;
}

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
  if (const Command* c = FindCommand(command)) {
    if (AsksForHelp(args)) {
      Out(CommandUsage(command));
      return 0;
    }
    return c->run(args);
  }
  Err(QStringLiteral("norvik-cli: unknown command '%1' (see norvik-cli --help)\n").arg(command));
  return 2;
}
