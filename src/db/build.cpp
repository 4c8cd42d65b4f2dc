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
#include "db/dbindex.h"
#include "db/eventpacer.h"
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

QString WalkCaption() {
  return QStringLiteral("\u30D5\u30A9\u30EB\u30C0\u306E\u60C5\u5831\u3092\u53D6\u5F97\u4E2D");
}
QString TagCaption() {
  return QStringLiteral("ID3\u30BF\u30B0\u60C5\u5831\u3092\u53D6\u5F97\u4E2D");
}
QString TagLabelSuffix() { return QStringLiteral("\u3092\u8ABF\u3079\u3066\u3044\u307E\u3059"); }
QString OpenFailedMessage() {
  // データーベースファイルをオープンできません。フォルダが書込み禁止になっていないか確認してください
  return QStringLiteral(
      "\u30C7\u30FC\u30BF\u30FC\u30D9\u30FC\u30B9\u30D5\u30A1\u30A4\u30EB\u3092\u30AA\u30FC"
      "\u30D7\u30F3\u3067\u304D\u307E\u305B\u3093\u3002\u30D5\u30A9\u30EB\u30C0\u304C\u66F8"
      "\u8FBC\u307F\u7981\u6B62\u306B\u306A\u3063\u3066\u3044\u306A\u3044\u304B\u78BA\u8A8D"
      "\u3057\u3066\u304F\u3060\u3055\u3044");
}
QString OldDatabaseUnreadableMessage() {
  // 前回のデータベースを読み込めませんでした。データベース再作成(全ファイル読み直し)で作り直してください
  return QStringLiteral(
      "\u524D\u56DE\u306E\u30C7\u30FC\u30BF\u30D9\u30FC\u30B9\u3092\u8AAD\u307F"
      "\u8FBC\u3081\u307E\u305B\u3093\u3067\u3057\u305F\u3002") +
         RebuildCommandTitle() +
         QStringLiteral("\u3067\u4F5C\u308A\u76F4\u3057\u3066\u304F\u3060\u3055\u3044");
}
QString BuildLockedMessage() {
  // データベースを作成中です。しばらくしてからもう一度お試しください
  return QStringLiteral(
      "\u30C7\u30FC\u30BF\u30D9\u30FC\u30B9\u3092\u4F5C\u6210\u4E2D\u3067\u3059\u3002"
      "\u3057\u3070\u3089\u304F\u3057\u3066\u304B\u3089\u3082\u3046\u4E00\u5EA6\u304A"
      "\u8A66\u3057\u304F\u3060\u3055\u3044");
}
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
    QString part = QStringLiteral("\u6B21\u306E ") + QString::number(group.size()) + heading + lineEnd;
    constexpr std::size_t kShown = 10;
    for (std::size_t i = 0; i < group.size() && i < kShown; ++i) part += group[i]->Path + lineEnd;
    if (group.size() > kShown) {
      // ほか N 件
      part += QStringLiteral("\u307B\u304B ") + QString::number(group.size() - kShown) +
              QStringLiteral(" \u4EF6") + lineEnd;
    }
    return part;
  };
  QString text;
  if (!names.empty()) {
    // 次の N 件は名前を扱えないため、データベースに入っていません:
    text += list(QStringLiteral(" \u4EF6\u306F\u540D\u524D\u3092\u6271\u3048\u306A\u3044"
                                "\u305F\u3081\u3001\u30C7\u30FC\u30BF\u30D9\u30FC\u30B9"
                                "\u306B\u5165\u3063\u3066\u3044\u307E\u305B\u3093:"),
                 names);
  }
  if (!unreadable.empty()) {
    if (!text.isEmpty()) text += lineEnd;
    // 次の N 件は開けないか読み込めなかったため、データベースに入っていません:
    text += list(QStringLiteral(" \u4EF6\u306F\u958B\u3051\u306A\u3044\u304B\u8AAD\u307F"
                                "\u8FBC\u3081\u306A\u304B\u3063\u305F\u305F\u3081\u3001"
                                "\u30C7\u30FC\u30BF\u30D9\u30FC\u30B9\u306B\u5165\u3063"
                                "\u3066\u3044\u307E\u305B\u3093:"),
                 unreadable);
  }
  if (!names.empty()) {
    text += lineEnd + UnusableNameHint();
    if (lineBreaks) {
      // 改行やタブを含む名前は、名前を変えると読み込めます。
      text += lineEnd + QStringLiteral("\u6539\u884C\u3084\u30BF\u30D6\u3092\u542B\u3080"
                                       "\u540D\u524D\u306F\u3001\u540D\u524D\u3092\u5909"
                                       "\u3048\u308B\u3068\u8AAD\u307F\u8FBC\u3081\u307E"
                                       "\u3059\u3002");
    }
  }
  return text;
}
QString BuildCommandTitle() {
  return QStringLiteral("\u30C7\u30FC\u30BF\u30D9\u30FC\u30B9\u4F5C\u6210");
}
QString BuildCommandQuestion() {
  // データベースを作成更新します。よろしいですか?
  return QStringLiteral(
      "\u30C7\u30FC\u30BF\u30D9\u30FC\u30B9\u3092\u4F5C\u6210\u66F4\u65B0\u3057\u307E\u3059"
      "\u3002\u3088\u308D\u3057\u3044\u3067\u3059\u304B?");
}

QString RebuildCommandTitle() {
  // データベース再作成(全ファイル読み直し)
  return QStringLiteral(
      "\u30C7\u30FC\u30BF\u30D9\u30FC\u30B9\u518D\u4F5C\u6210(\u5168\u30D5\u30A1"
      "\u30A4\u30EB\u8AAD\u307F\u76F4\u3057)");
}
QString RebuildCommandQuestion() {
  // すべてのファイルのタグを読み直してデータベースを作成します。よろしいですか?
  return QStringLiteral(
      "\u3059\u3079\u3066\u306E\u30D5\u30A1\u30A4\u30EB\u306E\u30BF\u30B0\u3092"
      "\u8AAD\u307F\u76F4\u3057\u3066\u30C7\u30FC\u30BF\u30D9\u30FC\u30B9\u3092"
      "\u4F5C\u6210\u3057\u307E\u3059\u3002\u3088\u308D\u3057\u3044\u3067\u3059"
      "\u304B?");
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

BuildOutcome BuildDatabase(const BuildSettings& settings) {
  if (g_running) return BuildOutcome::AlreadyRunning;
  NoPrompt noPrompt;
  UserPrompt& prompt = settings.Prompt != nullptr ? *settings.Prompt : noPrompt;

  // A database that cannot be written is said at once, not after a walk of the whole tree.
  if (CheckDatabasePlace(settings.DatabasePath) != DatabasePlaceProblem::None) {
    prompt.ShowMessage(OpenFailedMessage());
    if (settings.DiscardCache) settings.DiscardCache();
    return BuildOutcome::OpenFailed;
  }
  // Held to the end of the build. A lock that cannot be made for another reason is not
  // kept: where the database cannot be written either, the open failure says so.
  QLockFile lock(settings.DatabasePath + QStringLiteral(".lock"));
  lock.setStaleLockTime(0);  // only a dead owner makes a lock stale, never its age
  if (lock.tryLock(0)) {
    RemoveLeftoverTemporaries(settings.DatabasePath);
    RemoveLeftoverTemporaries(IndexPathFor(settings.DatabasePath));
  } else if (lock.error() == QLockFile::LockFailedError) {
    prompt.ShowMessage(BuildLockedMessage());
    return BuildOutcome::Locked;
  }
  const RunningMark running;

  NullProgressView noView;
  ProgressView& view = settings.View != nullptr ? *settings.View : noView;
  std::unique_ptr<FolderLister> ownLister;
  FolderLister* lister = settings.Lister;
  if (lister == nullptr) {
    ownLister = MakePlatformLister();
    lister = ownLister.get();
  }
  const auto processEvents = [&settings] {
    if (settings.ProcessEvents) settings.ProcessEvents();
  };
  // Every way out hides the window and drops the search's copy of the database.
  const auto finish = [&](BuildOutcome outcome) {
    view.Hide();
    if (settings.DiscardCache) settings.DiscardCache();
    return outcome;
  };

  // The build's own token unless its caller gave one; the window's Cancel sets it.
  CancelToken ownCancel;
  CancelToken& cancel = settings.Cancel != nullptr ? *settings.Cancel : ownCancel;
  const RunningBuildToken runningToken(cancel);
  std::vector<FileEntry> files;
  const QStringList extensions{TrackExtension()};

  // The new index is begun before the walk: the time of its temporary file, earlier than
  // every file's facts are taken, is the one the next update compares against.
  const IndexScope scope{settings.Folder, settings.SubFolders >= 1};
  IndexWriter index;
  const bool indexing = index.Open(settings.DatabasePath, scope);
  std::optional<IndexLoading> loading;
  if (!settings.Full) loading.emplace(settings.DatabasePath, scope, cancel);

  view.SetCaption(WalkCaption());
  view.SetProgress(0, 0);
  view.Show();

  WalkContext walk{*lister, view, settings.ProcessEvents,
                   settings.OnWalkError
                       ? settings.OnWalkError
                       : WalkErrorHandler([&prompt](const WalkError& error) {
                           return AskAboutWalkError(prompt, error);
                         })};
  walk.ReadModified = false;  // nothing of the build uses it, and it costs a call per file
  walk.Cancel = &cancel;
  const int workers = settings.Workers > 0 ? settings.Workers : RecordPipeline::DefaultWorkers();
  if (settings.Lister == nullptr) {
    // Folders are listed ahead on as many threads as the tag phase reads on.
    walk.ListingThreads = workers;
    walk.MakeLister = MakePlatformLister;
  }
  GetFileList(settings.Folder, files, extensions, settings.SubFolders, walk);
  if (walk.Terminated) {
    index.Discard();
    if (settings.Terminate) settings.Terminate();
    else EndProgramNow();
    return finish(BuildOutcome::Terminated);
  }
  walk.Entered = {};
  if (cancel.Cancelled()) return finish(BuildOutcome::CancelledInWalk);
  const std::unique_ptr<OldIndex> old = loading ? loading->Take(settings.ProcessEvents) : nullptr;
  if (cancel.Cancelled()) return finish(BuildOutcome::CancelledInWalk);

  const qint64 count = static_cast<qint64>(files.size());
  // The new database goes to a temporary file beside the old one, which it replaces only
  // when complete. Anything but a regular file there (a folder, a device, a FIFO) is never
  // replaced.
  QSaveFile database(settings.DatabasePath);
  database.setDirectWriteFallback(false);
  if (CheckDatabasePlace(settings.DatabasePath) != DatabasePlaceProblem::None ||
      !database.open(QIODevice::WriteOnly)) {
    files = {};
    view.Hide();
    prompt.ShowMessage(OpenFailedMessage());
    if (settings.DiscardCache) settings.DiscardCache();
    return BuildOutcome::OpenFailed;
  }

  // The tags are read ahead on every core; the records come back in list order. The
  // workers have descriptor tables of their own, so they end before the temporary file and
  // the lock are closed.
  // The pipeline's list and keeper outlive it.
  std::vector<FileEntry> toRead;  // an update's files whose tags are read, in list order
  const LineKeeper keeper;
  std::optional<RecordPipeline> records;
  // Whatever ends the tag phase before its end discards the temporary file; the window is
  // hidden after that.
  const auto endTags = [&](BuildOutcome outcome) {
    records.reset();
    index.Discard();
    database.cancelWriting();
    database.commit();  // after cancelWriting: removes the temporary file, keeps the old one
    return finish(outcome);
  };
  view.SetCaption(TagCaption());
  const QString suffix = TagLabelSuffix();
  // An update first decides on every core which files keep their old line (a stat each);
  // only the others go through the pipeline. Their tags are read ahead on every core, and
  // the lines come back in list order, each with the facts of its file for the new index.
  std::optional<KeptLines> kept;
  if (old) {
    kept.emplace(*old);
    if (!kept->Decide(files, workers, settings.ProcessEvents, cancel))
      return endTags(BuildOutcome::CancelledInTags);
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!files[i].Path.isEmpty()) toRead.push_back(files[i]);
    }
  }
  records.emplace(old ? toRead : files, workers, RecordPipeline::kDefaultWindow,
                  indexing ? &keeper : nullptr);
  std::size_t nextRead = 0;  // an update's next index in toRead
  BuildTally tally;
  tally.Updated = old != nullptr;
  QString reading;  // the last file whose tags were read, which the label names
  // The batch: the lines of ten records one after the other, as WriteDbBatch would write
  // them (its buffer is kept from batch to batch).
  QByteArray batch;
  int filled = 0;
  // Each MiB written goes on to the disk while the build runs, so that the sync before the
  // rename has little left to wait for.
  WriteBackPacer writeBack(qint64(1) << 20);
  // Writes the batch and hands its bytes on; false when the write failed. Flushed, the
  // file meets a full disk at this batch; otherwise when its buffer fills. The batch after
  // each event pass is flushed, so a failure stops the build within the window's pace
  // (every batch when a pass is made for every file), while a build on many cores makes
  // one system write per buffer, not one per batch.
  bool flushNext = true;
  const auto writeBatch = [&](bool flush) {
    if (!WriteDbLines(&batch, 1, database, prompt, flush)) return false;
    writeBack.Written(database.handle(), database.pos() - database.bytesToWrite());
    if (settings.OnBytesWritten && !batch.isEmpty()) settings.OnBytesWritten(batch);
    batch.resize(0);
    return true;
  };
  // What had to be left out: the walk's names, then the files that could not be read.
  std::vector<SkippedName>& left = walk.Skipped;
  EventPacer pacer(settings.EventIntervalMs);
  for (qint64 j = 0; j < count; ++j) {
    FileEntry& entry = files[static_cast<std::size_t>(j)];
    const IndexEntry* keptEntry = kept ? kept->Entry(static_cast<std::size_t>(j)) : nullptr;
    if (entry.Path.isEmpty() && keptEntry == nullptr) continue;
    if (cancel.Cancelled()) return endTags(BuildOutcome::CancelledInTags);  // unwritten records drop
    LineFacts facts;
    const qsizetype before = batch.size();
    if (keptEntry != nullptr) {
      // Read a moment ago when it was decided on: failing now, the old database is no
      // longer readable, and nothing is replaced.
      if (!kept->Take(*keptEntry, batch, facts)) {
        prompt.ShowMessage(OldDatabaseUnreadableMessage());
        return endTags(BuildOutcome::WriteFailed);
      }
      ++tally.Kept;
    } else {
      // In a full build the entry is the pipeline's once the next line is taken; a worker
      // empties it later.
      records->TakeInto(old ? nextRead++ : static_cast<std::size_t>(j), batch, &facts);
      ++tally.Read;
      reading = entry.Path;
    }
    if (batch.size() == before) {
      // It vanished or could not be read since the walk: no row of empty fields for it.
      left.push_back(SkippedName{std::move(entry.Path), UnusableReason::Unreadable});
    } else {
      if (indexing) index.Add(facts.Stat, facts.Reusable, batch.size() - before, facts.PathBytes);
      ++filled;
    }
    // An update's list is the writer's own (the pipeline reads a copy): it keeps nothing of
    // a file whose line is made.
    if (old) entry = FileEntry();
    if (pacer.Due()) {
      // The label names the file last read (in a full build, every file); the bar counts
      // copied lines too.
      if (!reading.isEmpty()) view.SetLabel(reading + suffix);
      view.SetProgress(j + 1, count);
      processEvents();
      pacer.Passed();
      flushNext = true;
    }
    if (filled == kBatchSize) {
      if (!writeBatch(flushNext)) return endTags(BuildOutcome::WriteFailed);
      flushNext = false;
      filled = 0;
    }
  }
  // The final partial batch, flushed. A failure here is a failed build as much as one in
  // the loop.
  if (filled > 0 && !writeBatch(true)) {
    return endTags(BuildOutcome::WriteFailed);
  }
  // The workers are done; none holds the old database open any more while it is replaced.
  records.reset();
  kept.reset();
  // Flushed, synced to the disk and renamed over the old database.
  errno = 0;
  if (!database.commit()) {
    const int systemError = errno;
    index.Discard();
    prompt.ShowMessage(WriteErrorText(database, systemError));
    return finish(BuildOutcome::WriteFailed);
  }
  // Written after the database, so an index is never newer than its database; one that
  // cannot be written leaves the old one, which no longer matches.
  if (indexing) index.Commit(settings.DatabasePath);
  if (settings.Tally != nullptr) *settings.Tally = tally;
  const BuildOutcome outcome = finish(BuildOutcome::Completed);
  if (!left.empty()) {
    if (settings.OnSkippedNames) settings.OnSkippedNames(left);
    else prompt.ShowMessage(SkippedNamesMessage(left), QString(), PromptButtons::Ok,
                            PromptIcon::Warning);
  }
  return outcome;
}

std::optional<BuildOutcome> RunBuildCommand(const BuildSettings& settings,
                                            const std::function<void(bool busy)>& setBusy,
                                            const std::function<void()>& repaint) {
  if (g_running) return BuildOutcome::AlreadyRunning;
  if (setBusy) setBusy(true);
  std::optional<BuildOutcome> outcome;
  const bool ok = settings.Prompt == nullptr ||
                  settings.Prompt->ShowMessage(
                      settings.Full ? RebuildCommandQuestion() : BuildCommandQuestion(),
                      settings.Full ? RebuildCommandTitle() : BuildCommandTitle(),
                      PromptButtons::OkCancel) == PromptAnswer::Ok;
  if (ok) {
    if (repaint) repaint();
    outcome = BuildDatabase(settings);
  }
  if (setBusy) setBusy(false);
  return outcome;
}

}  // namespace norvik
