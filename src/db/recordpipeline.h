// The tags of the build's file list read on several threads ahead of the writer.
//
// MakeTrackRecord depends on nothing but its file, so worker threads make the records of
// the list in any order while the caller takes them strictly in list order. At most
// window records wait made and not yet taken; each worker has one file open at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

  // The record of files[index] (its Path left empty), waiting for it when it is not made
  // yet. Indexes are taken in order: 0, 1, 2, ... (entries may be passed over).
  TrackRecord Take(std::size_t index);

  // The number of worker threads a build uses by default: one per core.
  static int DefaultWorkers();
  // How many records may be made ahead of the writer.
  static constexpr std::size_t kDefaultWindow = 256;

 private:
  struct Slot {
    TrackRecord Record;
    bool Ready = false;
  };

  void Work();

  const std::vector<FileEntry>& files_;
  const std::size_t window_;
  std::mutex mutex_;
  std::condition_variable made_;      // a record became ready
  std::condition_variable consumed_;  // a slot became free
  std::vector<Slot> slots_;           // files[i] goes to slots_[i % window_]
  std::size_t next_ = 0;              // the next index a worker takes
  std::size_t taken_ = 0;             // every index below it has been taken
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace norvik
