// norvik-cli build: the database build without windows. The same walk and tag phases as
// the window program; progress goes to standard error, Ctrl+C asks for Cancel.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <csignal>
#include <cstdio>


#include "cli/commands.h"
#include "cli/console.h"
#include "cli/stderrprompt.h"
#include "db/build.h"
#include "db/cancelflag.h"
#include "common/programfolder.h"
#include "db/filecontrol.h"

namespace norvik::cli {
namespace {

void OnInterrupt(int) { SetCancelFlag(true); }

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
      if (path.endsWith(TagLabelSuffix())) path.chop(TagLabelSuffix().size());
      const qsizetype cut = path.lastIndexOf(PathSeparator());
      if (cut >= 0) path.truncate(cut + 1);
      line += KeepEnd(path, kLineWidth - int(line.size()));
    } else {
      QString folder = label_;
      if (folder.endsWith(WalkLabelSuffix())) folder.chop(WalkLabelSuffix().size());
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
    case UnusableReason::None: break;
  }
  return QStringLiteral("unusable name");
}

int Usage(const QString& problem) { return UsageError(QStringLiteral("build"), problem); }

}  // namespace

int RunBuild(const QStringList& args) {
  QString folder;
  QString database;
  bool subFolders = true;
  bool full = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args.at(i);
    if (a == QLatin1String("--no-subfolders")) {
      subFolders = false;
    } else if (a == QLatin1String("--full")) {
      full = true;
    } else if (a == QLatin1String("--db")) {
      if (i + 1 >= args.size()) return Usage(QStringLiteral("--db needs a file"));
      database = args.at(++i);
    } else if (a.startsWith(QLatin1String("--"))) {
      return Usage(QStringLiteral("unknown option ") + a);
    } else if (folder.isEmpty()) {
      folder = a;
    } else {
      return Usage(QStringLiteral("more than one folder given"));
    }
  }
  if (folder.isEmpty()) return Usage(QStringLiteral("no folder given"));
  const QFileInfo folderInfo(folder);
  if (!folderInfo.isDir()) {
    Err(QStringLiteral("norvik-cli build: no such folder: ") + folder + QLatin1Char('\n'));
    return 2;
  }

  StderrPrompt prompt;
  TerminalProgress terminal;
  NullProgressView silent;
  BuildSettings settings;
  settings.Folder = QDir::toNativeSeparators(QDir::cleanPath(folderInfo.absoluteFilePath()));
  settings.SubFolders = subFolders ? 1 : 0;
  settings.Full = full;
  BuildTally tally;
  settings.Tally = &tally;
  settings.DatabasePath = database.isEmpty() ? DatabasePath() : database;
  settings.View = StderrIsTerminal() ? static_cast<ProgressView*>(&terminal) : &silent;
  settings.Prompt = &prompt;
  // No one can answer Retry or Cancel here: report the error and go on.
  settings.OnWalkError = [](const WalkError& error) {
    Err(QStringLiteral("norvik-cli: ") + error.Folder + error.Name + QStringLiteral(": ") +
        error.Description + QStringLiteral(" (") + QString::number(error.Number) +
        QStringLiteral(")\n"));
    return WalkErrorAnswer::Skip;
  };

  // Each name the build had to leave out, then how many.
  settings.OnSkippedNames = [](const std::vector<SkippedName>& skipped) {
    for (const SkippedName& name : skipped)
      Err(QStringLiteral("norvik-cli: skipped (") + ReasonText(name.Reason) + QStringLiteral("): ") +
          name.Path + QLatin1Char('\n'));
    Err(QStringLiteral("norvik-cli: %1 file(s) or folder(s) not indexed because of their names")
            .arg(skipped.size()) +
        QLatin1Char('\n'));
  };

  // One line of the database per file: counted as the lines are written.
  qint64 lines = 0;
  settings.OnBytesWritten = [&lines](QByteArrayView bytes) { lines += bytes.count('\n'); };

  // Kept to the end of the run: a Ctrl+C just after the build must not kill the process
  // while it reports.
  std::signal(SIGINT, OnInterrupt);
  QElapsedTimer took;
  took.start();
  const BuildOutcome outcome = BuildDatabase(settings);

  // Interrupted: the old database stays; 130 as for a command ended by SIGINT.
  constexpr int kInterrupted = 128 + SIGINT;
  switch (outcome) {
    case BuildOutcome::Completed:
      Err(BuildSummary(lines, took.elapsed(), tally.Read, tally.Kept));
      return 0;
    case BuildOutcome::CancelledInWalk:
    case BuildOutcome::CancelledInTags:
      Err(QStringLiteral("norvik-cli: build cancelled; the database was not changed\n"));
      return kInterrupted;
    case BuildOutcome::Locked: return 4;  // the prompt has printed the one line
    case BuildOutcome::OpenFailed:
    case BuildOutcome::WriteFailed:
    case BuildOutcome::AlreadyRunning:
    case BuildOutcome::Terminated: break;
  }
  return 1;
}

}  // namespace norvik::cli
