// norvik-cli: the headless companion of Norvik (the database, the export, the player). Its
// commands, their operands and options are listed in kCommands.
#include <QCoreApplication>

#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "cli/console.h"
#include "common/codepage.h"
#include "db/filecontrol.h"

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

// A command of norvik-cli: what its --help, the program's help and its usage errors show,
// and what the parser takes.
struct Command {
  const char* name;
  int (*run)(const CommandLine& line);
  const char* operands;  // in the synopsis, after the name
  int minOperands;
  int maxOperands;      // -1: any number
  const char* operand;  // in the usage errors: "no folder given", "more than one folder given"
  std::span<const OptionSpec> options;
  const char* summary;  // what it does; further lines indented
};

// The options, in the order the usage lists them. A new option adds its line here; the
// command reads it with line.Has("--name") or line.Value("--name").
constexpr OptionSpec kDb{"--db", "FILE"};
constexpr OptionSpec kPlayer{"--player", "PATH"};
constexpr OptionSpec kBuildOptions[] = {
    {"--no-subfolders", nullptr}, {"--keep-going", nullptr}, {"--full", nullptr}, kDb};
constexpr OptionSpec kSearchOptions[] = {{"--mode", "exact|prefix|suffix|partial"},
                                         {"--fields", "title,artist,album,comment,file"},
                                         {"--exact-compare", nullptr},
                                         {"--keywords", "FILE"},
                                         {"--m3u8", nullptr},
                                         kDb};
constexpr OptionSpec kExportOptions[] = {{"--comma", nullptr},
                                         {"--no-quote", nullptr},
                                         {"--no-header", nullptr},
                                         {"--fields", "filename,title,artist,album,comment,path"},
                                         {"--force", nullptr},
                                         kDb};
constexpr OptionSpec kSendOptions[] = {{"--add", nullptr}, kPlayer};
constexpr OptionSpec kPlayerOptions[] = {kPlayer};

// Every command, in the order the help lists them. A new command adds its line here.
const Command kCommands[] = {
    {"scan", RunScan, "FILE...", 1, -1, "FILE", {},
     "print the database line of each file (CR LF ended)"},
    {"build", RunBuild, "DIR", 1, 1, "folder", kBuildOptions,
     "build the database from a folder tree, reading only the files changed since the last\n"
     "build (--full: every file); a summary line (files, seconds, read, kept) at the end;\n"
     "a folder that cannot be listed stops it (status 1, database unchanged)\n"
     "unless --keep-going, which leaves such folders out and counts them"},
    {"search", RunSearch, "KEYWORD|--keywords FILE", 0, 1, "keyword", kSearchOptions,
     "search the database and print the matching rows (--keywords: for each line\n"
     "of FILE, UTF-8, its rows and an empty line); exit 1 if the database changes meanwhile;\n"
     "--m3u8: the matches as an M3U8 playlist"},
    {"export", RunExport, "FILE", 1, 1, "output file", kExportOptions,
     "write the whole database as a CSV (or tab-separated) file"},
    {"send", RunSend, "FILE...|-", 1, -1, "FILE or -", kSendOptions,
     "hand the files to the player, replacing its playlist (--add: appending);\n"
     "- reads paths (or search rows) from standard input"},
    {"player", RunPlayer, "play|stop|pause|prev|next|clear", 1, 1, "player command",
     kPlayerOptions, "send the player one transport command, or empty its playlist"},
    {"karaoke", RunKaraoke, "", 0, 0, "", kPlayerOptions,
     "switch the lyrics plug-in's karaoke mode on and play"},
};

// The exit statuses, as the help lists them.
const struct {
  int status;
  const char* meaning;
} kExitStatuses[] = {
    {kExitOk, "done"},
    {kExitFailed, "not all done (a file left out, nothing to send, a failed write)"},
    {kExitUsage, "a usage error, or a folder or database that is not there"},
    {kExitPlayerFailed, "the player did not start, stopped answering, refused or quit"},
    {kExitPluginNotFound, "karaoke: no lyrics plug-in; build: another build holds the database"},
    {kExitInterrupted, "build: interrupted (Ctrl+C), the database unchanged"},
};
static_assert(kExitLocked == kExitPluginNotFound);

const Command* FindCommand(const QString& name) {
  for (const Command& c : kCommands)
    if (name == QLatin1String(c.name)) return &c;
  return nullptr;
}

// "search KEYWORD [--mode ...] ...", broken before a word that would pass the right margin;
// further lines indented under the first.
QString Synopsis(const Command& c) {
  QStringList words{QLatin1String(c.name)};
  if (*c.operands != '\0') words.append(QLatin1String(c.operands));
  // An option the operands already name (search's --keywords FILE) is not listed twice.
  for (const QString& option : OptionsSynopsis(c.options)) {
    if (!QLatin1String(c.operands).contains(QStringView(option).sliced(1).chopped(1)))
      words.append(option);
  }
  constexpr int kWidth = 80;
  const QString indent(7, u' ');
  QString text;
  qsizetype lineStart = 0;
  for (const QString& word : words) {
    if (!text.isEmpty()) {
      if (text.size() - lineStart + 1 + word.size() > kWidth) {
        text += QLatin1Char('\n');
        lineStart = text.size();
        text += indent;
      } else {
        text += QLatin1Char(' ');
      }
    }
    text += word;
  }
  return text;
}

QString HelpText() {
  QString text = QStringLiteral("Usage: norvik-cli COMMAND [ARGS...]\n\nCommands:\n");
  constexpr int kSummaryColumn = 22;
  for (const Command& c : kCommands) {
    const QString synopsis =
        QStringLiteral("  ") + Synopsis(c).replace(QStringLiteral("\n"), QStringLiteral("\n  "));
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
      "  --help              show this help; COMMAND --help shows that command's usage\n"
      "  --                  ends the options: every later argument is an operand\n"
      "\nExit status:\n");
  for (const auto& e : kExitStatuses)
    text += QStringLiteral("  %1").arg(e.status, -(kSummaryColumn - 2)) + QLatin1String(e.meaning) + QLatin1Char('\n');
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

// The operands' count against the command's table; empty when it fits.
QString OperandProblem(const Command& c, const QStringList& operands) {
  const qsizetype n = operands.size();
  if (n < c.minOperands) return QStringLiteral("no %1 given").arg(QLatin1String(c.operand));
  if (c.maxOperands >= 0 && n > c.maxOperands) {
    if (c.maxOperands == 0) return QStringLiteral("unexpected argument '%1'").arg(operands.first());
    return QStringLiteral("more than one %1 given").arg(QLatin1String(c.operand));
  }
  return QString();
}

// Qt's application object and what it is made from (it keeps a reference to argc).
int g_argc = 0;
char** g_argv = nullptr;
std::unique_ptr<QCoreApplication>& Application() {
  static std::unique_ptr<QCoreApplication> app;
  return app;
}

}  // namespace

QString CommandUsage(const QString& command) {
  const Command* c = FindCommand(command);
  if (c == nullptr) return QString();
  return QStringLiteral("Usage: norvik-cli ") + Synopsis(*c) + QStringLiteral("\n\n") +
         QString::fromUtf8(c->summary) + QLatin1Char('\n');
}

int UsageError(const QString& command, const QString& message) {
  Err(QStringLiteral("norvik-cli ") + command + QStringLiteral(": ") + message +
      QLatin1Char('\n') + CommandUsage(command));
  return kExitUsage;
}

void NeedApplication() {
  if (!Application()) Application() = std::make_unique<QCoreApplication>(g_argc, g_argv);
}

// (The program folder is found from the system, without Qt's application object.)
QString DatabaseOf(const CommandLine& line) {
  const QString given = line.Value("--db");
  return given.isEmpty() ? DatabasePath() : given;
}

QString DatabaseToReadOf(const CommandLine& line) {
  const QString given = line.Value("--db");
  return given.isEmpty() ? DatabasePathToRead() : given;
}

}  // namespace norvik::cli

int main(int argc, char** argv) {
  using namespace norvik::cli;
  g_argc = argc;
  g_argv = argv;
  PrepareConsole();
  // Named before anything looks up the per-user data folder (the program folder rule).
  QCoreApplication::setApplicationName(QStringLiteral("norvik"));
  QStringList args = CommandArguments(argc, argv);
  int status = kExitUsage;
  if (args.isEmpty() || args.first() == QLatin1String("--help") ||
      args.first() == QLatin1String("-h") || args.first() == QLatin1String("help")) {
    Out(HelpText());
    status = args.isEmpty() ? kExitUsage : kExitOk;
  } else if (const Command* c = FindCommand(args.first())) {
    const QString name = args.takeFirst();
    CommandLine line;
    QString problem;
    if (AsksForHelp(args)) {
      Out(CommandUsage(name));
      status = kExitOk;
    } else if (!ParseCommandLine(c->options, args, line, problem) ||
               !(problem = OperandProblem(*c, line.Operands())).isEmpty()) {
      status = UsageError(name, problem);
    } else {
      status = c->run(line);
    }
  } else {
    Err(QStringLiteral("norvik-cli: unknown command '%1' (see norvik-cli --help)\n")
            .arg(args.first()));
  }
  std::fflush(stdout);
  Application().reset();
  return status;
}
