// The tags of the build's file list read on several threads ahead of the writer.
//
// MakeTrackRecord depends on nothing but its file, so worker threads make the records of
// the list, and their database lines, while the caller takes the lines strictly in list
// order. The list goes out in batches of kBatch entries: a worker takes the next batch,
// makes its lines and hands the whole batch over at once. A side that has to wait sleeps,
// and is woken once per batch by the side that ends its wait: the writer by the worker that
// finished the batch it waits for, a worker by the writer once it has taken the batch whose
// place in the window the worker's batch needs. The window holds whole batches, at least
// four per worker, so that a writer held up for a moment (by a busy machine) finds the
// workers still busy rather than each waiting to be woken.
//
// Each worker has one file open at a time, and the folder of its last file until the
// pipeline ends, in a descriptor table of its own (descriptortable.h): the workers live only
// as long as the pipeline, which must therefore end before the build closes its lock and its
// temporary file. Whatever runs on a worker (the making of a line) uses no descriptor but
// the ones it opens itself: one open before the workers started is closed in their tables,
// one opened later is not in them. Memory is shared as ever (bytes read or mapped before).
#pragma once

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
  // One place of the window, for one batch at a time.
  struct Place {
    std::atomic<bool> Ready{false};  // the batch's lines are made; cleared once taken
    std::atomic<int> Waiting{0};     // workers waiting for the batch before theirs to go
    std::condition_variable Taken;   // where they sleep
  };

  void Work();
  void WaitForBatch(std::size_t batch, Place& place);
  // The line of files_[index] on the calling thread, with that thread's handles.
  QByteArray MakeLine(std::size_t index, FolderHandle& folder, LineKeeper::Worker& keep,
                      LineFacts& facts) const;

  static constexpr std::size_t kNoBatch = ~std::size_t(0);

  std::vector<FileEntry>& files_;
  const LineKeeper* keeper_;
  std::size_t places_ = 0;    // batches in the window
  std::size_t capacity_ = 0;  // lines in the window: files[i] goes to lines_[i % capacity_]
  std::unique_ptr<QByteArray[]> lines_;
  std::unique_ptr<LineFacts[]> facts_;           // beside lines_, with a keeper
  std::unique_ptr<Place[]> window_;              // batch b goes to window_[b % places_]
  std::atomic<std::size_t> nextBatch_{0};        // the next batch a worker takes
  std::atomic<std::size_t> taken_{0};            // every index below it has been taken
  std::atomic<std::size_t> writerWaits_{kNoBatch};  // the batch the writer sleeps for
  std::atomic<bool> stop_{false};
  std::size_t next_ = 0;  // the writer's: the next index to take (alone: to empty)
  // Sleeping and waking, for both sides (std::atomic's wait loses wake-ups with some
  // runtimes, MinGW-w64's among them). A side announces that it sleeps before it tests
  // for the last time, and the other wakes it when it sees the announcement after its
  // own change, so no wake-up is lost and none is made for a side that does not sleep.
  std::mutex mutex_;
  std::condition_variable ready_;  // the writer sleeps here
  std::vector<std::thread> threads_;
  FolderHandle callerFolder_;  // for lines made inside TakeInto, on the caller's thread
  LineKeeper::Worker callerKeep_;
};

}  // namespace norvik
