// The tags of the build's files read on several threads ahead of the writer.
//
// MakeTrackRecord depends on nothing but its file, so worker threads make the records of
// the files, and their database lines, while the caller takes the lines strictly in the
// order it handed the files on. Files are handed on while the walk still finds more
// (Add, folder by folder) and go out in batches of kBatch entries, as the items of a
// ParallelRunner (common/parallelrunner.h): a worker takes the next batch, makes its lines
// and hands the whole batch over at once, so either side is woken at most once per batch.
// A batch goes out once it is full (the last one when the caller closes the list, or when
// the writer reaches it). The window holds whole batches, at least four per worker, so
// that a writer held up for a moment (by a busy machine) finds the workers still busy
// rather than each waiting to be woken; batches beyond it wait, in order, until the writer
// lets go of one.
//
// Each worker has one file open at a time, and the folder of its last file until the
// pipeline ends, in a descriptor table of its own (descriptortable.h): the runner's workers
// live only as long as the pipeline, which must therefore end before the build closes its
// lock and its temporary file. Whatever runs on a worker (the making of a line) uses no
// descriptor but the ones it opens itself: one open before the workers started is closed in
// their tables, one opened later is not in them. Memory is shared as ever (bytes read or
// mapped before).
#pragma once

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "common/parallelrunner.h"

#include "db/linekeeper.h"
#include "db/trackrecord.h"
#include "tags/tagfile.h"

namespace norvik {

class RecordPipeline {
 public:
  // Works on workers threads, started with the first full batch (workers <= 1: none; each
  // line is then made on the caller's thread when it is taken). At most window lines (rounded up to whole batches, and at
  // least four batches per worker) wait made and not yet taken. With keeper, each line is
  // made by it and comes with the facts of its file (what the update index needs).
  RecordPipeline(int workers, std::size_t window, const LineKeeper* keeper = nullptr);
  // Stops the workers after the file each is reading, and waits for them.
  ~RecordPipeline();
  RecordPipeline(const RecordPipeline&) = delete;
  RecordPipeline& operator=(const RecordPipeline&) = delete;

  // Hands the entries files[first, end) on, after the ones handed on before; they are
  // moved out (the entries stay, empty). A batch that fills goes to the workers at once.
  void Add(std::vector<FileEntry>& files, std::size_t first, std::size_t end);
  // No more entries: the last batch, full or not, goes to the workers too.
  void Close();
  // The entries handed on, and the lines taken, so far.
  std::size_t Added() const { return added_; }
  std::size_t Taken() const { return taken_; }

  // Appends the database line of the next entry (the first not taken, in the order they
  // were added; Taken() < Added()) to out, waiting for it when it is not made yet: DbLineBytes
  // of its record with the entry's Path, nothing for a file that could not be opened or
  // read. The bytes are copied out of the window, so that the line itself stays where it was
  // made and goes with the worker that reuses its place. facts, when given, receives the
  // keeper's facts of the line. Returns the entry, which the caller may use (move its path
  // out, too) until it takes the next line; its memory is freed later, by a worker, a thread
  // that has time for it rather than the writer's (without workers: by the caller).
  FileEntry& TakeNext(QByteArray& out, LineFacts* facts = nullptr);

  // The line of one entry, as the workers make it (each with its own folder handle);
  // complete as MakeTrackRecord gives it.
  static QByteArray LineOf(const FileEntry& entry, FolderHandle* folder = nullptr,
                           bool* complete = nullptr);

  // The number of worker threads a build uses by default: one per core but the one the
  // writer needs (all of them on one or two cores).
  static int DefaultWorkers();
  // How many lines may be made ahead of the writer, at least.
  static constexpr std::size_t kDefaultWindow = 256;
  // The entries a worker takes, and hands over, at a time.
  static constexpr std::size_t kBatch = 128;

 private:
  // One batch's entries and their lines, made in the runner's place for it: the buffers of
  // a place stay from batch to batch.
  struct Batch {
    std::vector<FileEntry> Entries;
    std::vector<FileEntry> Done;  // the entries of the place's batch before, which the
                                  // worker frees
    std::vector<QByteArray> Lines;
    std::vector<LineFacts> Facts;  // beside Lines, with a keeper
  };
  using Entries = std::vector<FileEntry>;

  bool HasWorkers() const;
  void StartWorkers();
  // The work of one worker thread, with its handles.
  ParallelRunner<Batch>::Work MakeWork();
  // The line of entry on the calling thread, with that thread's handles.
  QByteArray MakeLine(const FileEntry& entry, FolderHandle& folder, LineKeeper::Worker& keep,
                      LineFacts& facts) const;
  // The batch being filled goes to the full ones.
  void EndFilling();
  // Full batches go to the workers, in order, as far as the window has room.
  void HandOut();
  // The next batch the writer takes from, once the one it holds is taken whole.
  void NextBatch();

  const LineKeeper* keeper_;
  const int workers_;
  const std::size_t window_;
  Entries filling_;           // the batch being filled
  std::deque<Entries> full_;  // full batches not handed out yet
  std::size_t added_ = 0;
  std::size_t taken_ = 0;
  std::size_t handedOut_ = 0;  // batches given to the runner (its tickets 0, 1, ...)
  std::size_t takenBatches_ = 0;
  Batch* held_ = nullptr;  // the batch the writer takes from
  std::size_t heldNext_ = 0;
  std::atomic<bool> stop_{false};  // the pipeline ends: workers leave their batches
  // Without workers: the batch the caller takes from, and its handles.
  Batch own_;
  FolderHandle callerFolder_;
  LineKeeper::Worker callerKeep_;
  std::unique_ptr<ParallelRunner<Batch>> runner_;  // last: its workers use the rest
};

}  // namespace norvik
