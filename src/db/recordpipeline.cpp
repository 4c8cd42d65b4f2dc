// Worker threads for MakeTrackRecord, handing lines on in list order.
#include "db/recordpipeline.h"

#include <QThread>

#include <algorithm>

#include "db/dbfile.h"
#include "db/recordassembly.h"

namespace norvik {

QByteArray RecordPipeline::LineOf(const FileEntry& entry, FolderHandle* folder, bool* complete) {
  if (entry.Path.isEmpty()) return QByteArray();
  TrackRecord record = MakeTrackRecord(entry, folder, complete);
  if (record.Unreadable) return QByteArray();  // left out; the build reports it
  record.Path = entry.Path;
  return DbLineBytes(record);
}

int RecordPipeline::DefaultWorkers() {
  // Beyond two cores one is left to the caller, which takes the lines and writes them: a
  // writer that has to wait for a core holds up every worker a window ahead of it.
  const int cores = std::max(1, QThread::idealThreadCount());
  return cores > 2 ? cores - 1 : cores;
}

RecordPipeline::RecordPipeline(const std::vector<FileEntry>& files, int workers,
                               std::size_t window, const LineKeeper* keeper)
    : files_(files), window_(std::max(window, kWakeStep)), keeper_(keeper) {
  if (workers <= 1 || files.empty()) return;
  slots_ = std::make_unique<Slot[]>(window_);
  const std::size_t count = std::min<std::size_t>(std::size_t(workers), files.size());
  threads_.reserve(count);
  for (std::size_t t = 0; t < count; ++t) threads_.emplace_back([this] { Work(); });
}

RecordPipeline::~RecordPipeline() {
  {
    const std::lock_guard lock(mutex_);
    stop_.store(true);
  }
  windowMoved_.notify_all();
  for (std::thread& t : threads_) t.join();
}

QByteArray RecordPipeline::MakeLine(std::size_t index, FolderHandle& folder,
                                    LineKeeper::Worker& keep, LineFacts& facts) const {
  const FileEntry& entry = files_[index];
  if (keeper_ == nullptr || entry.Path.isEmpty()) return LineOf(entry, &folder);
  return keeper_->Line(entry, folder, keep, facts);
}

void RecordPipeline::Work() {
  FolderHandle folder;
  LineKeeper::Worker keep;
  for (;;) {
    if (stop_.load(std::memory_order_relaxed)) return;
    const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
    if (index >= files_.size()) return;
    // Not more than the window ahead of the writer. The index the writer waits for is
    // always inside it, so this never holds it up; and the writer passes a multiple of
    // kWakeStep (and wakes the workers here) before it needs anything they hold.
    if (index >= taken_.load(std::memory_order_acquire) + window_) {
      std::unique_lock lock(mutex_);
      windowMoved_.wait(lock, [&] {
        return stop_.load() || index < taken_.load(std::memory_order_acquire) + window_;
      });
    }
    if (stop_.load(std::memory_order_relaxed)) return;
    Slot& slot = slots_[index % window_];
    slot.Line = MakeLine(index, folder, keep, slot.Facts);
    {
      // Under the lock, so that a writer between its test and its sleep cannot miss it.
      const std::lock_guard lock(mutex_);
      slot.Ready.store(true, std::memory_order_release);
    }
    lineReady_.notify_one();
  }
}

QByteArray RecordPipeline::Take(std::size_t index, LineFacts* facts) {
  if (threads_.empty()) {
    LineFacts own;
    return MakeLine(index, callerFolder_, callerKeep_, facts != nullptr ? *facts : own);
  }
  QByteArray line;
  // Entries passed over free their slots too, so that a later line is never mistaken for
  // theirs; the window moves on with each of them.
  for (std::size_t k = taken_.load(std::memory_order_relaxed); k <= index; ++k) {
    Slot& slot = slots_[k % window_];
    if (!slot.Ready.load(std::memory_order_acquire)) {
      std::unique_lock lock(mutex_);
      lineReady_.wait(lock, [&] { return slot.Ready.load(std::memory_order_acquire); });
    }
    if (k == index) {
      line = std::move(slot.Line);
      if (facts != nullptr) *facts = slot.Facts;
    }
    slot.Line = QByteArray();
    slot.Ready.store(false, std::memory_order_relaxed);
    if ((k + 1) % kWakeStep == 0) {
      {
        const std::lock_guard lock(mutex_);
        taken_.store(k + 1, std::memory_order_release);
      }
      windowMoved_.notify_all();
    } else {
      taken_.store(k + 1, std::memory_order_release);
    }
  }
  return line;
}

}  // namespace norvik
