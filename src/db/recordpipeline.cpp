// Worker threads for MakeTrackRecord, handing lines on in list order.
#include "db/recordpipeline.h"

#include <QThread>

#include <algorithm>
#include <limits>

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
  slots_ = std::make_unique<Slot[]>(window_);
  const std::size_t count = std::min<std::size_t>(std::size_t(workers), files.size());
  threads_.reserve(count);
  for (std::size_t t = 0; t < count; ++t) threads_.emplace_back([this] { Work(); });
}

RecordPipeline::~RecordPipeline() {
  stop_.store(true);
  // Moves the window out of the way of every waiting worker, which then sees the stop.
  taken_.store(std::numeric_limits<std::size_t>::max() / 2);
  taken_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void RecordPipeline::Work() {
  for (;;) {
    if (stop_.load(std::memory_order_relaxed)) return;
    const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
    if (index >= files_.size()) return;
    // Not more than the window ahead of the writer. The index the writer waits for is
    // always inside it, so this never holds it up; and the writer passes a multiple of
    // kWakeStep (and wakes the workers here) before it needs anything they hold.
    for (std::size_t taken = taken_.load(std::memory_order_acquire); index >= taken + window_;
         taken = taken_.load(std::memory_order_acquire)) {
      taken_.wait(taken, std::memory_order_acquire);
    }
    if (stop_.load(std::memory_order_relaxed)) return;
    QByteArray line = LineOf(files_[index]);
    Slot& slot = slots_[index % window_];
    slot.Line = std::move(line);
    slot.Ready.store(true, std::memory_order_release);
    slot.Ready.notify_one();
  }
}

QByteArray RecordPipeline::Take(std::size_t index) {
  if (threads_.empty()) return LineOf(files_[index]);
  QByteArray line;
  // Entries passed over free their slots too, so that a later line is never mistaken for
  // theirs.
  for (std::size_t k = taken_.load(std::memory_order_relaxed); k <= index; ++k) {
    Slot& slot = slots_[k % window_];
    slot.Ready.wait(false, std::memory_order_acquire);
    if (k == index) line = std::move(slot.Line);
    slot.Line = QByteArray();
    slot.Ready.store(false, std::memory_order_relaxed);
  }
  taken_.store(index + 1, std::memory_order_release);
  if ((index + 1) % kWakeStep == 0) taken_.notify_all();
  return line;
}

}  // namespace norvik
