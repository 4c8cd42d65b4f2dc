// Small database fixtures for the search tests: rows written as mp3db.txt lines.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

#include "search/dbtable.h"

namespace norvik::testing {

// Title, Artist, Album, Comment, Path (UTF-8).
using Row = std::array<QByteArray, 5>;

inline QByteArray DbLine(const Row& row) {
  return row[0] + '\t' + row[1] + '\t' + row[2] + '\t' + row[3] + '\t' + row[4] + "\r\n";
}

inline bool WriteDb(const QString& path, const std::vector<QByteArray>& lines) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  for (const QByteArray& line : lines) {
    if (f.write(line) != line.size()) return false;
  }
  return true;
}

inline bool WriteDbRows(const QString& path, const std::vector<Row>& rows) {
  std::vector<QByteArray> lines;
  for (const Row& r : rows) lines.push_back(DbLine(r));
  return WriteDb(path, lines);
}

inline std::shared_ptr<DbTable> TableOf(const std::vector<Row>& rows) {
  auto table = std::make_shared<DbTable>();
  for (const Row& r : rows) {
    DbFieldViews v;
    for (int k = 0; k < 5; ++k) v[k] = r[k];
    table->AppendRow(v);
  }
  return table;
}

}  // namespace norvik::testing
