// Worker threads for MakeTrackRecord, handing records on in list order.
#include "db/recordpipeline.h"

#include <QThread>

#include <algorithm>

#include "db/recordassembly.h"

namespace norvik {

int RecordPipeline::DefaultWorkers() { return std::max(1, QThread::idealThreadCount()); }

RecordPipeline::RecordPipeline(const std::vector<FileEntry>& files, int workers,
                               std::size_t window)
    : files_(files), window_(std::max<std::size_t>(window, 1)) {
  if (workers <= 1 || files.empty()) return;
  slots_.resize(window_);
  const std::size_t count = std::min<std::size_t>(std::size_t(workers), files.size());
  threads_.reserve(count);
  for (std::size_t t = 0; t < count; ++t) threads_.emplace_back([this] { Work(); });
}

RecordPipeline::~RecordPipeline() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  consumed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void RecordPipeline::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stop_ || next_ >= files_.size()) return;
    const std::size_t index = next_++;
    // Not more than the window ahead of the writer. The index the writer waits for is
    // always inside it, so this never holds it up.
    consumed_.wait(lock, [&] { return stop_ || index < taken_ + window_; });
    if (stop_) return;
    lock.unlock();
    TrackRecord record;
    const FileEntry& entry = files_[index];
    if (!entry.Path.isEmpty()) record = MakeTrackRecord(entry);
    lock.lock();
    Slot& slot = slots_[index % window_];
    slot.Record = std::move(record);
    slot.Ready = true;
    made_.notify_all();
  }
}

TrackRecord RecordPipeline::Take(std::size_t index) {
  if (threads_.empty()) return MakeTrackRecord(files_[index]);
  std::unique_lock<std::mutex> lock(mutex_);
  TrackRecord record;
  // Entries passed over free their slots too, so that a later record is never mistaken
  // for theirs.
  for (std::size_t k = taken_; k <= index; ++k) {
    Slot& slot = slots_[k % window_];
    made_.wait(lock, [&] { return slot.Ready; });
    if (k == index) record = std::move(slot.Record);
    slot.Record = TrackRecord();
    slot.Ready = false;
  }
  taken_ = index + 1;
  lock.unlock();
  consumed_.notify_all();
  return record;
}

}  // namespace norvik
