// Worker threads for MakeTrackRecord, handing lines on in list order, a batch at a time.
#include "db/recordpipeline.h"

#include <QThread>

#include <algorithm>

#include "db/dbfile.h"
#include "db/descriptortable.h"
#include "db/recordassembly.h"

namespace norvik {

QByteArray RecordPipeline::LineOf(const FileEntry& entry, FolderHandle* folder, bool* complete) {
  return MakeDbLine(entry, folder, complete);
}

int RecordPipeline::DefaultWorkers() {
  // Beyond two cores one is left to the caller, which takes the lines and writes them: a
  // writer that has to wait for a core holds up every worker a window ahead of it.
  const int cores = std::max(1, QThread::idealThreadCount());
  return cores > 2 ? cores - 1 : cores;
}

RecordPipeline::RecordPipeline(std::vector<FileEntry>& files, int workers,
                               std::size_t window, const LineKeeper* keeper)
    : files_(files), keeper_(keeper) {
  if (workers <= 1 || files.empty()) return;
  const std::size_t batches = (files.size() + kBatch - 1) / kBatch;
  const std::size_t count = std::min<std::size_t>(std::size_t(workers), batches);
  places_ = std::max((window + kBatch - 1) / kBatch, 4 * count);
  capacity_ = places_ * kBatch;
  lines_ = std::make_unique<QByteArray[]>(capacity_);
  if (keeper_ != nullptr) facts_ = std::make_unique<LineFacts[]>(capacity_);
  window_ = std::make_unique<Place[]>(places_);
  threads_.reserve(count);
  for (std::size_t t = 0; t < count; ++t) threads_.emplace_back([this] { Work(); });
}

RecordPipeline::~RecordPipeline() {
  {
    const std::lock_guard lock(mutex_);
    stop_.store(true);
  }
  for (std::size_t p = 0; p < places_; ++p) window_[p].Taken.notify_all();
  for (std::thread& t : threads_) t.join();
}

QByteArray RecordPipeline::MakeLine(std::size_t index, FolderHandle& folder,
                                    LineKeeper::Worker& keep, LineFacts& facts) const {
  const FileEntry& entry = files_[index];
  if (keeper_ == nullptr || entry.Path.isEmpty()) return LineOf(entry, &folder);
  return keeper_->Line(entry, folder, keep, facts);
}

void RecordPipeline::Work() {
  // Every worker opens and closes a file for each entry: with a table of its own it does
  // not wait for the others' opens and closes. It uses no descriptor but its own.
  UseOwnDescriptorTable();
  FolderHandle folder;
  LineKeeper::Worker keep;
  for (;;) {
    if (stop_.load(std::memory_order_relaxed)) return;
    const std::size_t batch = nextBatch_.fetch_add(1, std::memory_order_relaxed);
    const std::size_t first = batch * kBatch;
    if (first >= files_.size()) return;
    const std::size_t end = std::min(first + kBatch, files_.size());
    Place& place = window_[batch % places_];
    // The batch's place is free once the writer has taken the batch a window before it,
    // which was handed out before this one: the writer reaches it first, so this wait
    // never holds up the batch the writer waits for.
    if (first + kBatch > taken_.load() + capacity_) {
      std::unique_lock lock(mutex_);
      place.Waiting.fetch_add(1);
      place.Taken.wait(lock, [&] { return stop_.load() || first + kBatch <= taken_.load() + capacity_; });
      place.Waiting.fetch_sub(1);
    }
    // The entries of the batch before the one a window before have been taken, and the
    // writer has taken another line since: their paths go here.
    if (first >= capacity_ + kBatch) {
      for (std::size_t i = first - capacity_ - kBatch; i < first - capacity_; ++i) files_[i] = FileEntry();
    }
    for (std::size_t i = first; i < end; ++i) {
      if (stop_.load(std::memory_order_relaxed)) return;
      // Copied into the place's buffer of the line a window before: once every place has
      // held a line as long, nothing is freed or allocated for it again, and the window
      // holds no more than its longest lines (a made line has room for three times its
      // text).
      QByteArray& slot = lines_[i % capacity_];
      slot.resize(0);
      LineFacts own;
      slot.append(QByteArrayView(
          MakeLine(i, folder, keep, facts_ != nullptr ? facts_[i % capacity_] : own)));
    }
    place.Ready.store(true);
    if (writerWaits_.load() == batch) {
      const std::lock_guard lock(mutex_);
      ready_.notify_one();
    }
  }
}

void RecordPipeline::WaitForBatch(std::size_t batch, Place& place) {
  std::unique_lock lock(mutex_);
  writerWaits_.store(batch);
  ready_.wait(lock, [&] { return place.Ready.load(); });
  writerWaits_.store(kNoBatch, std::memory_order_relaxed);
}

void RecordPipeline::TakeInto(std::size_t index, QByteArray& out, LineFacts* facts) {
  if (threads_.empty()) {
    for (; next_ < index; ++next_) files_[next_] = FileEntry();  // the caller is done with them
    LineFacts own;
    out += MakeLine(index, callerFolder_, callerKeep_, facts != nullptr ? *facts : own);
    return;
  }
  // Entries passed over move the window on too.
  for (; next_ <= index; ++next_) {
    const std::size_t k = next_;
    const std::size_t batch = k / kBatch;
    Place& place = window_[batch % places_];
    if (k % kBatch == 0 && !place.Ready.load(std::memory_order_acquire)) WaitForBatch(batch, place);
    if (k == index) {
      out.append(QByteArrayView(lines_[k % capacity_]));
      if (facts != nullptr && facts_ != nullptr) *facts = facts_[k % capacity_];
    }
    if ((k + 1) % kBatch == 0 || k + 1 == files_.size()) {
      place.Ready.store(false, std::memory_order_relaxed);
      taken_.store(k + 1);
      if (place.Waiting.load() > 0) {
        const std::lock_guard lock(mutex_);
        place.Taken.notify_all();
      }
    }
  }
}

}  // namespace norvik
