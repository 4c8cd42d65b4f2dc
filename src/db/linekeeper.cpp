// The update's per-file decision.
#include "db/linekeeper.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "common/parallelrunner.h"
#include "db/build.h"
#include "db/dbfile.h"
#include "db/recordassembly.h"
#include "db/recordpipeline.h"

namespace norvik {
namespace {

// The entries a worker takes at a time.
constexpr std::size_t kChunk = 256;

// The old index's entry for entry when its line can be copied; null otherwise. database is
// the worker's reader of the old database, opened at the first line it has to look at;
// tailBytes the worker's buffer for a line's end.
const HeldEntry* Match(const OldIndex& old, const FileEntry& entry,
                        const FolderUnchanged& unchanged, StatFolder& folder, TagFile& database,
                        bool& databaseTried, QByteArray& tailBytes) {
  FileStat stat;
  if (!ReadCurrentFileStat(entry.Path, entry.Stat, unchanged, folder, stat) || !old.MayKeep(stat))
    return nullptr;
  const auto [first, last] = old.Find(stat.Volume, stat.Node);
  if (first == last) return nullptr;
  const QByteArray pathField = DbPathFieldBytes(entry.Path);
  for (const HeldEntry* e = first; e != last; ++e) {
    if (e->Size == kNotReusable || e->Size != stat.Size || e->Modified != stat.Modified ||
        e->Changed != stat.Changed || e->LineBytes < std::uint32_t(pathField.size()) + 3) {
      continue;
    }
    if (!databaseTried) {
      databaseTried = true;
      database.Open(old.DatabasePath());
    }
    if (!database.IsOpen()) return nullptr;
    // The stored path is the file's own: "<TAB><path field><CR><LF>" ends the line (no
    // field holds a TAB, so that TAB is the line's last).
    const qsizetype tail = pathField.size() + 3;
    tailBytes.resize(tail);
    if (!database.ReadAt(std::int64_t(e->LineOffset() + e->LineBytes) - tail, tailBytes.data(),
                         tail))
      return nullptr;
    if (tailBytes.at(0) == '\t' && tailBytes.endsWith("\r\n") &&
        QByteArrayView(tailBytes).sliced(1, pathField.size()) == pathField) {
      return e;
    }
  }
  return nullptr;
}

}  // namespace

QByteArray LineKeeper::Line(const FileEntry& entry, FolderHandle& folder, Worker& worker,
                            LineFacts& facts) const {
  facts = LineFacts();
  bool complete = false;
  // The facts are the opened file's, asked before its tags are read: a change while they
  // are read then shows at the next update as a time that differs.
  OpenedFileFacts opened;
  QByteArray line = MakeDbLine(entry, &folder, &complete, &opened);
  // The path field ends the line, after its last TAB unless the path holds one (escaped).
  const qsizetype lastTab = line.lastIndexOf('\t');
  facts.PathBytes = lastTab >= 0 && line.endsWith("\r\n") && !entry.Path.contains(u'\t')
                        ? line.size() - 2 - (lastTab + 1)
                        : DbPathFieldBytes(entry.Path).size();
  const bool known = FileStatOfOpened(entry.Path, entry.Stat, opened, worker.Folder, facts.Stat);
  facts.Reusable = known && complete;
  return line;
}

void ReleasePaths(std::vector<FileEntry>& files, int threads) {
  // Parts of the list one after the other, so that each thread frees, at any time, the
  // paths of other folders (made by other walk threads) than the rest.
  constexpr std::size_t kLeastPart = 8192;
  constexpr int kMostParts = 8;
  const int parts = int(std::clamp<std::size_t>(files.size() / kLeastPart, 1,
                                                std::size_t(std::clamp(threads, 1, kMostParts))));
  const std::size_t per = (files.size() + std::size_t(parts) - 1) / std::size_t(parts);
  RunnerOptions options;
  options.Workers = parts > 1 ? parts : 0;  // one part: on this thread
  options.Window = std::size_t(parts);
  ParallelRunner<bool> release(
      std::size_t(parts),
      [&] {
        return [&](std::size_t part, bool&) {
          const std::size_t end = std::min(files.size(), (part + 1) * per);
          for (std::size_t i = part * per; i < end; ++i) files[i].Path = QString();
        };
      },
      options);
  for (std::size_t part = 0; part < std::size_t(parts); ++part) release.Take(part);
}

bool KeptLines::Decide(const std::vector<FileEntry>& files, int workers,
                       const std::function<void()>& processEvents,
                       const FolderUnchanged& unchanged, const CancelToken& cancel) {
  kept_.assign(files.size(), 0);
  // Each worker takes a chunk at a time, with its own folder handle and reader of the old
  // database; the chunks are all handed out at once (nothing is held back for a taker).
  const std::size_t chunks = (files.size() + kChunk - 1) / kChunk;
  struct Reader {
    StatFolder Folder;
    TagFile Database;
    bool DatabaseTried = false;
    QByteArray TailBytes;
  };
  RunnerOptions options;
  options.Workers = std::max(1, workers);
  options.Window = std::max<std::size_t>(1, chunks);
  options.Cancel = &cancel;
  ParallelRunner<bool> runner(
      chunks,
      [&] {
        return [&, reader = std::make_shared<Reader>()](std::size_t chunk, bool&) {
          const std::size_t end = std::min(files.size(), (chunk + 1) * kChunk);
          for (std::size_t i = chunk * kChunk; i < end; ++i) {
            if (files[i].Path.isEmpty()) continue;
            const HeldEntry* e = Match(old_, files[i], unchanged, reader->Folder,
                                       reader->Database, reader->DatabaseTried,
                                       reader->TailBytes);
            if (e == nullptr) continue;
            kept_[i] = std::uint32_t(e - old_.Data()) + 1;
          }
        };
      },
      options);
  // Events run at the build's pace while the workers decide.
  WhileWaiting events;
  events.Interval = std::chrono::milliseconds(kBuildEventIntervalMs);
  events.Run = processEvents;
  for (std::size_t c = 0; c < chunks; ++c) {
    if (runner.Take(c, &events) == nullptr) break;
  }
  return !cancel.Cancelled();
}

bool KeptLines::AllInPlace(const std::vector<FileEntry>& files) const {
  // The index's lines tile the old database (OldIndex::Load checked): the kept lines, one
  // after the other from its start, as many as it holds, are all of it.
  std::uint64_t next = 0;
  std::size_t lines = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const HeldEntry* e = Entry(i);
    if (e == nullptr) {
      if (!files[i].Path.isEmpty()) return false;  // read: its line may differ
      continue;
    }
    if (e->LineOffset() != next) return false;
    next += e->LineBytes;
    ++lines;
  }
  return lines == old_.Entries();
}

std::size_t KeptLines::Take(std::size_t index, std::size_t most, QByteArray& out,
                             IndexWriter* next) {
  constexpr qint64 kBlock = qint64(64) << 10;
  // A run this long at most is read in one go.
  constexpr qint64 kLongestRun = qint64(1) << 20;
  if (!database_.isOpen()) {
    database_.setFileName(old_.DatabasePath());
    if (!database_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return 0;
  }
  // The run: this line and the kept ones after it whose old lines follow it in the old
  // database (most do: both come in walk order), most lines in all.
  const HeldEntry* first = Entry(index);
  const qint64 at = qint64(first->LineOffset());
  qint64 end = at + qint64(first->LineBytes);
  std::size_t run = 1;
  for (; run < most && index + run < kept_.size(); ++run) {
    const HeldEntry* e = Entry(index + run);
    if (e == nullptr || qint64(e->LineOffset()) != end ||
        end + qint64(e->LineBytes) - at > kLongestRun)
      break;
    end += qint64(e->LineBytes);
  }
  const qsizetype from = out.size();
  if (at >= blockStart_ && end <= blockStart_ + block_.size()) {
    out.append(block_.constData() + (at - blockStart_), end - at);
  } else if (end - at >= kBlock) {
    // A long run goes straight to out, without a copy through the block.
    out.resize(from + (end - at));
    if (!database_.seek(at) || database_.read(out.data() + from, end - at) != end - at) {
      out.resize(from);
      return 0;
    }
  } else {
    // Short runs (lines between files that are read, or one line at a time) come from the
    // block that begins with this one, which the next runs are likely in as well.
    block_.resize(kBlock);
    qint64 got = 0;
    if (database_.seek(at)) got = database_.read(block_.data(), block_.size());
    block_.resize(std::max<qint64>(got, 0));
    blockStart_ = at;
    if (got < end - at) return 0;
    out.append(block_.constData(), end - at);
  }
  // Every line ends where its entry says.
  const char* runStart = out.constData() + from;
  for (std::size_t k = 0; k < run; ++k) {
    const HeldEntry& e = *Entry(index + k);
    const char* lineEnd = runStart + (qint64(e.LineOffset() + e.LineBytes) - at);
    if (lineEnd[-2] != '\r' || lineEnd[-1] != '\n') {
      out.resize(from);
      return 0;
    }
  }
  if (next != nullptr) {
    for (std::size_t k = 0; k < run; ++k) {
      // The path's length for the next index: the line's last field, after its last TAB.
      const HeldEntry& e = *Entry(index + k);
      const QByteArrayView line(runStart + (qint64(e.LineOffset()) - at), e.LineBytes - 2);
      const qsizetype tab = line.lastIndexOf('\t');
      next->AddKept(old_.Stored(e, std::uint32_t(line.size() - tab - 1)));
    }
  }
  return run;
}

}  // namespace norvik
