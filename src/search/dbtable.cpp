// The compact row table behind DbCache, and reading mp3db.txt into it (in parts, in
// parallel, for a large file).
#include "search/dbtable.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define NORVIK_DBTABLE_SSE2 1
#endif

#include "common/codepage.h"
#include "common/parallelrunner.h"
#include "search/dbparts.h"
#include "search/textfold.h"

namespace norvik {
namespace {

// Inputs smaller than this are read on the calling thread, in one part.
constexpr qint64 kParallelFrom = qint64(4) << 20;
// The largest part one thread reads at a time.
constexpr qint64 kMaxPart = qint64(256) << 20;
// Lines between two looks at the cancel request.
constexpr int kCancelPollLines = 4096;

struct LineScan {
  qsizetype tabs = 0;
  bool ascii = true;
};

#ifdef NORVIK_DBTABLE_SSE2
// The set bits of each byte value: without the processor's own count (not in the x86-64
// baseline) std::popcount is a library call.
constexpr auto kBitsSet = [] {
  std::array<unsigned char, 256> bits{};
  for (int b = 0; b < 256; ++b) bits[std::size_t(b)] = static_cast<unsigned char>(std::popcount(unsigned(b)));
  return bits;
}();
#endif

// The TABs of a line and whether it holds any byte above 0x7F, in one sweep.
LineScan ScanLine(const char* p, qsizetype n) {
  LineScan scan;
  qsizetype i = 0;
#ifdef NORVIK_DBTABLE_SSE2
  const __m128i tab = _mm_set1_epi8('\t');
  unsigned high = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto tabs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab)));
    scan.tabs += kBitsSet[tabs & 0xFF] + kBitsSet[tabs >> 8];
    high |= static_cast<unsigned>(_mm_movemask_epi8(v));
  }
  if (high != 0) scan.ascii = false;
#endif
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '\t') ++scan.tabs;
    if (c >= 0x80) scan.ascii = false;
  }
  return scan;
}

// Where the parts of an input of size bytes begin; the last entry is size.
std::vector<qint64> PartBounds(qint64 size, int threads, qint64 partBytes) {
  if (partBytes > 0) return FixedPartBounds(size, partBytes);
  if (size < kParallelFrom || threads <= 1) return {0, size};
  const qint64 parts = std::max<qint64>(threads, (size + kMaxPart - 1) / kMaxPart);
  return FixedPartBounds(size, (size + parts - 1) / parts);
}

// Reads the lines that start in [begin, end) into table; the reader stands one byte before
// begin (or at 0). False when cancelled, or (with *shrank set) when the input ends before
// size, the size it had when the load began.
bool ReadPart(DbLineReader& reader, qint64 begin, qint64 end, qint64 size, DbTable& table,
              const CancelToken* cancel, std::atomic<bool>* shrank) {
  QByteArrayView line;
  int untilPoll = kCancelPollLines;
  bool ended = true;
  while (reader.NextLineView(line)) {
    // The first line of a part that starts inside the file belongs to the part before it,
    // unless it is the line the reader came to after skipping an over-long one.
    if (reader.LineStart() < begin) continue;
    if (reader.LineStart() >= end) {
      ended = false;
      break;
    }
    AppendDbLine(table, line);
    if (--untilPoll == 0) {
      if (cancel != nullptr && cancel->Cancelled()) return false;
      untilPoll = kCancelPollLines;
    }
  }
  // At the end of the input: where it ended tells whether the last line was whole.
  if (ended && reader.Position() < std::min(end, size)) {
    shrank->store(true);
    return false;
  }
  return cancel == nullptr || !cancel->Cancelled();
}

// Reads the parts over the threads and joins their tables in order. read(part, table)
// fills one part's table and returns false when cancelled.
template <typename ReadOne>
std::shared_ptr<DbTable> ReadParts(const std::vector<qint64>& bounds, int threads,
                                   const CancelToken* cancel, const ReadOne& read) {
  const std::size_t parts = bounds.size() - 1;
  struct Part {
    DbTable Table;
    bool Ok = false;
  };
  RunnerOptions options;
  // One thread: every part on this one, in turn.
  options.Workers = parts == 1 || threads <= 1 ? 0 : WorkerCount(WorkerRule{.Asked = threads, .Items = parts});
  options.Window = parts;  // the parts are joined at the end: each is read at once
  options.Cancel = cancel;
  ParallelRunner<Part> runner(
      parts,
      [&] {
        return [&](std::size_t i, Part& part) {
          const auto bytes = static_cast<std::size_t>(bounds[i + 1] - bounds[i]);
          // About 100 bytes per line is a low guess for real collections; offsets grow if not.
          part.Table.Reserve(bytes / 100, bytes);
          part.Ok = read(i, part.Table);
          part.Table.Squeeze();
        };
      },
      options);
  auto table = std::make_shared<DbTable>();
  bool whole = true;
  for (std::size_t i = 0; i < parts; ++i) {
    Part* part = runner.Take(i);
    if (part == nullptr || !part->Ok) return nullptr;
    if (whole && !table->AppendTable(std::move(part->Table))) whole = false;
  }
  return table;
}

// Reads an input of size bytes in parts over the threads. withReader(from, read) makes a
// reader standing at from and returns read(reader), or false when it cannot make one.
template <typename WithReader>
std::shared_ptr<DbTable> LoadParts(qint64 size, const DbLoadOptions& options,
                                   std::atomic<bool>& shrank, const WithReader& withReader) {
  const int threads = options.Threads > 0 ? options.Threads : DefaultPartThreads();
  const std::vector<qint64> bounds = PartBounds(size, threads, options.PartBytes);
  return ReadParts(bounds, threads, options.Cancel, [&](std::size_t i, DbTable& table) {
    // Each part after the first starts one byte early, to see whether a line starts at
    // its first byte.
    const qint64 from = bounds[i] > 0 ? bounds[i] - 1 : 0;
    const qint64 end = i + 2 == bounds.size() ? std::numeric_limits<qint64>::max() : bounds[i + 1];
    return withReader(from, [&](DbLineReader& reader) {
      return ReadPart(reader, bounds[i], end, size, table, options.Cancel, &shrank);
    });
  });
}

// A file whose reads can be watched (DbLoadOptions::AfterBlock).
class WatchedFile final : public QFile {
 public:
  WatchedFile(const QString& path, const std::function<void()>& afterRead)
      : QFile(path), afterRead_(afterRead) {}

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 got = QFile::readData(data, maxSize);
    if (got > 0 && afterRead_) afterRead_();
    return got;
  }

 private:
  const std::function<void()>& afterRead_;
};

}  // namespace

// ---- chunk -------------------------------------------------------------------------------

DbTable::Chunk::Chunk() {
  for (int k = 0; k < kDbFieldCount; ++k) {
    raw_[k].offsets.PushBack(0);
    folded_[k].offsets.PushBack(0);
  }
}

bool DbTable::Chunk::AppendRow(const DbFieldViews& utf8Fields) {
  constexpr std::size_t kLimit = std::numeric_limits<Offset>::max();
  if (rows_ >= kLimit) return false;
  for (int k = 0; k < kDbFieldCount; ++k) {
    scratch_[k].clear();
    AppendFoldedUtf8(utf8Fields[k], scratch_[k]);
    if (raw_[k].text.Size() + static_cast<std::size_t>(utf8Fields[k].size()) > kLimit ||
        folded_[k].text.Size() + scratch_[k].size() > kLimit) {
      return false;
    }
  }
  for (int k = 0; k < kDbFieldCount; ++k) {
    ColumnData& raw = raw_[k];
    raw.text.Append(utf8Fields[k].data(), static_cast<std::size_t>(utf8Fields[k].size()));
    raw.offsets.PushBack(static_cast<Offset>(raw.text.Size()));
    ColumnData& folded = folded_[k];
    folded.text.Append(scratch_[k].data(), scratch_[k].size());
    folded.offsets.PushBack(static_cast<Offset>(folded.text.Size()));
  }
  ++rows_;
  return true;
}

void DbTable::Chunk::Reserve(std::size_t rows, std::size_t textBytes) {
  // Typical share of each column in a line; the buffers grow in place when a guess is low.
  static constexpr std::array<std::size_t, kDbFieldCount> kSharePercent = {16, 12, 14, 8, 54};
  for (int k = 0; k < kDbFieldCount; ++k) {
    const std::size_t bytes = textBytes / 100 * kSharePercent[k];
    raw_[k].text.Reserve(bytes);
    folded_[k].text.Reserve(bytes);
    raw_[k].offsets.Reserve(rows + 1);
    folded_[k].offsets.Reserve(rows + 1);
  }
}

void DbTable::Chunk::Squeeze() {
  for (int k = 0; k < kDbFieldCount; ++k) {
    raw_[k].text.Squeeze();
    raw_[k].offsets.Squeeze();
    folded_[k].text.Squeeze();
    folded_[k].offsets.Squeeze();
  }
  for (std::string& s : scratch_) std::string().swap(s);
}

std::size_t DbTable::Chunk::MemoryBytes() const {
  std::size_t bytes = sizeof(*this);
  for (int k = 0; k < kDbFieldCount; ++k) {
    bytes += raw_[k].text.Capacity() + folded_[k].text.Capacity();
    bytes += (raw_[k].offsets.Capacity() + folded_[k].offsets.Capacity()) * sizeof(Offset);
    bytes += scratch_[k].capacity();
  }
  return bytes;
}

// ---- table -------------------------------------------------------------------------------

std::size_t DbTable::ChunkOf(std::size_t row) const {
  if (chunks_.size() == 1) return 0;
  return static_cast<std::size_t>(
             std::upper_bound(firstRows_.begin(), firstRows_.end(), row) - firstRows_.begin()) -
         1;
}

DbTable::Chunk& DbTable::Filling() {
  if (chunks_.empty()) {
    chunks_.push_back(std::make_unique<Chunk>());
    firstRows_.push_back(rows_);
  }
  return *chunks_.back();
}

QString TextOfUtf8Field(QByteArrayView utf8) {
  if (!utf8.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(utf8);
  // Every mark kept, the first one too (a decoder that skips one would skip it).
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
  return decoder(utf8);
}

QString DbTable::FieldText(std::size_t row, int field) const {
  return TextOfUtf8Field(Field(row, field));
}

DbFields DbTable::Row(std::size_t row) const {
  DbFields fields;
  for (int k = 0; k < kDbFieldCount; ++k) fields[k] = FieldText(row, k);
  return fields;
}

bool DbTable::AppendRow(const DbFieldViews& utf8Fields) {
  if (rows_ >= std::numeric_limits<std::uint32_t>::max()) return false;
  if (!Filling().AppendRow(utf8Fields)) {
    // The chunk is full: the row opens the next one.
    chunks_.back()->Squeeze();
    chunks_.push_back(std::make_unique<Chunk>());
    firstRows_.push_back(rows_);
    if (!chunks_.back()->AppendRow(utf8Fields)) {
      chunks_.pop_back();
      firstRows_.pop_back();
      return false;
    }
  }
  ++rows_;
  return true;
}

bool DbTable::AppendRow(const DbFieldsUtf8& utf8Fields) {
  DbFieldViews views;
  for (int k = 0; k < kDbFieldCount; ++k) views[k] = utf8Fields[k];
  return AppendRow(views);
}

bool DbTable::AppendRow(const DbFields& fields) {
  DbFieldsUtf8 utf8;
  for (int k = 0; k < kDbFieldCount; ++k) utf8[k] = fields[k].toUtf8();
  return AppendRow(utf8);
}

bool DbTable::AppendTable(DbTable&& other) {
  if (rows_ + other.rows_ > std::numeric_limits<std::uint32_t>::max()) return false;
  for (std::unique_ptr<Chunk>& chunk : other.chunks_) {
    if (chunk->RowCount() == 0) continue;
    firstRows_.push_back(rows_);
    rows_ += chunk->RowCount();
    chunks_.push_back(std::move(chunk));
  }
  other = DbTable();
  return true;
}

void DbTable::Reserve(std::size_t rows, std::size_t textBytes) {
  Filling().Reserve(rows, textBytes);
}

void DbTable::Squeeze() {
  for (auto& chunk : chunks_) chunk->Squeeze();
}

std::size_t DbTable::MemoryBytes() const {
  std::size_t bytes = sizeof(*this) + firstRows_.capacity() * sizeof(std::size_t);
  for (const auto& chunk : chunks_) bytes += chunk->MemoryBytes();
  return bytes;
}

// ---- reading -----------------------------------------------------------------------------

QByteArrayView WithoutLeadingMark(QByteArrayView rawLine) {
  if (kFileTextIsUtf8 && rawLine.startsWith("\xEF\xBB\xBF")) return rawLine.sliced(3);
  return rawLine;
}

bool SplitDbLine(QByteArrayView rawLine, DbFieldViews& views, DbFieldsUtf8& storage,
                 bool* direct) {
  if (direct != nullptr) *direct = false;
  rawLine = WithoutLeadingMark(rawLine);
  const LineScan scan = ScanLine(rawLine.data(), rawLine.size());
  if (scan.tabs + 1 < kDbFieldCount) return false;
  if (scan.tabs + 1 == kDbFieldCount) {
    // No TAB to spare, so none is escaped: the fields lie between the TABs. (TAB is never
    // part of a multi-byte character, in UTF-8 as in the ANSI code pages.)
    std::array<qsizetype, kDbFieldCount + 1> cut{};
    cut[0] = -1;
    qsizetype from = 0;
    for (int k = 1; k < kDbFieldCount; ++k) {
      cut[k] = rawLine.indexOf('\t', from);
      from = cut[k] + 1;
    }
    cut[kDbFieldCount] = rawLine.size();
    if (scan.ascii || (kFileTextIsUtf8 && IsValidUtf8(rawLine))) {
      for (int k = 0; k < kDbFieldCount; ++k)
        views[k] = rawLine.sliced(cut[k] + 1, cut[k + 1] - cut[k] - 1);
      if (direct != nullptr) *direct = kFileTextIsUtf8 || scan.ascii;
      return true;
    }
  }
  // Decoded as a whole line, as ReadDbLine decodes it (a field decoded alone could come
  // out otherwise: a byte-order mark at its start, a sequence cut by the TAB), then split;
  // with TABs to spare, escaped ones decide the split, which in a multi-byte code page must
  // come after decoding, since a 0x5C byte can be the second half of a character.
  if (!SplitDbFields(FileTextToUtf8(rawLine), storage)) return false;
  for (int k = 0; k < kDbFieldCount; ++k) views[k] = storage[k];
  return true;
}

bool AppendDbLine(DbTable& table, QByteArrayView rawLine) {
  DbFieldViews views;
  DbFieldsUtf8 storage;
  if (!SplitDbLine(rawLine, views, storage, nullptr)) return false;
  return table.AppendRow(views);
}

std::shared_ptr<DbTable> ReadDbTable(QIODevice& in, std::size_t textBytesHint,
                                     qint64* longLines) {
  auto table = std::make_shared<DbTable>();
  if (textBytesHint > 0) table->Reserve(textBytesHint / 100, textBytesHint);
  DbLineReader reader(in);
  QByteArrayView line;
  while (reader.NextLineView(line)) AppendDbLine(*table, line);
  table->Squeeze();
  if (longLines != nullptr) *longLines = reader.SkippedLongLines();
  return table;
}

std::shared_ptr<DbTable> LoadDbTable(const QString& path, const DbLoadOptions& options,
                                     DbLoadStatus* status) {
  const auto report = [&](DbLoadStatus s) {
    if (status != nullptr) *status = s;
  };
  // The file as it is now; open the whole time, so its size and time can be asked again.
  QFile probe(path);
  if (!probe.open(QIODevice::ReadOnly)) {
    report(DbLoadStatus::NotRead);
    return nullptr;
  }
  const qint64 size = probe.size();
  const QDateTime modified = probe.fileTime(QFileDevice::FileModificationTime);
  std::atomic<bool> shrank{false};
  std::atomic<bool> unopened{false};
  auto table = LoadParts(size, options, shrank, [&](qint64 from, const auto& read) {
    WatchedFile file(path, options.AfterBlock);
    if (!file.open(QIODevice::ReadOnly) || (from > 0 && !file.seek(from))) {
      unopened = true;
      return false;
    }
    DbLineReader reader(file, from);
    return read(reader);
  });
  // A file that shrank or was written meanwhile gives no table: its rows could be cut or
  // from two versions of it.
  if (shrank || probe.size() < size ||
      probe.fileTime(QFileDevice::FileModificationTime) != modified) {
    report(DbLoadStatus::Changed);
    return nullptr;
  }
  if (!table) {
    report(unopened ? DbLoadStatus::NotRead : DbLoadStatus::Cancelled);
    return nullptr;
  }
  report(DbLoadStatus::Loaded);
  return table;
}

std::shared_ptr<DbTable> LoadDbTableFromBytes(QByteArrayView bytes, const DbLoadOptions& options) {
  std::atomic<bool> shrank{false};
  return LoadParts(bytes.size(), options, shrank, [&](qint64 from, const auto& read) {
    DbLineReader reader(bytes.sliced(from), from);
    return read(reader);
  });
}

}  // namespace norvik
