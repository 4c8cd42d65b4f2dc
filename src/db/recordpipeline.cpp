// Worker threads for MakeTrackRecord, handing lines on in the order of their files, a
// batch at a time.
#include "db/recordpipeline.h"

#include <algorithm>
#include <utility>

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

RecordPipeline::RecordPipeline(int workers, std::size_t window, const LineKeeper* keeper)
    : keeper_(keeper), workers_(workers), window_(window) {
  filling_.reserve(kBatch);
}

bool RecordPipeline::HasWorkers() const { return workers_ > 1; }

void RecordPipeline::StartWorkers() {
  RunnerOptions options;
  options.Workers = WorkerCount(WorkerRule{.Asked = workers_});
  options.Window = std::max((window_ + kBatch - 1) / kBatch, 4 * std::size_t(options.Workers));
  // Every worker opens and closes a file for each entry: with a table and credentials of its
  // own it does not wait for the others' opens and closes. It uses no descriptor but its own.
  options.FirstOnThread = [] {
    UseOwnDescriptorTable();
    UseOwnCredentials();
  };
  runner_ = std::make_unique<ParallelRunner<Batch>>([this] { return MakeWork(); }, options);
}

RecordPipeline::~RecordPipeline() {
  stop_.store(true, std::memory_order_relaxed);
  runner_.reset();
}

QByteArray RecordPipeline::MakeLine(const FileEntry& entry, FolderHandle& folder,
                                    LineKeeper::Worker& keep, LineFacts& facts) const {
  if (keeper_ == nullptr || entry.Path.isEmpty()) return LineOf(entry, &folder);
  return keeper_->Line(entry, folder, keep, facts);
}

ParallelRunner<RecordPipeline::Batch>::Work RecordPipeline::MakeWork() {
  // What the thread keeps from file to file.
  struct Handles {
    FolderHandle Folder;
    LineKeeper::Worker Keep;
  };
  return [this, own = std::make_shared<Handles>()](std::size_t, Batch& place) {
    // The entries the writer took from this place last time are freed here.
    place.Done.clear();
    const std::size_t count = place.Entries.size();
    place.Lines.resize(count);
    if (keeper_ != nullptr) place.Facts.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (stop_.load(std::memory_order_relaxed)) return;  // the pipeline ends: never taken
      // Copied into the place's buffer of the line a window before: once every place has
      // held a line as long, nothing is freed or allocated for it again, and the window
      // holds no more than its longest lines (a made line has room for three times its
      // text).
      QByteArray& slot = place.Lines[i];
      slot.resize(0);
      LineFacts facts;
      slot.append(QByteArrayView(MakeLine(place.Entries[i], own->Folder, own->Keep,
                                          keeper_ != nullptr ? place.Facts[i] : facts)));
    }
  };
}

void RecordPipeline::EndFilling() {
  if (filling_.empty()) return;
  full_.push_back(std::move(filling_));
  filling_ = Entries();
  filling_.reserve(kBatch);
}

void RecordPipeline::HandOut() {
  if (!HasWorkers() || full_.empty()) return;
  // The workers start with the first batch: a list without files starts none.
  if (!runner_) StartWorkers();
  while (!full_.empty()) {
    // The place's entries of its batch before go to Done, for its worker to free.
    const std::size_t ticket = runner_->Submit([this](Batch& place) {
      place.Done.swap(place.Entries);
      place.Entries.swap(full_.front());
    });
    if (ticket == ParallelRunner<Batch>::kNoTicket) return;  // the window is full
    ++handedOut_;
    full_.pop_front();
  }
}

void RecordPipeline::Add(std::vector<FileEntry>& files, std::size_t first, std::size_t end) {
  for (std::size_t i = first; i < end; ++i) {
    filling_.push_back(std::move(files[i]));
    if (filling_.size() == kBatch) EndFilling();
  }
  added_ += end - first;
  HandOut();
}

void RecordPipeline::Close() {
  EndFilling();
  HandOut();
}

void RecordPipeline::NextBatch() {
  if (!HasWorkers()) {
    // Taken whole, so freed here; the next batch is the oldest full one, or the one being
    // filled.
    if (full_.empty()) EndFilling();
    own_.Entries = std::move(full_.front());
    full_.pop_front();
    held_ = &own_;
    heldNext_ = 0;
    return;
  }
  // Every batch before it was taken, so the window has room for it when it has not gone
  // out yet.
  if (takenBatches_ == handedOut_) {
    if (full_.empty()) EndFilling();
    HandOut();
  }
  held_ = runner_->Take(takenBatches_++);
  heldNext_ = 0;
  HandOut();  // the place let go takes the next full batch
}

FileEntry& RecordPipeline::TakeNext(QByteArray& out, LineFacts* facts) {
  if (held_ == nullptr || heldNext_ == held_->Entries.size()) NextBatch();
  const std::size_t k = heldNext_++;
  ++taken_;
  FileEntry& entry = held_->Entries[k];
  if (!HasWorkers()) {
    LineFacts own;
    out += MakeLine(entry, callerFolder_, callerKeep_, facts != nullptr ? *facts : own);
    return entry;
  }
  out.append(QByteArrayView(held_->Lines[k]));
  if (facts != nullptr && keeper_ != nullptr) *facts = held_->Facts[k];
  return entry;
}

}  // namespace norvik
