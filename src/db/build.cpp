// The database build and its menu command.
#include "db/build.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <optional>
#include <vector>

#include "common/canceltoken.h"
#include "common/programfolder.h"
#include "db/buildcancel.h"
#include "db/buildrun.h"
#include "db/dbtexts.h"
#include "db/dbindex.h"
#include "db/pausepoint.h"

namespace norvik {
namespace {

bool g_running = false;

// Marks the build as running for as long as it lives.
class RunningMark {
 public:
  RunningMark() {
    g_running = true;
    emit BuildActivity::Instance().RunningChanged(true);
  }
  ~RunningMark() {
    g_running = false;
    emit BuildActivity::Instance().RunningChanged(false);
  }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;
};

// Stands in when the caller gave no prompt: nothing is shown, walk errors are skipped.
class NoPrompt final : public UserPrompt {
 public:
  PromptAnswer ShowMessage(const QString&, const QString&, PromptButtons buttons,
                           PromptIcon) override {
    return buttons == PromptButtons::RetryCancel ? PromptAnswer::Retry : PromptAnswer::Ok;
  }
  QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
  QString ChooseSaveFile(const QString&, const QString&, const QString&) override { return {}; }
};

// Whether name is one QSaveFile gives the temporary file of database: the database's name,
// a dot and six ASCII letters.
bool IsTemporaryName(const QString& name, const QString& database) {
  constexpr qsizetype kRandom = 6;
  if (name.size() != database.size() + 1 + kRandom || !name.startsWith(database) ||
      name.at(database.size()) != u'.')
    return false;
  for (qsizetype i = name.size() - kRandom; i < name.size(); ++i) {
    const char16_t c = name.at(i).unicode();
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
  }
  return true;
}

// A build that was killed where the system has no unnamed temporary files (FAT and exFAT,
// network shares, always on Windows) leaves its temporary file beside the database, where
// no one would remove it. Called with the lock held, so no other build is writing one.
void RemoveLeftoverTemporaries(const QString& databasePath) {
  const QFileInfo database(databasePath);
  const QString name = database.fileName();
  const QDir folder = database.absoluteDir();
  // Every name is tested, not a wildcard pattern: the database's own name may hold "[" or "*".
  const QFileInfoList candidates =
      folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  for (const QFileInfo& candidate : candidates) {
    if (candidate.isFile() && !candidate.isSymLink() && IsTemporaryName(candidate.fileName(), name))
      QFile::remove(candidate.absoluteFilePath());
  }
}

}  // namespace

QString SkippedNamesMessage(const std::vector<SkippedName>& skipped) {
  const QString lineEnd = QStringLiteral("\r\n");
  std::vector<const SkippedName*> names, unreadable;
  bool lineBreaks = false;
  for (const SkippedName& s : skipped) {
    (s.Reason == UnusableReason::Unreadable ? unreadable : names).push_back(&s);
    lineBreaks = lineBreaks || s.Reason == UnusableReason::LineBreakOrTab;
  }
  // The count, the first ten paths, and how many more.
  const auto list = [&lineEnd](const QString& heading, const std::vector<const SkippedName*>& group) {
    QString part = dbtexts::SkippedCountStart() + QString::number(group.size()) + heading + lineEnd;
    constexpr std::size_t kShown = 10;
    for (std::size_t i = 0; i < group.size() && i < kShown; ++i) part += group[i]->Path + lineEnd;
    if (group.size() > kShown) {
      part += dbtexts::SkippedMoreStart() + QString::number(group.size() - kShown) +
              dbtexts::SkippedMoreEnd() + lineEnd;
    }
    return part;
  };
  QString text;
  if (!names.empty()) text += list(dbtexts::SkippedNamesHeading(), names);
  if (!unreadable.empty()) {
    if (!text.isEmpty()) text += lineEnd;
    text += list(dbtexts::SkippedUnreadableHeading(), unreadable);
  }
  if (!names.empty()) {
    text += lineEnd + UnusableNameHint();
    if (lineBreaks) text += lineEnd + dbtexts::LineBreakNameHint();
  }
  return text;
}

DatabasePlaceProblem CheckDatabasePlace(const QString& databasePath) {
  const QFileInfo database(databasePath);
  if (database.exists() && !database.isFile()) return DatabasePlaceProblem::NotARegularFile;
  const QFileInfo folder(database.absolutePath());
  if (!folder.exists()) return DatabasePlaceProblem::FolderMissing;
  if (!folder.isDir()) return DatabasePlaceProblem::NotAFolder;
  if (!IsWritableFolder(folder.absoluteFilePath())) return DatabasePlaceProblem::FolderNotWritable;
  if (database.exists() && !database.isWritable()) return DatabasePlaceProblem::FileNotWritable;
  return DatabasePlaceProblem::None;
}

BuildActivity& BuildActivity::Instance() {
  static BuildActivity activity;
  return activity;
}

bool IsBuildRunning() { return g_running; }

namespace {

// Takes the lock beside the database, held by the caller to the end of the build, and
// removes what killed builds left; the outcome when another build holds it. A lock that
// cannot be made for another reason is not kept: where the database cannot be written
// either, the open failure says so.
std::optional<BuildOutcome> TakeBuildLock(QLockFile& lock, const QString& databasePath,
                                          UserPrompt& prompt) {
  lock.setStaleLockTime(0);  // only a dead owner makes a lock stale, never its age
  if (lock.tryLock(0)) {
    RemoveLeftoverTemporaries(databasePath);
    RemoveLeftoverTemporaries(IndexPathFor(databasePath));
  } else if (lock.error() == QLockFile::LockFailedError) {
    prompt.ShowMessage(dbtexts::BuildLockedMessage());
    return BuildOutcome::Locked;
  }
  return std::nullopt;
}

}  // namespace

BuildOutcome BuildDatabase(const BuildSettings& settings) {
  if (g_running) return BuildOutcome::AlreadyRunning;
  NoPrompt noPrompt;
  UserPrompt& prompt = settings.Prompt != nullptr ? *settings.Prompt : noPrompt;

  // A database that cannot be written is said at once, not after a walk of the whole tree.
  if (CheckDatabasePlace(settings.DatabasePath) != DatabasePlaceProblem::None) {
    prompt.ShowMessage(dbtexts::OpenFailedMessage());
    if (settings.DiscardCache) settings.DiscardCache();
    return BuildOutcome::OpenFailed;
  }
  QLockFile lock(settings.DatabasePath + QStringLiteral(".lock"));
  if (const std::optional<BuildOutcome> refused =
          TakeBuildLock(lock, settings.DatabasePath, prompt))
    return *refused;
  const RunningMark running;
  PausePoint("locked");
  // The build's own token unless its caller gave one; the window's Cancel sets it.
  CancelToken ownCancel;
  CancelToken& cancel = settings.Cancel != nullptr ? *settings.Cancel : ownCancel;
  const RunningBuildToken runningToken(cancel);
  return RunLockedBuild(settings, prompt, cancel);
}

std::optional<BuildOutcome> RunBuildCommand(const BuildSettings& settings,
                                            const std::function<void(bool busy)>& setBusy,
                                            const std::function<void()>& repaint) {
  if (g_running) return BuildOutcome::AlreadyRunning;
  if (setBusy) setBusy(true);
  std::optional<BuildOutcome> outcome;
  const bool ok = settings.Prompt == nullptr ||
                  settings.Prompt->ShowMessage(
                      settings.Full ? dbtexts::RebuildCommandQuestion() : dbtexts::BuildCommandQuestion(),
                      settings.Full ? dbtexts::RebuildCommandTitle() : dbtexts::BuildCommandTitle(),
                      PromptButtons::OkCancel) == PromptAnswer::Ok;
  if (ok) {
    if (repaint) repaint();
    outcome = BuildDatabase(settings);
  }
  if (setBusy) setBusy(false);
  return outcome;
}

}  // namespace norvik
