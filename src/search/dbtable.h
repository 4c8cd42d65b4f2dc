// The in-memory copy of the database rows (DbCache) and the table it holds.
//
// A DbTable keeps every field as UTF-8 in one contiguous buffer per column, next to a
// second buffer with the folded text of the same column, and an offset array per buffer.
// That is a few bytes per field beyond the text itself, and lets a search scan a whole
// column of folded text in one sweep instead of visiting millions of small strings.
//
// Tables are immutable once published (std::shared_ptr<const DbTable>): rows shown in the
// result list refer to the table they came from and stay valid after the cache drops it.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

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

  // One column of text: field r is text[offsets[r] .. offsets[r + 1]).
  struct ColumnView {
    const char* Text = nullptr;
    const Offset* Offsets = nullptr;  // RowCount() + 1 entries
    std::size_t Rows = 0;
    QByteArrayView Field(std::size_t row) const {
      return QByteArrayView(Text + Offsets[row],
                            static_cast<qsizetype>(Offsets[row + 1] - Offsets[row]));
    }
  };

  DbTable();

  std::size_t RowCount() const { return rows_; }
  bool IsEmpty() const { return rows_ == 0; }

  // The field's UTF-8 text, as read from the database.
  QByteArrayView Field(std::size_t row, int field) const {
    return Column(field, false).Field(row);
  }
  // The field's folded UTF-8 text (textfold.h).
  QByteArrayView FoldedField(std::size_t row, int field) const {
    return Column(field, true).Field(row);
  }
  QString FieldText(std::size_t row, int field) const;
  DbFields Row(std::size_t row) const;

  ColumnView Column(int field, bool folded) const {
    const ColumnData& c = folded ? folded_[field] : raw_[field];
    return ColumnView{c.text.Data(), c.offsets.Data(), rows_};
  }

  // Appends one row of UTF-8 fields and their folded copies. False, with nothing appended,
  // when a column would outgrow its 32-bit offsets (4 GiB of text in one column).
  bool AppendRow(const DbFieldViews& utf8Fields);
  bool AppendRow(const DbFieldsUtf8& utf8Fields);
  bool AppendRow(const DbFields& fields);

  // Space for about this many rows and bytes of text, before a large fill.
  void Reserve(std::size_t rows, std::size_t textBytes);
  // Gives back the unused capacity after a fill.
  void Squeeze();

  // Bytes held by the table's buffers (capacity, not size).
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

// Reads every well-formed line of an open mp3db.txt into a new table, in file order.
// A malformed line is skipped and reading goes on. textBytesHint (usually the file's size)
// lets the buffers be sized once.
std::shared_ptr<DbTable> ReadDbTable(QIODevice& in, std::size_t textBytesHint = 0);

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
