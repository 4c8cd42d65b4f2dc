// Fuzz target of the database readers: the line reader (both of its forms), ReadDbLine and
// the table reader that fills the search cache.
//
// Properties: both line forms give the same lines; there are never more lines than bytes
// plus one; the table holds exactly the rows that ReadDbLine reads as well-formed, with the
// same text.
#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "db/dbfile.h"
#include "scratchfile.h"
#include "search/dbtable.h"

namespace {

using norvik::fuzz::Check;

QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input = Bytes(data, size);

  std::vector<QByteArray> copied;
  {
    QBuffer in;
    in.setData(input);
    Check(in.open(QIODevice::ReadOnly), "cannot open the buffer");
    norvik::DbLineReader reader(in);
    QByteArray line;
    while (reader.NextLine(line)) {
      copied.push_back(line);
      Check(copied.size() <= size + 1, "more lines than bytes");
    }
  }
  {
    QBuffer in;
    in.setData(input);
    Check(in.open(QIODevice::ReadOnly), "cannot open the buffer");
    norvik::DbLineReader reader(in);
    QByteArrayView view;
    std::size_t n = 0;
    while (reader.NextLineView(view)) {
      Check(n < copied.size() && view == copied[n], "NextLineView differs from NextLine");
      ++n;
    }
    Check(n == copied.size(), "NextLineView gives fewer lines than NextLine");
  }

  std::vector<norvik::DbFields> rows;
  {
    QBuffer in;
    in.setData(input);
    Check(in.open(QIODevice::ReadOnly), "cannot open the buffer");
    norvik::DbLineReader reader(in);
    norvik::DbFields fields;
    std::size_t lines = 0;
    for (;;) {
      const norvik::DbReadResult r = norvik::ReadDbLine(reader, fields);
      if (r == norvik::DbReadResult::End) break;
      ++lines;
      Check(lines <= copied.size(), "ReadDbLine reads more lines than the line reader");
      if (r == norvik::DbReadResult::Ok) rows.push_back(fields);
    }
  }

  QBuffer in;
  in.setData(input);
  Check(in.open(QIODevice::ReadOnly), "cannot open the buffer");
  const std::shared_ptr<norvik::DbTable> table = norvik::ReadDbTable(in, size);
  Check(table->RowCount() == rows.size(), "the table and ReadDbLine disagree on the rows");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    Check(table->Row(r) == rows[r], "a table row differs from ReadDbLine's fields");
  }
  return 0;
}
