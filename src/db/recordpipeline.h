// The tags of the build's file list read on several threads ahead of the writer.
//
// MakeTrackRecord depends on nothing but its file, so worker threads make the records of
// the list, and their database lines, in any order while the caller takes the lines
// strictly in list order. At most window lines wait made and not yet taken; each worker
// has one file open at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QByteArray>

#include "db/trackrecord.h"

namespace norvik {

class RecordPipeline {
 public:
  // Starts workers threads over files (which must outlive the pipeline and whose entries
  // up to the last one taken are the caller's again once taken). workers <= 1 makes each
  // record on the caller's thread inside Take.
  RecordPipeline(const std::vector<FileEntry>& files, int workers, std::size_t window);
  // Stops the workers after the file each is reading, and waits for them.
  ~RecordPipeline();
  RecordPipeline(const RecordPipeline&) = delete;
  RecordPipeline& operator=(const RecordPipeline&) = delete;

  // The database line of files[index] (DbLineBytes of its record with the entry's Path),
  // waiting for it when it is not made yet. Indexes are taken in order: 0, 1, 2, ...
  // (entries may be passed over).
  QByteArray Take(std::size_t index);

  // The line of one entry, as the workers make it.
  static QByteArray LineOf(const FileEntry& entry);

  // The number of worker threads a build uses by default: one per core.
  static int DefaultWorkers();
  // How many records may be made ahead of the writer.
  static constexpr std::size_t kDefaultWindow = 256;  // at least kWakeStep

 private:
  struct Slot {
    QByteArray Line;
    bool Ready = false;
  };

  void Work();

  static constexpr std::size_t kNone = std::size_t(-1);
  // The writer wakes waiting workers once per this many records (at most the window), so
  // that workers that ran ahead sleep for a stretch instead of for each record.
  static constexpr std::size_t kWakeStep = 128;

  const std::vector<FileEntry>& files_;
  const std::size_t window_;
  std::mutex mutex_;
  std::condition_variable made_;      // a record became ready
  std::condition_variable consumed_;  // a slot became free
  std::vector<Slot> slots_;           // files[i] goes to slots_[i % window_]
  std::size_t next_ = 0;              // the next index a worker takes
  std::size_t taken_ = 0;             // every index below it has been taken
  std::size_t awaited_ = kNone;       // the index the writer waits for
  int sleepers_ = 0;                  // workers waiting for the window to move
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace norvik
