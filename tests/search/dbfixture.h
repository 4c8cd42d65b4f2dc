// Small database fixtures for the search tests: rows written as mp3db.txt lines, a database
// of the forms folding makes equal with keywords for it, and the window's search over a file.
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
#include "search/searchpass.h"
#include "support/files.h"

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
  QByteArray bytes;
  for (const QByteArray& line : lines) bytes += line;
  return WriteFileBytes(path, bytes);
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

// The window's search: one new-search pass over the file, its rows printed as norvik-cli
// prints them. With a cache, a later search takes the rows from it, as the window's does.
inline QByteArray WindowSearch(const QString& path, const SearchCriteria& criteria,
                               DbCache* cache = nullptr) {
  DbCache own;
  ResultListModel results;
  SearchContext context;
  context.DatabasePath = path;
  context.Cache = cache != nullptr ? cache : &own;
  context.Results = &results;
  SearchDatabase(SearchMode::NewSearch, criteria, context);
  QByteArray out;
  for (int row = 0; row < results.RowCount(); ++row) {
    const DbFields fields = results.Fields(row);
    QString line;
    for (int k = 0; k < kDbFieldCount; ++k) {
      if (k > 0) line += QLatin1Char('\t');
      QString field = ReplaceLineBreaks(fields[k]);
      line += CleanField(field);
    }
    out += ToFileText(line) + '\n';
  }
  return out;
}

// Rows that hold words in the forms folding makes equal: case, full width, half-width
// katakana with sound marks, hiragana; signs that fold to letters (the Kelvin sign, the long
// s); escaped TABs; bytes that are not UTF-8; malformed lines; CR, LF and CR LF ends.
inline QByteArray FoldingDatabase() {
  QByteArray db = "\xEF\xBB\xBF";
  const char* titles[] = {
      "Love Song", "LOVE me", "ｌｏｖｅ", "ＬＯＶＥ", "lＯvE", "glove box", "lo ve",
      "さくら", "サクラ", "ｻｸﾗ", "さくらんぼ", "ガッツ", "ｶﾞｯﾂ", "がっつ", "ｶｯﾂ", "東京",
      "東 京", "Ｋelvin", "\xE2\x84\xAA" "elvin", "kelvin", "\xC5\xBF" "un", "sun",
      "ﾞ", "゛", "tab\\\tin", "bad \xFF love", "100％", "100%", "　space", " space", "",
  };
  int n = 0;
  for (const char* t : titles) {
    const QByteArray no = QByteArray::number(n);
    const char* end = n % 3 == 0 ? "\r\n" : (n % 3 == 1 ? "\n" : "\r");
    db += QByteArray(t) + "\tartist " + no + "\t" + (n % 4 == 0 ? "Love Album" : "") + "\t" +
          (n % 5 == 0 ? "ｺﾒﾝﾄ さくら" : "") + "\t/music/" + no + "/" + QByteArray(t) + ".mp3" + end;
    if (n % 7 == 0) db += "malformed love\tline\r\n";
    ++n;
  }
  db += "\xEF\xBB\xBF" "love marked\t\xEF\xBB\xBF\t\t\t/music/marked.mp3\r\n";  // a mark, not at the start
  db += "last\tlove\t\t\t/music/last.mp3";  // no line end
  return db;
}

// Lines as older versions of the writer stored them, made by hand: TABs inside fields after
// a backslash, fields that end in a backslash (the line then reads back as it always did,
// shifted where a TAB is escaped elsewhere in it), a backslash before an escaped TAB; kana
// with half-width sound marks behind full-width letters; letters beyond the Basic
// Multilingual Plane that have a case; long words in every width.
inline QByteArray EscapesDatabase() {
  return "Dir\\\tArtist\tAlbum\t\t/music/e/1.mp3\r\n"
         "Tab\\\there\tArt\\\tist\tAl\t\t/music/e/2.mp3\r\n"
         "Dir\\\tArt\\\tist\tAl\t\t/music/e/3.mp3\r\n"
         "back\\\\\tslash\tb\tc\td\t/music/e/4\\.mp3\r\n"
         "\\\t\\\t\\\t\\\t\\\t\\\t\\\t\\\t/music/e/5.mp3\r\n"
         "end tab\\\t\tx\t\t\t/music/e/6.mp3\r\n"
         "カﾞッツ\tはﾟん\tﾊﾟﾝ\tガ\t/music/e/7.mp3\r\n"
         "\xF0\x90\x90\x80 upper\t\xF0\x90\x90\xA8 lower\t\t\t/music/e/8.mp3\r\n"
         "XYLOPHONE\tｘｙｌｏｐｈｏｎｅ\tParadiseX\tＰＡＲＡＤＩＳＥｘ\t/music/e/9.mp3\r\n"
         "xylophon\tparadise\t\t\t/music/e/10.mp3\r\n";
}

inline const char* const kFoldingKeywords[] = {
    "love", "LOVE", "ｌｏｖｅ", "ove", "l", "さくら", "ｻｸﾗ", "サクラ", "ガッツ", "ｶﾞｯﾂ",
    "ｶ", "東京", "京", "kelvin", "\xE2\x84\xAA", "sun", "s", "゛", "ﾞ", "\t", "\\", "100%",
    "％", " space", "　", "/music/1", ".mp3", "mp3", "bad", "\xEF\xBF\xBD", "", "x\ny",
    // for EscapesDatabase
    "\\\t", "r\\", "Dir\\", "\\\tArt", "r\tA", "Tab\there", "t\ti", "\t\\", "b\t",
    "4\\.mp3", "カ", "ガ", "か", "パ", "ハ", "は", "ﾊ", "ン", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80",
    "xylophone", "ＸＹＬＯＰＨＯＮＥ", "xylophon", "paradisex", "paradise", "xＹl",
};

}  // namespace norvik::testing
