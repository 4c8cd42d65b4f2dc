// Small database fixtures for the search tests: rows written as mp3db.txt lines.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

#include "common/codepage.h"
#include "search/dbtable.h"

namespace norvik::testing {

// Title, Artist, Album, Comment, Path as UTF-8 text.
using Row = std::array<QByteArray, 5>;

// A "/" path with the platform's separator ("\\" on Windows), as UTF-8.
inline QByteArray NativeUtf8(const QByteArray& path) {
  return QDir::toNativeSeparators(QString::fromUtf8(path)).toUtf8();
}
inline QString NativeText(const QByteArray& path) {
  return QDir::toNativeSeparators(QString::fromUtf8(path));
}

// Rows whose paths, written with "/", get the platform's separator, as the folder walk
// stores them.
inline std::vector<Row> WithNativePaths(std::vector<Row> rows) {
  for (Row& r : rows) r[4] = NativeUtf8(r[4]);
  return rows;
}

// One line of mp3db.txt as the program writes it: in the file code page (the ANSI code
// page on Windows, UTF-8 elsewhere).
inline QByteArray DbLine(const Row& row) {
  const QByteArray line = row[0] + '\t' + row[1] + '\t' + row[2] + '\t' + row[3] + '\t' + row[4];
  return ToFileText(QString::fromUtf8(line)) + "\r\n";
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
