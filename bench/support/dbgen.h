// Generates mp3db.txt files that look like a real collection: Japanese and Latin titles,
// artists and albums, a few comments, paths folder/artist/album/track title.mp3, and two
// planted keywords in a chosen share of the rows (in mixed letter case and width), so that
// benchmarks know how many rows a search must find.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace norvik::bench {

struct DbGenOptions {
  std::size_t Rows = 100000;
  std::uint32_t Seed = 1;
  // Planted in one of the four tag fields of about RareShare of the rows.
  QByteArray RareKeyword = "sunrise";
  double RareShare = 0.01;
  // Planted in the comment of exactly every (1 / CommonShare)-th row.
  QByteArray CommonKeyword = "karaoke";
  double CommonShare = 0.10;
};

struct DbGenResult {
  bool Ok = false;
  std::size_t RareRows = 0;    // rows holding RareKeyword (in any case or width)
  std::size_t CommonRows = 0;  // rows holding CommonKeyword
  qint64 Bytes = 0;            // size of the file written
};

// Writes the database (UTF-8, CR LF line ends) to path, replacing it.
DbGenResult GenerateDb(const QString& path, const DbGenOptions& options);

}  // namespace norvik::bench
