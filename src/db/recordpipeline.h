// The tags of the build's file list read on several threads ahead of the writer.
//
// MakeTrackRecord depends on nothing but its file, so worker threads make the records of
// the list, and their database lines, in any order while the caller takes the lines
// strictly in list order. At most window lines wait made and not yet taken; each worker
// has one file open at a time, and the folder of its last file until the pipeline ends.
// Each slot has its own ready flag, read without a lock; a side that has to wait sleeps
// on a condition variable, and the writer wakes workers that ran a whole window ahead once
// every kWakeStep lines, not for each one.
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
  // Starts workers threads over files (which must outlive the pipeline and whose entries
  // up to the last one taken are the caller's again once taken). workers <= 1 makes each
  // line on the caller's thread inside Take. With keeper, each line is made by it and comes
  // with the facts of its file (what the update index needs).
  RecordPipeline(const std::vector<FileEntry>& files, int workers, std::size_t window,
                 const LineKeeper* keeper = nullptr);
  // Stops the workers after the file each is reading, and waits for them.
  ~RecordPipeline();
  RecordPipeline(const RecordPipeline&) = delete;
  RecordPipeline& operator=(const RecordPipeline&) = delete;

  // The database line of files[index] (DbLineBytes of its record with the entry's Path;
  // empty for a file that could not be opened or read), waiting for it when it is not made
  // yet. Indexes are taken in order: 0, 1, 2, ...
  // (entries may be passed over). facts, when given, receives the keeper's facts of the line.
  QByteArray Take(std::size_t index, LineFacts* facts = nullptr);

  // The line of one entry, as the workers make it (each with its own folder handle);
  // complete as MakeTrackRecord gives it.
  static QByteArray LineOf(const FileEntry& entry, FolderHandle* folder = nullptr,
                           bool* complete = nullptr);

  // The number of worker threads a build uses by default: one per core but the one the
  // writer needs (all of them on one or two cores).
  static int DefaultWorkers();
  // How many lines may be made ahead of the writer.
  static constexpr std::size_t kDefaultWindow = 256;
  // The writer wakes waiting workers once per this many lines (at most the window).
  static constexpr std::size_t kWakeStep = 64;

 private:
  struct Slot {
    QByteArray Line;
    LineFacts Facts;
    std::atomic<bool> Ready{false};
  };

  void Work();
  // The line of files_[index] on the calling thread, with that thread's handles.
  QByteArray MakeLine(std::size_t index, FolderHandle& folder, LineKeeper::Worker& keep,
                      LineFacts& facts) const;

  const std::vector<FileEntry>& files_;
  const std::size_t window_;
  const LineKeeper* keeper_;
  std::unique_ptr<Slot[]> slots_;         // files[i] goes to slots_[i % window_]
  std::atomic<std::size_t> next_{0};      // the next index a worker takes
  std::atomic<std::size_t> taken_{0};     // every index below it has been taken
  std::atomic<bool> stop_{false};
  // Sleeping and waking, for both sides (std::atomic's wait loses wake-ups with some
  // runtimes, MinGW-w64's among them).
  std::mutex mutex_;
  std::condition_variable lineReady_;    // the writer waits for a slot
  std::condition_variable windowMoved_;  // workers wait for the writer
  std::vector<std::thread> threads_;
  FolderHandle callerFolder_;  // for lines made inside Take, on the caller's thread
  LineKeeper::Worker callerKeep_;
};

}  // namespace norvik
