// The database build and its menu command.
#include "db/build.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <chrono>
#include <optional>
#include <vector>

#include "common/canceltoken.h"
#include "common/parallelrunner.h"
#include "common/programfolder.h"
#include "db/buildcancel.h"
#include "db/dbfile.h"
#include "db/dbtexts.h"
#include "db/dbindex.h"
#include "db/eventpacer.h"
#include "db/linekeeper.h"
#include "db/pausepoint.h"
#include "db/recordpipeline.h"
#include "db/writeback.h"
#include "db/trackrecord.h"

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

// The last build's index, loaded and checked on a thread of its own while the walk runs.
class IndexLoading {
 public:
  IndexLoading(const QString& databasePath, const IndexScope& scope, const CancelToken& cancel)
      : thread_(1,
                [databasePath, scope, &cancel] {
                  return [databasePath, scope, &cancel](std::size_t, std::unique_ptr<OldIndex>& index) {
                    index = OldIndex::Load(databasePath, scope, &cancel);
                  };
                },
                Background()) {}

  // The index, once loaded; null when it cannot be used (or the cancel token stopped the
  // load). Lets events run meanwhile, at the build's pace, so that the window stays usable
  // while a large database is checked.
  std::unique_ptr<OldIndex> Take(const std::function<void()>& processEvents) {
    WhileWaiting events;
    events.Interval = std::chrono::milliseconds(kBuildEventIntervalMs);
    events.Run = processEvents;
    std::unique_ptr<OldIndex>* index = thread_.Take(0, &events);
    return index != nullptr ? std::move(*index) : nullptr;
  }

 private:
  static RunnerOptions Background() {
    RunnerOptions options;
    options.Workers = 1;
    return options;
  }
  ParallelRunner<std::unique_ptr<OldIndex>> thread_;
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

[[noreturn]] void EndProgramNow() {
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);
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

// One build, with the lock held: the walk, the new database's opening, the tag phase, the
// commit and the closing message, each a step of its own.
class BuildRun {
 public:
  BuildRun(const BuildSettings& settings, UserPrompt& prompt, CancelToken& cancel)
      : settings_(settings),
        prompt_(prompt),
        cancel_(cancel),
        view_(settings.View != nullptr ? *settings.View : noView_),
        ownLister_(settings.Lister == nullptr ? MakePlatformLister() : nullptr),
        walk_{settings.Lister != nullptr ? *settings.Lister : *ownLister_, view_,
              settings.ProcessEvents,
              settings.OnWalkError ? settings.OnWalkError
                                   : WalkErrorHandler([&prompt](const WalkError& error) {
                                       return AskAboutWalkError(prompt, error);
                                     })},
        workers_(settings.Workers > 0 ? settings.Workers : RecordPipeline::DefaultWorkers()),
        scope_{settings.Folder, settings.SubFolders != SubFolderState::Clear},
        database_(settings.DatabasePath) {}
  BuildRun(const BuildRun&) = delete;
  BuildRun& operator=(const BuildRun&) = delete;

  BuildOutcome Run() {
    if (const std::optional<BuildOutcome> stopped = Walk()) return *stopped;
    if (!OpenDatabase()) return BuildOutcome::OpenFailed;
    PausePoint("tags");
    if (const std::optional<BuildOutcome> stopped = ReadTags()) return *stopped;
    return Commit();
  }

 private:
  // Every way out hides the window and drops the search's copy of the database.
  BuildOutcome Finish(BuildOutcome outcome) {
    view_.Hide();
    if (settings_.DiscardCache) settings_.DiscardCache();
    return outcome;
  }

  // Begins the new index, loads the old one meanwhile and walks the tree; the outcome when
  // the build stops there.
  std::optional<BuildOutcome> Walk() {
    // The new index is begun before the walk: the time of its temporary file, earlier than
    // every file's facts are taken, is the one the next update compares against.
    indexing_ = index_.Open(settings_.DatabasePath, scope_);
    std::optional<IndexLoading> loading;
    if (!settings_.Full) loading.emplace(settings_.DatabasePath, scope_, cancel_);

    view_.SetCaption(dbtexts::WalkCaption());
    view_.SetProgress(0, 0);
    view_.Show();

    walk_.ReadModified = false;  // nothing of the build uses it, and it costs a call per file
    walk_.Cancel = &cancel_;
    if (settings_.Lister == nullptr) {
      // Folders are listed ahead on as many threads as the tag phase reads on.
      walk_.ListingThreads = workers_;
      walk_.MakeLister = MakePlatformLister;
    }
    const QStringList extensions{TrackExtension()};
    GetFileList(settings_.Folder, files_, extensions, settings_.SubFolders, walk_);
    if (walk_.Terminated) {
      index_.Discard();
      if (settings_.Terminate) settings_.Terminate();
      else EndProgramNow();
      return Finish(BuildOutcome::Terminated);
    }
    walk_.Entered = {};
    if (cancel_.Cancelled()) return Finish(BuildOutcome::CancelledInWalk);
    old_ = loading ? loading->Take(settings_.ProcessEvents) : nullptr;
    if (cancel_.Cancelled()) return Finish(BuildOutcome::CancelledInWalk);
    return std::nullopt;
  }

  // The new database goes to a temporary file beside the old one, which it replaces only
  // when complete. Anything but a regular file there (a folder, a device, a FIFO) is never
  // replaced. False, with the box shown, when it cannot be opened.
  bool OpenDatabase() {
    database_.setDirectWriteFallback(false);
    if (CheckDatabasePlace(settings_.DatabasePath) != DatabasePlaceProblem::None ||
        !database_.open(QIODevice::WriteOnly)) {
      files_ = {};
      view_.Hide();
      prompt_.ShowMessage(dbtexts::OpenFailedMessage());
      if (settings_.DiscardCache) settings_.DiscardCache();
      return false;
    }
    return true;
  }

  // Whatever ends the tag phase before its end discards the temporary file; the window is
  // hidden after that.
  BuildOutcome EndTags(BuildOutcome outcome) {
    records_.reset();
    index_.Discard();
    database_.cancelWriting();
    database_.commit();  // after cancelWriting: removes the temporary file, keeps the old one
    return Finish(outcome);
  }

  // Writes the batch and hands its bytes on; false when the write failed. Flushed, the
  // file meets a full disk at this batch; otherwise when its buffer fills. The batch after
  // each event pass is flushed, so a failure stops the build within the window's pace
  // (every batch when a pass is made for every file), while a build on many cores makes
  // one system write per buffer, not one per batch.
  bool WriteBatch(bool flush) {
    if (!WriteDbLines(&batch_, 1, database_, prompt_, flush)) return false;
    writeBack_.Written(database_.handle(), database_.pos() - database_.bytesToWrite());
    if (settings_.OnBytesWritten && !batch_.isEmpty()) settings_.OnBytesWritten(batch_);
    batch_.resize(0);
    return true;
  }

  // The tag phase: every file's line, copied or read, written in batches; the outcome when
  // the build stops there.
  std::optional<BuildOutcome> ReadTags() {
    view_.SetCaption(dbtexts::TagCaption());
    // An update first decides on every core which files keep their old line (a stat each);
    // only the others go through the pipeline. Their tags are read ahead on every core, and
    // the lines come back in list order, each with the facts of its file for the new index.
    if (old_) {
      kept_.emplace(*old_);
      // What the walk's listing told of a file (where it told anything) is taken where the
      // file's folder has not changed since this build began.
      const FolderUnchanged unchanged = [this](const FileStat& folder) {
        return index_.EarlierThanStart(folder);
      };
      if (!kept_->Decide(files_, workers_, settings_.ProcessEvents, unchanged, cancel_))
        return EndTags(BuildOutcome::CancelledInTags);
      if (kept_->AllInPlace(files_)) {
        // Nothing changed: the old database is this build's, line for line, and nothing is
        // written (Commit leaves it and its index as they are).
        unchanged_ = true;
        tally_.Updated = true;
        tally_.Kept = qint64(old_->Entries());
        const qint64 count = static_cast<qint64>(files_.size());
        view_.SetProgress(count, count);
        if (settings_.ProcessEvents) settings_.ProcessEvents();
        kept_.reset();
        return std::nullopt;
      }
      for (std::size_t i = 0; i < files_.size(); ++i) {
        if (kept_->Entry(i) == nullptr) toRead_.push_back(files_[i]);
      }
    }
    records_.emplace(old_ ? toRead_ : files_, workers_, RecordPipeline::kDefaultWindow,
                     indexing_ ? &keeper_ : nullptr);
    tally_.Updated = old_ != nullptr;
    const qint64 count = static_cast<qint64>(files_.size());
    EventPacer pacer(settings_.EventIntervalMs);
    for (qint64 j = 0; j < count; ++j) {
      // Kept lines that follow one another come in one copy, unless every file has its
      // event pass.
      const std::size_t most = pacer.EveryItem() ? 1 : std::size_t(count - j);
      if (const std::optional<BuildOutcome> stopped = TakeLines(j, most)) return stopped;
      if (pacer.Due()) {
        // The label names the file last read (in a full build, every file); the bar counts
        // copied lines too.
        if (!reading_.isEmpty()) view_.SetLabel(reading_ + suffix_);
        view_.SetProgress(j + 1, count);
        if (settings_.ProcessEvents) settings_.ProcessEvents();
        pacer.Passed();
        flushNext_ = true;
      }
      if (filled_ >= kBatchSize) {
        if (!WriteBatch(flushNext_)) return EndTags(BuildOutcome::WriteFailed);
        flushNext_ = false;
        filled_ = 0;
      }
    }
    // The final partial batch, flushed. A failure here is a failed build as much as one in
    // the loop.
    if (filled_ > 0 && !WriteBatch(true)) {
      return EndTags(BuildOutcome::WriteFailed);
    }
    // The workers are done; none holds the old database open any more while it is replaced.
    records_.reset();
    kept_.reset();
    return std::nullopt;
  }

  // Adds the line of list entry j to the batch, copied or read, and when it is copied the
  // copied lines of up to most - 1 entries after it whose old lines follow it in the old
  // database (j then is the last one's); the outcome when the build stops there.
  std::optional<BuildOutcome> TakeLines(qint64& j, std::size_t most) {
    FileEntry& entry = files_[static_cast<std::size_t>(j)];
    const HeldEntry* keptEntry = kept_ ? kept_->Entry(static_cast<std::size_t>(j)) : nullptr;
    if (entry.Path.isEmpty() && keptEntry == nullptr) return std::nullopt;
    if (cancel_.Cancelled()) return EndTags(BuildOutcome::CancelledInTags);  // unwritten records drop
    if (keptEntry != nullptr) {
      // Read a moment ago when it was decided on: failing now, the old database is no
      // longer readable, and nothing is replaced.
      const std::size_t run = kept_->Take(static_cast<std::size_t>(j), most, batch_,
                                          indexing_ ? &index_ : nullptr);
      if (run == 0) {
        prompt_.ShowMessage(dbtexts::OldDatabaseUnreadableMessage());
        return EndTags(BuildOutcome::WriteFailed);
      }
      tally_.Kept += qint64(run);
      filled_ += int(run);
      j += qint64(run) - 1;
      return std::nullopt;
    }
    LineFacts facts;
    const qsizetype before = batch_.size();
    // In a full build the entry is the pipeline's once the next line is taken; a worker
    // empties it later.
    records_->TakeInto(old_ ? nextRead_++ : static_cast<std::size_t>(j), batch_, &facts);
    ++tally_.Read;
    reading_ = entry.Path;
    if (batch_.size() == before) {
      // It vanished or could not be read since the walk: no row of empty fields for it.
      walk_.Skipped.push_back(SkippedName{std::move(entry.Path), UnusableReason::Unreadable});
    } else {
      if (indexing_)
        index_.Add(facts.Stat, facts.Reusable, batch_.size() - before, facts.PathBytes);
      ++filled_;
      ++lines_;
    }
    // An update's list is the writer's own (the pipeline reads a copy): it keeps nothing of
    // a file whose line is made.
    if (old_) entry = FileEntry();
    return std::nullopt;
  }

  // Flushed, synced to the disk and renamed over the old database, then the index; the
  // closing message names what had to be left out.
  BuildOutcome Commit() {
    if (unchanged_) return LeaveAsItIs();
    errno = 0;
    if (!database_.commit()) {
      const int systemError = errno;
      index_.Discard();
      prompt_.ShowMessage(WriteErrorText(database_, systemError));
      return Finish(BuildOutcome::WriteFailed);
    }
    // Written after the database, so an index is never newer than its database; one that
    // cannot be written leaves the old one, which no longer matches.
    if (indexing_) index_.Commit(settings_.DatabasePath);
    return Completed();
  }

  // An update that found nothing changed: the temporary files go, the database and its
  // index stay as they are. The old index's time is the one every kept file's times were
  // found earlier than, so it still tells the next update which files to read again.
  BuildOutcome LeaveAsItIs() {
    index_.Discard();
    database_.cancelWriting();
    database_.commit();  // after cancelWriting: removes the temporary file, keeps the old one
    tally_.Unchanged = true;
    return Completed();
  }

  BuildOutcome Completed() {
    // An update's list still holds the paths of the files whose lines were copied (a full
    // build's workers have let go of each path as they went).
    if (old_) ReleasePaths(files_, workers_);
    tally_.Lines = tally_.Kept + lines_;
    if (settings_.Tally != nullptr) *settings_.Tally = tally_;
    const BuildOutcome outcome = Finish(BuildOutcome::Completed);
    ReportSkipped();
    return outcome;
  }

  // What had to be left out: the walk's names, then the files that could not be read.
  void ReportSkipped() {
    const std::vector<SkippedName>& left = walk_.Skipped;
    if (left.empty()) return;
    if (settings_.OnSkippedNames) settings_.OnSkippedNames(left);
    else prompt_.ShowMessage(SkippedNamesMessage(left), QString(), PromptButtons::Ok,
                             PromptIcon::Warning);
  }

  const BuildSettings& settings_;
  UserPrompt& prompt_;
  CancelToken& cancel_;  // the build's: read after each event pass and before every file
  NullProgressView noView_;
  ProgressView& view_;
  std::unique_ptr<FolderLister> ownLister_;  // when the settings give no lister
  WalkContext walk_;
  const int workers_;
  const IndexScope scope_;
  IndexWriter index_;
  bool indexing_ = false;
  std::vector<FileEntry> files_;
  std::unique_ptr<OldIndex> old_;  // the last build's index, when an update can use it
  // The workers have descriptor tables of their own, so they end (records_ is the last
  // member) before the temporary file and the lock are closed.
  QSaveFile database_;
  // The tag phase. The pipeline's list and keeper outlive it.
  std::vector<FileEntry> toRead_;  // an update's files whose tags are read, in list order
  const LineKeeper keeper_{};
  std::optional<KeptLines> kept_;
  std::size_t nextRead_ = 0;  // an update's next index in toRead_
  BuildTally tally_;
  qint64 lines_ = 0;         // lines made from tags read
  bool unchanged_ = false;   // an update that keeps every line in its place writes nothing
  QString reading_;  // the last file whose tags were read, which the label names
  const QString suffix_ = dbtexts::TagLabelSuffix();
  // The batch: the lines of ten records one after the other, as WriteDbBatch would write
  // them (its buffer is kept from batch to batch).
  QByteArray batch_;
  int filled_ = 0;
  bool flushNext_ = true;
  // Each MiB written goes on to the disk while the build runs, so that the sync before the
  // rename has little left to wait for.
  WriteBackPacer writeBack_{qint64(1) << 20};
  std::optional<RecordPipeline> records_;
};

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
  BuildRun run(settings, prompt, cancel);
  return run.Run();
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
