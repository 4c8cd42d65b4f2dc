// The in-memory copy of the database rows (DbCache) and the table it holds.
//
// A DbTable keeps every field as UTF-8 in one contiguous buffer per column, next to a
// second buffer with the folded text of the same column, and an offset array per buffer
// (per chunk of rows: a table is filled in parts, in parallel). That is a few bytes per
// field beyond the text itself, and lets a search scan a whole column of folded text in one
// sweep instead of visiting millions of small strings.
//
// Tables are immutable once published (std::shared_ptr<const DbTable>): rows shown in the
// result list refer to the table they came from and stay valid after the cache drops it.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/canceltoken.h"
#include "db/dbfile.h"

namespace norvik {

namespace detail {

// A growable array of trivially copyable values on malloc/realloc: large blocks grow and
// shrink in place (no copy), which matters for buffers of hundreds of megabytes.
template <typename T>
class PodBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodBuffer() = default;
  PodBuffer(const PodBuffer&) = delete;
  PodBuffer& operator=(const PodBuffer&) = delete;
  PodBuffer(PodBuffer&& other) noexcept { Swap(other); }
  PodBuffer& operator=(PodBuffer&& other) noexcept {
    PodBuffer tmp(std::move(other));
    Swap(tmp);
    return *this;
  }
  ~PodBuffer() { std::free(data_); }

  const T* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }
  const T& operator[](std::size_t i) const { return data_[i]; }

  void Reserve(std::size_t n) {
    if (n > capacity_) Reallocate(n);
  }
  void PushBack(T value) {
    if (size_ == capacity_) Grow(size_ + 1);
    data_[size_++] = value;
  }
  void Append(const T* values, std::size_t n) {
    if (n == 0) return;
    if (size_ + n > capacity_) Grow(size_ + n);
    std::memcpy(data_ + size_, values, n * sizeof(T));
    size_ += n;
  }
  void Squeeze() {
    if (size_ < capacity_) Reallocate(size_);
  }

 private:
  void Swap(PodBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  void Grow(std::size_t needed) {
    std::size_t n = capacity_ + capacity_ / 2;
    if (n < needed) n = needed;
    if (n < 64) n = 64;
    Reallocate(n);
  }
  void Reallocate(std::size_t n) {
    if (n == 0) {
      std::free(data_);
      data_ = nullptr;
      capacity_ = 0;
      return;
    }
    void* p = std::realloc(data_, n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(p);
    capacity_ = n;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace detail

using DbFieldViews = std::array<QByteArrayView, kDbFieldCount>;

class DbTable {
 public:
  using Offset = std::uint32_t;

  // One column of one chunk of the table: the chunk's field r (table row FirstRow + r) is
  // text[offsets[r] .. offsets[r + 1]).
  struct ColumnView {
    const char* Text = nullptr;
    const Offset* Offsets = nullptr;  // Rows + 1 entries
    std::size_t Rows = 0;
    std::size_t FirstRow = 0;
    QByteArrayView Field(std::size_t row) const {
      return QByteArrayView(Text + Offsets[row],
                            static_cast<qsizetype>(Offsets[row + 1] - Offsets[row]));
    }
  };

  // A run of rows with every column in one buffer of UTF-8 text, next to one buffer of its
  // folded text. A table is one or more chunks in row order: a loader fills one per part of
  // the file, and a chunk whose column would outgrow its 32-bit offsets is followed by a
  // new one.
  class Chunk {
   public:
    Chunk();
    std::size_t RowCount() const { return rows_; }
    ColumnView Column(int field, bool folded) const {
      const ColumnData& c = folded ? folded_[field] : raw_[field];
      return ColumnView{c.text.Data(), c.offsets.Data(), rows_, 0};
    }
    // False, with nothing appended, when a column would outgrow its 32-bit offsets.
    bool AppendRow(const DbFieldViews& utf8Fields);
    void Reserve(std::size_t rows, std::size_t textBytes);
    void Squeeze();
    std::size_t MemoryBytes() const;

   private:
    struct ColumnData {
      detail::PodBuffer<char> text;
      detail::PodBuffer<Offset> offsets;
    };
    std::array<ColumnData, kDbFieldCount> raw_;
    std::array<ColumnData, kDbFieldCount> folded_;
    std::size_t rows_ = 0;
    std::array<std::string, kDbFieldCount> scratch_;
  };

  DbTable() = default;

  std::size_t RowCount() const { return rows_; }
  bool IsEmpty() const { return rows_ == 0; }

  // The field's UTF-8 text, as read from the database.
  QByteArrayView Field(std::size_t row, int field) const {
    const std::size_t c = ChunkOf(row);
    return chunks_[c]->Column(field, false).Field(row - firstRows_[c]);
  }
  // The field's folded UTF-8 text (textfold.h).
  QByteArrayView FoldedField(std::size_t row, int field) const {
    const std::size_t c = ChunkOf(row);
    return chunks_[c]->Column(field, true).Field(row - firstRows_[c]);
  }
  QString FieldText(std::size_t row, int field) const;
  DbFields Row(std::size_t row) const;

  std::size_t ChunkCount() const { return chunks_.size(); }
  ColumnView Column(std::size_t chunk, int field, bool folded) const {
    ColumnView v = chunks_[chunk]->Column(field, folded);
    v.FirstRow = firstRows_[chunk];
    return v;
  }

  // Appends one row of UTF-8 fields and their folded copies. False, with nothing appended,
  // when the table holds as many rows as a row number can count.
  bool AppendRow(const DbFieldViews& utf8Fields);
  bool AppendRow(const DbFieldsUtf8& utf8Fields);
  bool AppendRow(const DbFields& fields);
  // Appends the chunks of other behind the rows held, in their order.
  bool AppendTable(DbTable&& other);

  // Space for about this many rows and bytes of text in the chunk being filled.
  void Reserve(std::size_t rows, std::size_t textBytes);
  // Gives back the unused capacity after a fill.
  void Squeeze();

  // Bytes held by the table's buffers (capacity, not size).
  std::size_t MemoryBytes() const;

 private:
  std::size_t ChunkOf(std::size_t row) const;
  Chunk& Filling();

  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::vector<std::size_t> firstRows_;  // the table row of each chunk's first row
  std::size_t rows_ = 0;
};

// Reads every well-formed line of an open mp3db.txt into a new table, in file order, on
// the calling thread. A malformed line is skipped and reading goes on. textBytesHint
// (usually the file's size) lets the buffers be sized once. longLines, where given, is set
// to the number of lines skipped for being longer than kMaxDbLineBytes.
std::shared_ptr<DbTable> ReadDbTable(QIODevice& in, std::size_t textBytesHint = 0,
                                     qint64* longLines = nullptr);

// What LoadDbTable and LoadDbTableFromBytes read, and how.
struct DbLoadOptions {
  // Threads that read parts of the input at once; 0: as many as the machine has cores
  // (at most eight). Inputs under a few megabytes are read on the calling thread.
  int Threads = 0;
  // Polled while loading; when it turns true the load stops and gives no table.
  const CancelToken* Cancel = nullptr;
  // The size of the parts the input is cut into; 0: chosen by the input's size and Threads.
  qint64 PartBytes = 0;
  // Called on the reading thread after every block read from a file (tests change the
  // file there).
  std::function<void()> AfterBlock;
};

enum class DbLoadStatus {
  Loaded,
  NotRead,    // the file could not be opened
  Cancelled,
  Changed,    // the file shrank or was written to while it was read
};

// The table of the database file at path, read in parts over several threads; each part
// begins at a line start, so the rows are those ReadDbTable gives, in file order. The parts
// are cut by the size the file has when the load begins. Null when the file cannot be
// opened, the load was cancelled, or the file shrank or was written to meanwhile (which
// status, where given, tells).
std::shared_ptr<DbTable> LoadDbTable(const QString& path, const DbLoadOptions& options = {},
                                     DbLoadStatus* status = nullptr);

// The same for the bytes of a database file held in memory (what a build wrote).
std::shared_ptr<DbTable> LoadDbTableFromBytes(QByteArrayView bytes,
                                              const DbLoadOptions& options = {});

// The text of a field's UTF-8, U+FEFF at its start kept (QString::fromUtf8 would take the
// first for a byte-order mark and drop it, where decoding the whole line keeps it).
QString TextOfUtf8Field(QByteArrayView utf8);

// The raw line without the UTF-8 byte-order mark at its start, where the program's files
// are UTF-8: the line's text, as decoding the whole line gives it, does not hold the mark.
QByteArrayView WithoutLeadingMark(QByteArrayView rawLine);

// Splits one raw database line (program's code page) into its five UTF-8 fields by
// SplitDbFields' rule, decoded where needed, as ReadDbLine reads it (WithoutLeadingMark
// applied first). The views point into rawLine or into storage.
// direct (may be null) tells whether the line's bytes are the fields' UTF-8 bytes joined by
// TABs, unchanged. False for a malformed line.
bool SplitDbLine(QByteArrayView rawLine, DbFieldViews& views, DbFieldsUtf8& storage,
                 bool* direct);

// Appends the row of one raw database line (program's code page) to table: decoded and
// split by SplitDbFields' rule, each field folded. False for a malformed line, which is
// not appended.
bool AppendDbLine(DbTable& table, QByteArrayView rawLine);

// DbCache: the table of the last database read, shared with the rows it gave out.
class DbCache {
 public:
  // The cached table; null when the cache is empty.
  std::shared_ptr<const DbTable> Table() const { return table_; }
  bool IsEmpty() const { return !table_ || table_->IsEmpty(); }
  void Set(std::shared_ptr<const DbTable> table) { table_ = std::move(table); }
  // Every build discards the cache; rows still shown keep their table alive.
  void Discard() { table_.reset(); }

 private:
  std::shared_ptr<const DbTable> table_;
};

}  // namespace norvik
