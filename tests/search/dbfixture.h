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

// Title, Artist, Album, Comment, Path as UTF-8 text, the path with "/" between folders.
// The fixtures store the path as the folder walk does, with the platform's separator.
using Row = std::array<QByteArray, 5>;

// A "/" path with the platform's separator ("\\" on Windows), as UTF-8.
inline QByteArray NativeUtf8(const QByteArray& path) {
  return QDir::toNativeSeparators(QString::fromUtf8(path)).toUtf8();
}
inline QString NativeText(const QByteArray& path) {
  return QDir::toNativeSeparators(QString::fromUtf8(path));
}

// One line of mp3db.txt as the program writes it: in the file code page (the ANSI code
// page on Windows, UTF-8 elsewhere).
inline QByteArray DbLine(const Row& row) {
  const QByteArray tags = row[0] + '\t' + row[1] + '\t' + row[2] + '\t' + row[3] + '\t';
  const QString line = QString::fromUtf8(tags) + NativeText(row[4]);
  return ToFileText(line) + "\r\n";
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
    const QByteArray path = NativeUtf8(r[4]);
    DbFieldViews v;
    for (int k = 0; k < 4; ++k) v[k] = r[k];
    v[4] = path;
    table->AppendRow(v);
  }
  return table;
}

}  // namespace norvik::testing
