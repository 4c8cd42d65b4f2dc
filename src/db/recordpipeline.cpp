// Worker threads for MakeTrackRecord, handing records on in list order.
#include "db/recordpipeline.h"

#include <QThread>

#include <algorithm>

#include "db/dbfile.h"
#include "db/recordassembly.h"

namespace norvik {

QByteArray RecordPipeline::LineOf(const FileEntry& entry) {
  if (entry.Path.isEmpty()) return QByteArray();
  TrackRecord record = MakeTrackRecord(entry);
  record.Path = entry.Path;
  return DbLineBytes(record);
}

int RecordPipeline::DefaultWorkers() { return std::max(1, QThread::idealThreadCount()); }

RecordPipeline::RecordPipeline(const std::vector<FileEntry>& files, int workers,
                               std::size_t window)
    : files_(files), window_(std::max(window, kWakeStep)) {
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
    // always inside it, so this never holds it up; the writer wakes the workers that wait
    // here once every kWakeStep records, well before it needs what they hold.
    while (!stop_ && index >= taken_ + window_) {
      ++sleepers_;
      consumed_.wait(lock);
      --sleepers_;
    }
    if (stop_) return;
    lock.unlock();
    QByteArray line = LineOf(files_[index]);
    lock.lock();
    Slot& slot = slots_[index % window_];
    slot.Line = std::move(line);
    slot.Ready = true;
    if (awaited_ == index) made_.notify_one();
  }
}

QByteArray RecordPipeline::Take(std::size_t index) {
  if (threads_.empty()) return LineOf(files_[index]);
  std::unique_lock<std::mutex> lock(mutex_);
  QByteArray line;
  // Entries passed over free their slots too, so that a later record is never mistaken
  // for theirs.
  for (std::size_t k = taken_; k <= index; ++k) {
    Slot& slot = slots_[k % window_];
    while (!slot.Ready) {
      awaited_ = k;
      made_.wait(lock);
    }
    awaited_ = kNone;
    if (k == index) line = std::move(slot.Line);
    slot.Line = QByteArray();
    slot.Ready = false;
  }
  taken_ = index + 1;
  const bool wake = sleepers_ > 0 && taken_ % kWakeStep == 0;
  lock.unlock();
  if (wake) consumed_.notify_all();
  return line;
}

}  // namespace norvik
