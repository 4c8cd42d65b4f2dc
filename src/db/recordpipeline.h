// The tags of the build's file list read on several threads ahead of the writer.
//
// MakeTrackRecord depends on nothing but its file, so worker threads make the records of
// the list, and their database lines, while the caller takes the lines strictly in list
// order. The list goes out in batches of kBatch entries, as the items of a ParallelRunner
// (common/parallelrunner.h): a worker takes the next batch, makes its lines and hands the
// whole batch over at once, so either side is woken at most once per batch. The window
// holds whole batches, at least four per worker, so that a writer held up for a moment (by
// a busy machine) finds the workers still busy rather than each waiting to be woken.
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
#include <memory>
#include <vector>

#include "common/parallelrunner.h"

#include "db/linekeeper.h"
#include "db/trackrecord.h"
#include "tags/tagfile.h"

namespace norvik {

class RecordPipeline {
 public:
  // Starts workers threads over files, which must outlive the pipeline. The caller may
  // use an entry (move its path out, too) until it takes the next line; the entry is then
  // emptied a little later, by a worker, a thread that has time for it rather than the
  // writer's (workers <= 1: by TakeInto, which then makes each line on the caller's
  // thread). At most window lines (rounded up to whole batches, and at least four batches
  // per worker) wait made and not yet taken. With keeper, each line is made by it and comes
  // with the facts of its file (what the update index needs).
  RecordPipeline(std::vector<FileEntry>& files, int workers, std::size_t window,
                 const LineKeeper* keeper = nullptr);
  // Stops the workers after the file each is reading, and waits for them.
  ~RecordPipeline();
  RecordPipeline(const RecordPipeline&) = delete;
  RecordPipeline& operator=(const RecordPipeline&) = delete;

  // Appends the database line of files[index] (DbLineBytes of its record with the entry's
  // Path; nothing for a file that could not be opened or read) to out, waiting for it when
  // it is not made yet. Indexes are taken in order: 0, 1, 2, ... (entries may be passed
  // over). The bytes are copied out of the window, so that the line itself stays where it
  // was made and goes with the worker that reuses its place. facts, when given, receives
  // the keeper's facts of the line.
  void TakeInto(std::size_t index, QByteArray& out, LineFacts* facts = nullptr);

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
  // The lines of one batch, made in the runner's place for it: the buffers of a place stay
  // from batch to batch.
  struct Batch {
    std::vector<QByteArray> Lines;
    std::vector<LineFacts> Facts;  // beside Lines, with a keeper
  };

  // The work of one worker thread, with its handles.
  ParallelRunner<Batch>::Work MakeWork();
  // The line of files_[index] on the calling thread, with that thread's handles.
  QByteArray MakeLine(std::size_t index, FolderHandle& folder, LineKeeper::Worker& keep,
                      LineFacts& facts) const;

  std::vector<FileEntry>& files_;
  const LineKeeper* keeper_;
  std::size_t places_ = 0;  // batches in the window
  std::size_t next_ = 0;    // the writer's: the next index to take (alone: to empty)
  Batch* taken_ = nullptr;  // the batch of the line taken last
  std::atomic<bool> stop_{false};  // the pipeline ends: workers leave their batches
  FolderHandle callerFolder_;  // for lines made inside TakeInto, on the caller's thread
  LineKeeper::Worker callerKeep_;
  std::unique_ptr<ParallelRunner<Batch>> runner_;  // last: its workers use the rest
};

}  // namespace norvik
