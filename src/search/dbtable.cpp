// The compact row table behind DbCache, and reading mp3db.txt into it.
#include "search/dbtable.h"

#include <limits>

#include "common/codepage.h"
#include "search/textfold.h"

namespace norvik {

DbTable::DbTable() {
  for (int k = 0; k < kDbFieldCount; ++k) {
    raw_[k].offsets.PushBack(0);
    folded_[k].offsets.PushBack(0);
  }
}

QString DbTable::FieldText(std::size_t row, int field) const {
  return QString::fromUtf8(Field(row, field));
}

DbFields DbTable::Row(std::size_t row) const {
  DbFields fields;
  for (int k = 0; k < kDbFieldCount; ++k) fields[k] = FieldText(row, k);
  return fields;
}

bool DbTable::AppendRow(const DbFieldViews& utf8Fields) {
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

void DbTable::Reserve(std::size_t rows, std::size_t textBytes) {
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

void DbTable::Squeeze() {
  for (int k = 0; k < kDbFieldCount; ++k) {
    raw_[k].text.Squeeze();
    raw_[k].offsets.Squeeze();
    folded_[k].text.Squeeze();
    folded_[k].offsets.Squeeze();
  }
  for (std::string& s : scratch_) std::string().swap(s);
}

std::size_t DbTable::MemoryBytes() const {
  std::size_t bytes = sizeof(*this);
  for (int k = 0; k < kDbFieldCount; ++k) {
    bytes += raw_[k].text.Capacity() + folded_[k].text.Capacity();
    bytes += (raw_[k].offsets.Capacity() + folded_[k].offsets.Capacity()) * sizeof(Offset);
    bytes += scratch_[k].capacity();
  }
  return bytes;
}

std::shared_ptr<DbTable> ReadDbTable(QIODevice& in, std::size_t textBytesHint) {
  auto table = std::make_shared<DbTable>();
  if (textBytesHint > 0) {
    // About 100 bytes per line is a low guess for real collections; offsets grow if not.
    table->Reserve(textBytesHint / 100, textBytesHint);
  }
  DbLineReader reader(in);
  QByteArrayView line;
  DbFieldsUtf8 fields;
  while (reader.NextLineView(line)) {
    if (!SplitDbFields(FileTextToUtf8(line), fields)) continue;
    if (!table->AppendRow(fields)) break;
  }
  table->Squeeze();
  return table;
}

}  // namespace norvik
