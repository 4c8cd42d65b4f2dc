// norvik-cli build: the database build without windows. The same walk and tag phases as
// the window program; progress goes to standard error, Ctrl+C asks for Cancel.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/filekind.h"
#include "cli/stderrprompt.h"
#include "common/pathstyle.h"
#include "core/appcore.h"
#include "db/build.h"
#include "common/canceltoken.h"
#include "common/programfolder.h"
#include "db/filecontrol.h"

namespace norvik::cli {
namespace {

// The build's cancel token: Ctrl+C sets it (a lock-free atomic store, safe in a signal
// handler), from the command's start on, so a request made before the build began is kept.
CancelToken g_interrupt;
void OnInterrupt(int) { g_interrupt.Cancel(); }

// Columns a text takes on a terminal, roughly: East Asian wide characters count two.
int DisplayWidth(QChar c) { return c.unicode() >= 0x1100 ? 2 : 1; }

// Keeps the end of text within width columns, with "..." in front when cut.
QString KeepEnd(const QString& text, int width) {
  int used = 0;
  qsizetype start = text.size();
  while (start > 0 && used + DisplayWidth(text.at(start - 1)) <= width) {
    used += DisplayWidth(text.at(start - 1));
    --start;
  }
  if (start == 0) return text;
  return QStringLiteral("...") + KeepEnd(text.mid(start), width - 3);
}

// One line on the terminal, redrawn at most ten times a second: the folder being walked,
// then a bar with files done of the total and the current file's folder.
class TerminalProgress final : public ProgressView {
 public:
  void Show() override {}
  void Hide() override {
    if (drawn_) Err(QStringLiteral("\r\x1b[K"));
    drawn_ = false;
  }
  void SetCaption(const QString&) override {}
  void SetLabel(const QString& text) override {
    label_ = text;
    MaybeDraw();
  }
  void SetProgress(qint64 done, qint64 total) override {
    done_ = done;
    total_ = total;
    MaybeDraw();
  }

 private:
  static constexpr int kLineWidth = 79;

  void MaybeDraw() {
    if (clock_.isValid() && clock_.elapsed() < 100) return;
    clock_.start();
    Draw();
  }

  void Draw() {
    QString line;
    if (total_ > 0) {
      constexpr int kBar = 24;
      const int filled = int(kBar * qMin(done_, total_) / total_);
      line = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
             QString(kBar - filled, QLatin1Char('.')) + QStringLiteral("] ") +
             QString::number(done_) + QLatin1Char('/') + QString::number(total_) +
             QLatin1Char(' ');
      QString path = label_;
      if (path.endsWith(dbtexts::TagLabelSuffix())) path.chop(dbtexts::TagLabelSuffix().size());
      const qsizetype cut = path.lastIndexOf(PathSeparator());
      if (cut >= 0) path.truncate(cut + 1);
      line += KeepEnd(path, kLineWidth - int(line.size()));
    } else {
      QString folder = label_;
      if (folder.endsWith(dbtexts::WalkLabelSuffix())) folder.chop(dbtexts::WalkLabelSuffix().size());
      line = QStringLiteral("scanning ");
      line += KeepEnd(folder, kLineWidth - int(line.size()));
    }
    Err(QStringLiteral("\r\x1b[K") + line);
    drawn_ = true;
  }

  QElapsedTimer clock_;
  QString label_;
  qint64 done_ = 0;
  qint64 total_ = 0;
  bool drawn_ = false;
};

QString ReasonText(UnusableReason reason) {
  switch (reason) {
    case UnusableReason::NotUtf8: return QStringLiteral("name is not valid UTF-8");
    case UnusableReason::NotInCodePage: return QStringLiteral("name is not in the ANSI code page");
    case UnusableReason::PathTooLong: return QStringLiteral("path too long");
    case UnusableReason::LineBreakOrTab:
      return QStringLiteral("name holds a line break or TAB, which the database cannot store");
    case UnusableReason::Unreadable:
      return QStringLiteral("vanished or could not be opened or read after it was listed");
    case UnusableReason::None: break;
  }
  return QStringLiteral("unusable name");
}

// Why the database cannot be written there, for the line after the open-failure message.
QString PlaceProblemText(const QString& database) {
  const QString folder = QDir::toNativeSeparators(QFileInfo(database).absolutePath());
  switch (CheckDatabasePlace(database)) {
    case DatabasePlaceProblem::FolderMissing:
      return QStringLiteral("the database's folder does not exist: ") + folder;
    case DatabasePlaceProblem::NotAFolder:
      return QStringLiteral("the database's folder is a file: ") + folder;
    case DatabasePlaceProblem::FolderNotWritable:
      return QStringLiteral("the database's folder is not writable: ") + folder;
    case DatabasePlaceProblem::FileNotWritable:
      return QStringLiteral("the database is not writable: ") + database;
    case DatabasePlaceProblem::NotARegularFile: {
      const QString kind = NonRegularFileKind(database);
      return QStringLiteral("the database path is %1, not a file: %2")
          .arg(kind.isEmpty() ? QStringLiteral("not a regular file") : kind, database);
    }
    case DatabasePlaceProblem::None: break;
  }
  return QStringLiteral("cannot write the database: ") + database;
}

// What a build left out on walk errors (--keep-going), counted for the end of the run.
struct LeftOut {
  qint64 UnlistedFolders = 0;
  qint64 UnreadEntries = 0;
};

// Each walk error on standard error; with keepGoing the build goes on without the folder
// (or takes the entry as a file), else it stops.
WalkErrorHandler WalkErrorReporter(bool keepGoing, ProgressView* view, LeftOut& leftOut) {
  return [keepGoing, view, &leftOut](const WalkError& error) {
    const QString cause = error.Description + QStringLiteral(" (") + QString::number(error.Number) +
                          QLatin1Char(')');
    QString message = QStringLiteral("norvik-cli build: ");
    if (error.Name.isEmpty()) {
      message += QStringLiteral("cannot list folder ") + error.Folder + QStringLiteral(": ") + cause;
      if (keepGoing) message += QStringLiteral("; left out");
      ++leftOut.UnlistedFolders;
    } else {
      message += QStringLiteral("cannot tell whether ") + error.Folder + error.Name +
              QStringLiteral(" is a file or a folder: ") + cause;
      if (keepGoing) message += QStringLiteral("; taken as a file");
      ++leftOut.UnreadEntries;
    }
    view->Hide();  // on a terminal: the progress line goes first, and comes back
    Err(message + QLatin1Char('\n'));
    return keepGoing ? WalkErrorAnswer::Skip : WalkErrorAnswer::Terminate;
  };
}

// Each file or folder the build had to leave out, then how many.
void ReportSkippedNames(const std::vector<SkippedName>& skipped) {
  for (const SkippedName& name : skipped)
    Err(QStringLiteral("norvik-cli: skipped (") + ReasonText(name.Reason) + QStringLiteral("): ") +
        name.Path + QLatin1Char('\n'));
  Err(QStringLiteral("norvik-cli: %1 file(s) or folder(s) not indexed").arg(skipped.size()) +
      QLatin1Char('\n'));
}

// The lines that end the run, and its exit status.
int ExitStatusOf(BuildOutcome outcome, const QString& database, const LeftOut& leftOut,
                 const QString& summary) {
  // Interrupted: the old database stays; 130 as for a command ended by SIGINT.
  static_assert(kExitInterrupted == 128 + SIGINT);
  switch (outcome) {
    case BuildOutcome::Completed:
      if (leftOut.UnlistedFolders > 0) {
        Err(QStringLiteral("norvik-cli build: %1 folder(s) could not be listed\n")
                .arg(leftOut.UnlistedFolders));
      }
      if (leftOut.UnreadEntries > 0) {
        Err(QStringLiteral("norvik-cli build: %1 entr%2 could not be told file or folder\n")
                .arg(leftOut.UnreadEntries)
                .arg(leftOut.UnreadEntries == 1 ? QStringLiteral("y") : QStringLiteral("ies")));
      }
      Err(summary);
      return kExitOk;
    case BuildOutcome::CancelledInWalk:
    case BuildOutcome::CancelledInTags:
      Err(QStringLiteral("norvik-cli: build cancelled; the database was not changed\n"));
      return kExitInterrupted;
    case BuildOutcome::Locked: return kExitLocked;  // the prompt has printed the one line
    case BuildOutcome::Terminated:
      Err(QStringLiteral("norvik-cli build: stopped; the database was not changed "
                         "(--keep-going builds from what can be read)\n"));
      return kExitFailed;
    case BuildOutcome::OpenFailed:
      Err(QStringLiteral("norvik-cli build: ") + PlaceProblemText(database) +
          QLatin1Char('\n'));
      return kExitFailed;
    case BuildOutcome::WriteFailed:
    case BuildOutcome::AlreadyRunning: break;
  }
  return kExitFailed;
}

}  // namespace

int RunBuild(const CommandLine& line) {
  // From the start: a Ctrl+C at any moment asks for Cancel, and the build never clears it.
  // Kept to the end of the run, so a Ctrl+C just after the build cannot kill the process
  // while it reports.
  std::signal(SIGINT, OnInterrupt);
  const QString folder = line.Operands().first();
  const bool keepGoing = line.Has("--keep-going");
  const QFileInfo folderInfo(folder);
  if (!folderInfo.exists()) {
    Err(QStringLiteral("norvik-cli build: no such folder: ") + folder + QLatin1Char('\n'));
    return kExitUsage;
  }
  if (!folderInfo.isDir()) {
    Err(QStringLiteral("norvik-cli build: not a folder: ") + folder + QLatin1Char('\n'));
    return kExitUsage;
  }
  if (folder.contains(u'\n') || folder.contains(u'\r') || folder.contains(u'\t')) {
    // Every path below it would be stored as another path (the walk would keep nothing).
    Err(QStringLiteral("norvik-cli build: the folder's path holds a line break or TAB, which "
                       "the database cannot store\n"));
    return kExitUsage;
  }

  StderrPrompt prompt;
  TerminalProgress terminal;
  NullProgressView silent;
  BuildSettings settings;
  settings.Folder = NativeFolder(folder);
  settings.SubFolders =
      line.Has("--no-subfolders") ? SubFolderState::Clear : SubFolderState::Ticked;
  settings.Full = line.Has("--full");
  BuildTally tally;
  settings.Tally = &tally;
  settings.DatabasePath = DatabaseOf(line);
  settings.View = StderrIsTerminal() ? static_cast<ProgressView*>(&terminal) : &silent;
  settings.Prompt = &prompt;
  settings.Cancel = &g_interrupt;
  // No one can answer Retry or Cancel here. A folder that cannot be listed stops the build
  // (a database without it would lose its rows), unless --keep-going: then it is left out.
  LeftOut leftOut;
  settings.OnWalkError = WalkErrorReporter(keepGoing, settings.View, leftOut);
  settings.Terminate = [] {};  // the build returns Terminated, and the lock goes with it
  settings.OnSkippedNames = ReportSkippedNames;

  // The build the window runs; the database named by --db is not the program's own, whose
  // earlier version's copy a completed build removes.
  AppCore core(prompt);
  core.SetKeepBuiltTable(false);  // no search follows
  QElapsedTimer took;
  took.start();
  const BuildOutcome outcome = core.Build(settings, line.Value("--db").isEmpty());

  return ExitStatusOf(outcome, settings.DatabasePath, leftOut,
                      BuildSummary(tally.Lines, took.elapsed(), tally.Read, tally.Kept));
}

}  // namespace norvik::cli
