// One build with its lock held, step by step.
#include "db/buildrun.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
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

// The last build's index, loaded and checked on a thread of its own while the walk runs.
class IndexLoading {
 public:
  IndexLoading(const QString& databasePath, const IndexScope& scope, const CancelToken& cancel)
      : thread_(1,
                [this, databasePath, scope, &cancel] {
                  return [this, databasePath, scope, &cancel](std::size_t,
                                                               std::unique_ptr<OldIndex>& index) {
                    index = OldIndex::Load(databasePath, scope, &cancel);
                    loaded_.store(true, std::memory_order_release);
                  };
                },
                Background()) {}

  // Whether Take would return at once.
  bool Ready() const { return loaded_.load(std::memory_order_acquire); }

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
  std::atomic<bool> loaded_{false};
  ParallelRunner<std::unique_ptr<OldIndex>> thread_;  // last: its thread uses the rest
};

[[noreturn]] void EndProgramNow() {
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);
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
    if (!database_.isOpen() && !OpenDatabase()) return BuildOutcome::OpenFailed;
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
  // the build stops there. A full build hands each folder's files on to the tag workers as
  // soon as the walk has taken the folder (FolderTaken).
  std::optional<BuildOutcome> Walk() {
    // The new index is begun before the walk: the time of its temporary file, earlier than
    // every file's facts are taken, is the one the next update compares against.
    indexing_ = index_.Open(settings_.DatabasePath, scope_);
    if (!settings_.Full) loading_.emplace(settings_.DatabasePath, scope_, cancel_);

    view_.SetCaption(dbtexts::WalkCaption());
    view_.SetProgress(0, 0);
    view_.Show();

    walk_.ReadModified = false;  // nothing of the build uses it, and it costs a call per file
    walk_.Cancel = &cancel_;
    if (settings_.Lister == nullptr) {
      // An update walks before it reads: its folders are listed ahead on as many threads as
      // the tag phase reads on. A full build reads while it walks, and the tag workers take
      // the cores: a quarter as many threads list fast enough for them (a thread lists
      // several times as many files as one reads), and with one worker a thread of its own
      // lists while the build's thread reads.
      const bool readsWhileWalking =
          settings_.Full || !QFileInfo::exists(IndexPathFor(settings_.DatabasePath));
      walk_.ListingThreads = readsWhileWalking ? (workers_ + 3) / 4 : workers_;
      walk_.MakeLister = MakePlatformLister;
    }
    walk_.OnFolderTaken = [this](std::size_t first, std::size_t end) { FolderTaken(first, end); };
    const QStringList extensions{TrackExtension()};
    GetFileList(settings_.Folder, files_, extensions, settings_.SubFolders, walk_);
    if (walk_.Terminated) {
      DiscardWritten();
      if (settings_.Terminate) settings_.Terminate();
      else EndProgramNow();
      return Finish(BuildOutcome::Terminated);
    }
    walk_.Entered = {};
    if (failedInWalk_) return EndTags(BuildOutcome::WriteFailed);  // its box was shown
    if (cancel_.Cancelled()) return EndTags(BuildOutcome::CancelledInWalk);
    if (loading_) old_ = loading_->Take(settings_.ProcessEvents);
    loading_.reset();
    if (cancel_.Cancelled()) return EndTags(BuildOutcome::CancelledInWalk);
    return std::nullopt;
  }

  // After each folder the walk has taken: in a full build its files go to the tag workers,
  // and while more than WalkLead files wait for their lines the oldest lines are written
  // (the walk's caption and labels stay; each file still has its event pass at the build's
  // pace). Whether the build is an update is known once the old index is loaded: until
  // then the files stay in the list.
  void FolderTaken(std::size_t, std::size_t) {
    if (!records_) {
      if (!streaming_) return;
      if (loading_) {
        if (!loading_->Ready()) return;
        old_ = loading_->Take(settings_.ProcessEvents);
        loading_.reset();
      }
      // An update decides after the walk which files keep their lines; a database that
      // cannot be opened is said after the walk, as without a walk going on.
      if (old_ || !OpenQuietly()) {
        streaming_ = false;
        return;
      }
      StartPipeline();
    }
    records_->Add(files_, 0, files_.size());
    files_.clear();
    while (records_->Added() - records_->Taken() > settings_.WalkLead) {
      if (cancel_.Cancelled()) return;  // the walk stops at its next folder
      AddReadLine();
      if (pacer_.Due()) {
        if (settings_.ProcessEvents) settings_.ProcessEvents();
        pacer_.Passed();
        flushNext_ = true;
      }
      if (filled_ >= kBatchSize && !WriteFilledBatch()) {
        failedInWalk_ = true;
        walk_.Stop = true;
        return;
      }
    }
  }

  void StartPipeline() {
    records_.emplace(workers_, RecordPipeline::kDefaultWindow, indexing_ ? &keeper_ : nullptr);
  }

  // The new database goes to a temporary file beside the old one, which it replaces only
  // when complete. Anything but a regular file there (a folder, a device, a FIFO) is never
  // replaced. False, with the box shown, when it cannot be opened.
  bool OpenDatabase() {
    if (!OpenQuietly()) {
      files_ = {};
      view_.Hide();
      prompt_.ShowMessage(dbtexts::OpenFailedMessage());
      if (settings_.DiscardCache) settings_.DiscardCache();
      return false;
    }
    return true;
  }

  // The same without the box.
  bool OpenQuietly() {
    database_.setDirectWriteFallback(false);
    return CheckDatabasePlace(settings_.DatabasePath) == DatabasePlaceProblem::None &&
           database_.open(QIODevice::WriteOnly);
  }

  // The tag workers stop and the temporary files go; the old database and index stay.
  void DiscardWritten() {
    records_.reset();
    index_.Discard();
    if (database_.isOpen()) {
      database_.cancelWriting();
      database_.commit();  // after cancelWriting: removes the temporary file, keeps the old one
    }
  }

  // Whatever ends the build before its end (in the walk too, once lines are written)
  // discards the temporary file; the window is hidden after that.
  BuildOutcome EndTags(BuildOutcome outcome) {
    DiscardWritten();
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
  // The full batch, flushed after an event pass.
  bool WriteFilledBatch() {
    if (!WriteBatch(flushNext_)) return false;
    flushNext_ = false;
    filled_ = 0;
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
    // A full build's files are the pipeline's (those of the folders taken before it began
    // too), and some of its lines may be written already; an update's are its own list.
    if (!records_) StartPipeline();
    if (old_) {
      records_->Add(toRead_, 0, toRead_.size());
    } else {
      records_->Add(files_, 0, files_.size());
      files_ = {};
    }
    records_->Close();
    tally_.Updated = old_ != nullptr;
    const qint64 count = static_cast<qint64>(old_ ? files_.size() : records_->Added());
    for (qint64 j = old_ ? 0 : qint64(records_->Taken()); j < count; ++j) {
      // Kept lines that follow one another come in one copy, unless every file has its
      // event pass.
      const std::size_t most = pacer_.EveryItem() ? 1 : std::size_t(count - j);
      if (const std::optional<BuildOutcome> stopped = TakeLines(j, most)) return stopped;
      if (pacer_.Due()) {
        // The label names the file last read (in a full build, every file the walk has not
        // seen written); the bar counts copied lines, and lines written during the walk, too.
        if (!reading_.isEmpty()) view_.SetLabel(reading_ + suffix_);
        view_.SetProgress(j + 1, count);
        if (settings_.ProcessEvents) settings_.ProcessEvents();
        pacer_.Passed();
        flushNext_ = true;
      }
      if (filled_ >= kBatchSize && !WriteFilledBatch()) return EndTags(BuildOutcome::WriteFailed);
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

  // Adds the line of file j to the batch, copied or read, and when it is copied the copied
  // lines of up to most - 1 entries after it whose old lines follow it in the old database
  // (j then is the last one's); the outcome when the build stops there.
  std::optional<BuildOutcome> TakeLines(qint64& j, std::size_t most) {
    if (cancel_.Cancelled()) return EndTags(BuildOutcome::CancelledInTags);  // unwritten records drop
    if (!old_) {
      AddReadLine();
      return std::nullopt;
    }
    FileEntry& entry = files_[static_cast<std::size_t>(j)];
    const HeldEntry* keptEntry = kept_ ? kept_->Entry(static_cast<std::size_t>(j)) : nullptr;
    if (entry.Path.isEmpty() && keptEntry == nullptr) return std::nullopt;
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
    AddReadLine();
    // An update's list is the writer's own (the pipeline reads a copy): it keeps nothing of
    // a file whose line is made.
    entry = FileEntry();
    return std::nullopt;
  }

  // Adds the pipeline's next line to the batch, with its entry in the new index; a file
  // that gave none is reported.
  void AddReadLine() {
    LineFacts facts;
    const qsizetype before = batch_.size();
    // The entry is the pipeline's; a worker frees it later.
    FileEntry& entry = records_->TakeNext(batch_, &facts);
    ++tally_.Read;
    reading_ = entry.Path;
    if (batch_.size() == before) {
      // It vanished or could not be read since the walk: no row of empty fields for it.
      if (!entry.Path.isEmpty())
        unreadable_.push_back(SkippedName{std::move(entry.Path), UnusableReason::Unreadable});
    } else {
      if (indexing_)
        index_.Add(facts.Stat, facts.Reusable, batch_.size() - before, facts.PathBytes);
      ++filled_;
      ++lines_;
    }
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
    std::vector<SkippedName>& left = walk_.Skipped;
    left.insert(left.end(), std::make_move_iterator(unreadable_.begin()),
                std::make_move_iterator(unreadable_.end()));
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
  std::optional<IndexLoading> loading_;  // while the walk runs
  // Whether the walk's folders may still go to the tag workers as they are taken (a full
  // build, once the index is known to be of no use).
  bool streaming_ = true;
  bool failedInWalk_ = false;  // a write failed while the walk went on
  // The workers have descriptor tables of their own, so they end (records_ is the last
  // member) before the temporary file and the lock are closed.
  QSaveFile database_;
  // The tag phase. The pipeline's list and keeper outlive it.
  std::vector<FileEntry> toRead_;  // an update's files whose tags are read, in list order
  const LineKeeper keeper_{};
  std::optional<KeptLines> kept_;
  std::vector<SkippedName> unreadable_;  // files whose lines could not be made, in list order
  BuildTally tally_;
  qint64 lines_ = 0;         // lines made from tags read
  bool unchanged_ = false;   // an update that keeps every line in its place writes nothing
  EventPacer pacer_{settings_.EventIntervalMs};  // the build's event passes after the walk's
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

BuildOutcome RunLockedBuild(const BuildSettings& settings, UserPrompt& prompt, CancelToken& cancel) {
  BuildRun run(settings, prompt, cancel);
  return run.Run();
}

}  // namespace norvik
