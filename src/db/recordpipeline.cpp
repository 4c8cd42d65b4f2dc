// Worker threads for MakeTrackRecord, handing lines on in list order, a batch at a time.
#include "db/recordpipeline.h"

#include <algorithm>

#include "db/dbfile.h"
#include "db/descriptortable.h"
#include "db/recordassembly.h"

namespace norvik {

QByteArray RecordPipeline::LineOf(const FileEntry& entry, FolderHandle* folder, bool* complete) {
  return MakeDbLine(entry, folder, complete);
}

int RecordPipeline::DefaultWorkers() {
  // Beyond two cores one is left to the caller, which takes the lines and writes them.
  return WorkerCount(WorkerRule{.TakerBusy = true});
}

RecordPipeline::RecordPipeline(std::vector<FileEntry>& files, int workers,
                               std::size_t window, const LineKeeper* keeper)
    : files_(files), keeper_(keeper) {
  if (workers <= 1 || files.empty()) return;
  const std::size_t batches = (files.size() + kBatch - 1) / kBatch;
  RunnerOptions options;
  options.Workers = WorkerCount(WorkerRule{.Asked = workers, .Items = batches});
  places_ = std::max((window + kBatch - 1) / kBatch, 4 * std::size_t(options.Workers));
  options.Window = places_;
  // Every worker opens and closes a file for each entry: with a table and credentials of its
  // own it does not wait for the others' opens and closes. It uses no descriptor but its own.
  options.FirstOnThread = [] {
    UseOwnDescriptorTable();
    UseOwnCredentials();
  };
  runner_ = std::make_unique<ParallelRunner<Batch>>(batches, [this] { return MakeWork(); }, options);
}

RecordPipeline::~RecordPipeline() {
  stop_.store(true, std::memory_order_relaxed);
  runner_.reset();
}

QByteArray RecordPipeline::MakeLine(std::size_t index, FolderHandle& folder,
                                    LineKeeper::Worker& keep, LineFacts& facts) const {
  const FileEntry& entry = files_[index];
  if (keeper_ == nullptr || entry.Path.isEmpty()) return LineOf(entry, &folder);
  return keeper_->Line(entry, folder, keep, facts);
}

ParallelRunner<RecordPipeline::Batch>::Work RecordPipeline::MakeWork() {
  // What the thread keeps from file to file.
  struct Handles {
    FolderHandle Folder;
    LineKeeper::Worker Keep;
    std::vector<QString> Emptied;  // the paths of the entries being emptied
  };
  return [this, own = std::make_shared<Handles>()](std::size_t batch, Batch& place) {
    const std::size_t first = batch * kBatch;
    const std::size_t end = std::min(first + kBatch, files_.size());
    // The runner hands this batch out once the writer has let go of the batch a window
    // before it, having taken a line of the next one: the entries of the batch before that
    // one are the pipeline's, and their paths go here.
    const std::size_t capacity = places_ * kBatch;
    if (first >= capacity + kBatch) {
      // The walk's threads made the paths, so each free goes back to one of their memory
      // pools, under its lock, and the workers empty the entries of the same few folders at
      // once. The frees of a batch go in one run, one after the other, so that a worker
      // holds a pool for its run rather than handing it over at every entry (the workers
      // waited for each other here most of the time they waited at all: 7 % of the tag
      // phase on 14 workers).
      for (std::size_t i = first - capacity - kBatch; i < first - capacity; ++i) {
        own->Emptied.push_back(std::move(files_[i].Path));
        files_[i] = FileEntry();
      }
      own->Emptied.clear();
    }
    place.Lines.resize(kBatch);
    if (keeper_ != nullptr) place.Facts.resize(kBatch);
    for (std::size_t i = first; i < end; ++i) {
      if (stop_.load(std::memory_order_relaxed)) return;  // the pipeline ends: never taken
      // Copied into the place's buffer of the line a window before: once every place has
      // held a line as long, nothing is freed or allocated for it again, and the window
      // holds no more than its longest lines (a made line has room for three times its
      // text).
      QByteArray& slot = place.Lines[i - first];
      slot.resize(0);
      LineFacts facts;
      slot.append(QByteArrayView(
          MakeLine(i, own->Folder, own->Keep, keeper_ != nullptr ? place.Facts[i - first] : facts)));
    }
  };
}

void RecordPipeline::TakeInto(std::size_t index, QByteArray& out, LineFacts* facts) {
  if (!runner_) {
    for (; next_ < index; ++next_) files_[next_] = FileEntry();  // the caller is done with them
    LineFacts own;
    out += MakeLine(index, callerFolder_, callerKeep_, facts != nullptr ? *facts : own);
    return;
  }
  // Entries passed over move the window on too: every batch is taken, in order.
  for (; next_ <= index; ++next_) {
    const std::size_t k = next_;
    if (k % kBatch == 0 || taken_ == nullptr) taken_ = runner_->Take(k / kBatch);
    if (k == index && taken_ != nullptr) {
      out.append(QByteArrayView(taken_->Lines[k % kBatch]));
      if (facts != nullptr && keeper_ != nullptr) *facts = taken_->Facts[k % kBatch];
    }
  }
}

}  // namespace norvik
