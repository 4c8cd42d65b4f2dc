// The search over the raw database file: the file read in blocks, in parts over threads.
#include "search/streamsearch.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "db/dbfile.h"
#include "search/dbparts.h"
#include "common/parallelrunner.h"

namespace norvik {
namespace {

constexpr qint64 kDefaultPartBytes = qint64(1) << 20;
constexpr qint64 kReadBlock = qint64(64) << 10;

}  // namespace

namespace {

// The first line start at or after pos (every CR and every LF ends a line here; the empty
// line between the halves of a CR LF never matches). The file's size when none.
qint64 LineStartAtOrAfter(QFile& file, qint64 pos, qint64 size) {
  if (pos <= 0) return 0;
  if (pos >= size) return size;
  if (!file.seek(pos - 1)) return size;
  char block[4096];  // lines are short: one read finds the next line start, as a rule
  qint64 at = pos - 1;
  bool firstByte = true;
  for (;;) {
    const qint64 got = file.read(block, sizeof block);
    if (got <= 0) return size;
    const char* b = block;
    qsizetype i = 0;
    if (firstByte) {
      if (b[0] == '\r' || b[0] == '\n') return pos;
      firstByte = false;
      i = 1;
    }
    const char* hit = FindLineBreak(b + i, b + got);
    if (hit != b + got) return at + (hit - b) + 1;
    at += got;
  }
}

// How many of the whole lines of [data, data + n) (each ended by a CR or LF, or by the end)
// are longer than kMaxDbLineBytes. It looks for a line break at one place per half the
// limit: a longer line holds such a place with no break in the half limit behind it, and
// only there is the line measured. So it costs nothing next to the search, which skips
// the lines the prefilter rules out without looking at their ends.
qint64 CountLongLines(const char* data, qsizetype n) {
  constexpr qsizetype kHalf = kMaxDbLineBytes / 2;
  qint64 count = 0;
  qsizetype x = 0;
  while (x < n) {
    const char* stop = data + std::min(n, x + kHalf);
    if (FindLineBreak(data + x, stop) != stop) {
      x += kHalf;
      continue;
    }
    qsizetype begin = x;
    while (begin > 0 && data[begin - 1] != '\r' && data[begin - 1] != '\n') --begin;
    const qsizetype end = FindLineBreak(stop, data + n) - data;
    if (end - begin > kMaxDbLineBytes) ++count;
    x = end + 1;
  }
  return count;
}

// Tests the complete lines of [data, data + n) (each line ends at a CR or LF, or at the end).
void SearchLines(const char* data, qsizetype n, LineSearch& search, QByteArray& out,
                 std::atomic<qint64>* longLines) {
  if (longLines != nullptr) {
    if (const qint64 found = CountLongLines(data, n); found > 0) longLines->fetch_add(found);
  }
  const char* p = data;
  const char* end = data + n;
  const KeywordPrefilter& prefilter = search.Prefilter();
  while (p < end) {
    const char* lineBegin = p;
    const char* probe = p;
    if (prefilter.Active()) {
      probe = prefilter.Find(p, end);
      if (probe == end) return;
      lineBegin = probe;
      while (lineBegin > p && lineBegin[-1] != '\r' && lineBegin[-1] != '\n') --lineBegin;
    }
    const char* lineEnd = FindLineBreak(probe, end);
    const QByteArrayView line(lineBegin, lineEnd - lineBegin);
    if (line.size() <= kMaxDbLineBytes && (!prefilter.Active() || prefilter.MayMatch(line)) &&
        search.Matches(line)) {
      search.AppendOutput(line, out);
    }
    p = lineEnd < end ? lineEnd + 1 : end;
  }
}

// What reading one part found.
struct PartRead {
  bool Ok = true;        // false: a read failed
  bool Changed = false;  // the file is no longer what it was where the part lies
};

// Reads the lines that start in [begin, end) of the file in blocks and tests them; begin
// and end are line starts found before. A line over the length limit is dropped as it is
// read. last: end is the size the file had when the search began, and a line cut there is
// read on to its end (lines behind it are not searched). A file that ends before end, or
// whose byte before begin no longer ends a line, has changed: only the whole lines read
// before are tested, and no cut line.
// buffer: the thread's own, kept from part to part (a new one would cost its pages again).
PartRead SearchPart(QFile& file, qint64 begin, qint64 end, bool last, LineSearch& search,
                    QByteArray& buffer, QByteArray& out, const std::function<void()>& afterBlock,
                    std::atomic<qint64>* longLines) {
  PartRead result;
  if (begin >= end) return result;
  const qint64 from = begin > 0 ? begin - 1 : 0;
  if (!file.seek(from)) {
    result.Ok = false;
    return result;
  }
  // The bytes not yet searched are buffer[head, size). Before a read they are moved to the
  // front; nothing is taken off the front of the array itself, which would make its next
  // growth a new allocation whose pages every read faults in anew.
  buffer.resize(0);
  buffer.reserve(kReadBlock + kReadBlock / 4);
  qsizetype head = 0;
  const auto live = [&] { return buffer.size() - head; };
  qint64 pos = from;
  // Appends up to want bytes to the buffer: how many came, -1 on a read error.
  const auto readBlock = [&](qint64 want) {
    if (head > 0) {
      const qsizetype rest = live();
      std::memmove(buffer.data(), buffer.constData() + head, static_cast<std::size_t>(rest));
      buffer.resize(rest);
      head = 0;
    }
    const qsizetype old = buffer.size();
    buffer.resize(old + want);
    const qint64 got = file.read(buffer.data() + old, want);
    buffer.resize(old + std::max<qint64>(got, 0));
    if (got > 0) {
      pos += got;
      if (afterBlock) afterBlock();
    }
    return got;
  };
  const auto holdsMark = [&] {
    return QByteArrayView(buffer.constData() + head, live()).startsWith("\xEF\xBB\xBF");
  };
  bool checkStart = begin > 0;
  bool checkMark = begin == 0;
  bool skipping = false;
  while (pos < end) {
    const qint64 got = readBlock(std::min<qint64>(kReadBlock, end - pos));
    if (got < 0) {
      result.Ok = false;
      return result;
    }
    if (got == 0) {  // the file is shorter than it was
      result.Changed = true;
      return result;
    }
    if (checkStart) {
      checkStart = false;
      const char before = buffer[head];
      ++head;
      if (before != '\r' && before != '\n') {
        result.Changed = true;  // begin is inside a line now
        return result;
      }
    }
    if (checkMark) {
      if (live() < 3 && pos < end) continue;
      if (holdsMark()) head += 3;
      checkMark = false;
    }
    const char* data = buffer.constData();
    if (skipping) {
      const char* hit = FindLineBreak(data + head, data + buffer.size());
      if (hit == data + buffer.size()) {
        buffer.resize(0);
        head = 0;
        continue;
      }
      head = hit - data + 1;
      skipping = false;
    }
    // Complete lines up to the last line break; the rest waits for the next block.
    qsizetype lastBreak = buffer.size() - 1;
    while (lastBreak >= head && data[lastBreak] != '\r' && data[lastBreak] != '\n') --lastBreak;
    if (lastBreak < head) {
      if (live() > kMaxDbLineBytes) {
        buffer.resize(0);
        head = 0;
        skipping = true;
        if (longLines != nullptr) longLines->fetch_add(1);
      }
      continue;
    }
    SearchLines(data + head, lastBreak + 1 - head, search, out, longLines);
    head = lastBreak + 1;
  }
  if (checkMark && holdsMark()) head += 3;
  if (skipping || live() == 0) return result;
  if (!last) {
    result.Changed = true;  // end was a line start
    return result;
  }
  // The line the file's size cut: on to its end, or to the end of the file.
  for (;;) {
    const qsizetype searched = live();  // no line break in these
    const qint64 got = readBlock(kReadBlock);
    if (got < 0) {
      result.Ok = false;
      return result;
    }
    if (got == 0) break;  // the last line of the file, without a line end
    const char* data = buffer.constData();
    const char* hit = FindLineBreak(data + head + searched, data + buffer.size());
    if (hit != data + buffer.size()) {
      buffer.truncate(hit - data);
      break;
    }
    if (live() > kMaxDbLineBytes) {
      if (longLines != nullptr) longLines->fetch_add(1);
      return result;
    }
  }
  SearchLines(buffer.constData() + head, live(), search, out, longLines);
  return result;
}

}  // namespace

StreamSearchResult StreamSearchFile(const QString& path, const SearchCriteria& criteria,
                                    const std::function<void(QByteArrayView lines)>& output,
                                    const StreamSearchOptions& options) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return StreamSearchResult::NotRead;
  // The file as it is now: the lines that begin within this size are searched.
  const qint64 size = file.size();
  const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
  const auto prefilter = std::make_shared<const KeywordPrefilter>(criteria);
  if (LineSearch(criteria, prefilter).MatchesNothing()) return StreamSearchResult::Done;

  const qint64 partBytes = options.PartBytes > 0 ? options.PartBytes : kDefaultPartBytes;
  const std::vector<qint64> bounds = FixedPartBounds(size, partBytes);
  const std::size_t parts = bounds.size() - 1;
  // A thread costs more to start than a part takes to search: a small file takes fewer.
  const int threads = WorkerCount(WorkerRule{.Asked = options.Threads,
                                             .AtMost = kMaxPartThreads,
                                             .Items = parts,
                                             .ItemsPerWorker = 3});

  // One part's output and how reading it went. The output buffer stays with its place of
  // the window, for later parts: memory once taken is used again instead of allocated anew
  // by every thread (which the allocator would keep, part after part).
  struct Part {
    QByteArray Out;
    PartRead Read;
  };
  RunnerOptions run;
  run.Workers = threads > 1 ? threads : 0;  // one: every part on this thread, in turn
  // Parts more than this far ahead of the output wait: however many rows match and however
  // slowly they are taken, the parts' output held at once stays within a few megabytes.
  run.Window = std::size_t(threads) + 3;
  // Each thread reads through its own handle, with its own line test and buffer.
  struct Reader {
    QFile Own;
    bool Opened = false;
    std::unique_ptr<LineSearch> Search;
    QByteArray Buffer;
  };
  const auto makeWork = [&]() -> ParallelRunner<Part>::Work {
    auto reader = std::make_shared<Reader>();
    reader->Own.setFileName(path);
    reader->Opened = reader->Own.open(QIODevice::ReadOnly);
    reader->Search = std::make_unique<LineSearch>(criteria, prefilter);
    return [&, reader](std::size_t i, Part& part) {
      part.Out.resize(0);  // the memory stays for the next part
      part.Read = PartRead();
      if (!reader->Opened) {
        part.Read.Ok = false;
        return;
      }
      QFile& own = reader->Own;
      const qint64 from = LineStartAtOrAfter(own, bounds[i], size);
      const qint64 to = i + 1 == parts ? size : LineStartAtOrAfter(own, bounds[i + 1], size);
      part.Read = SearchPart(own, from, to, to >= size, *reader->Search, reader->Buffer, part.Out,
                             options.AfterBlock, options.LongLines);
    };
  };
  ParallelRunner<Part> runner(parts, makeWork, run);
  for (std::size_t i = 0; i < parts; ++i) {
    const Part* part = runner.Take(i);
    if (part == nullptr || !part->Read.Ok) return StreamSearchResult::NotRead;
    if (!part->Out.isEmpty()) output(part->Out);
    if (part->Read.Changed) return StreamSearchResult::Changed;
  }
  const bool unchanged =
      file.size() >= size && file.fileTime(QFileDevice::FileModificationTime) == modified;
  return unchanged ? StreamSearchResult::Done : StreamSearchResult::Changed;
}

}  // namespace norvik
