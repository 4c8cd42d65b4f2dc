// Loading the database into the search's table: in parts over several threads, from the file
// or from bytes in memory, always the rows that reading the file line by line gives.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <vector>

#include "db/dbfile.h"
#include "dbfixture.h"
#include "search/dbtable.h"
#include "support/scriptedprompt.h"

namespace norvik {
namespace {

using testing::WriteDb;

// The rows as ReadDbLine gives them, reading the file line by line, malformed lines skipped.
std::vector<DbFields> ReferenceRows(const QByteArray& bytes) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  DbLineReader reader(buffer);
  std::vector<DbFields> rows;
  DbFields fields;
  for (;;) {
    const DbReadResult r = ReadDbLine(reader, fields);
    if (r == DbReadResult::End) break;
    if (r == DbReadResult::Ok) rows.push_back(fields);
  }
  return rows;
}

std::vector<DbFields> RowsOf(const DbTable& table) {
  std::vector<DbFields> rows;
  for (std::size_t r = 0; r < table.RowCount(); ++r) rows.push_back(table.Row(r));
  return rows;
}

// Lines of every kind the reader meets: CR LF, CR and LF ends, escaped TABs, a field ending
// in a backslash, malformed lines, an empty line, bytes that are not valid UTF-8, Japanese
// text, a byte-order mark in front and a last line without an end.
QByteArray MixedDatabase() {
  QByteArray db = "\xEF\xBB\xBF";
  for (int i = 0; i < 60; ++i) {
    const QByteArray n = QByteArray::number(i);
    switch (i % 10) {
      case 0: db += "Title " + n + "\tArtist\tAlbum\t\t/m/" + n + ".mp3\r\n"; break;
      case 1: db += "ブルー" + n + "\tｶﾞｯﾂ\tアルバム\tコメント\t/m/ﾌﾞﾙｰ" + n + ".mp3\r"; break;
      case 2: db += "lf " + n + "\ta\tb\tc\t/m/lf" + n + ".mp3\n"; break;
      case 3: db += "tab\\\tin title " + n + "\ta\\\tb\tc\td\t/m/t" + n + ".mp3\r\n"; break;
      case 4: db += "only\tthree\tfields " + n + "\r\n"; break;
      case 5: db += "six\ta\tb\tc\td\t/m/" + n + "\r\n"; break;
      case 6: db += "\r\n"; break;
      case 7: db += "bad \xFF\xFE bytes " + n + "\t\xE3\x81\tx\ty\t/m/b" + n + "\r\n"; break;
      case 8: db += "ends in\\\tbackslash\tb\tc\t/m/e" + n + ".mp3\r\n"; break;
      default: db += "ＦＵＬＬ " + n + "\tＡＢＣ\t\t\t/m/f" + n + ".mp3\r\n"; break;
    }
  }
  // A mark at the start of a later line and alone in a field, and a sequence cut by a TAB:
  // the line decoded as a whole is what counts.
  db += "\xEF\xBB\xBF" "marked\ta\tb\tc\t/m/mark.mp3\r\n";
  db += "mid\t\xEF\xBB\xBF\tb\t\xEF\xBD\t/m/cut.mp3\r\n";
  db += "twice\t\xEF\xBB\xBF\xEF\xBB\xBF" "a\tb\tc\t/m/twice.mp3\r\n";
  db += "\xEF\xBB\xBF" "marked \xFF bad\ta\tb\tc\t/m/mark2.mp3\r\n";
  db += "last\tline\twithout\tan\tend";
  return db;
}

class DbTableLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("mp3db.txt"));
  }
  void Write(const QByteArray& bytes) { ASSERT_TRUE(WriteDb(path_, {bytes})); }

  QTemporaryDir dir_;
  QString path_;
};

TEST_F(DbTableLoadTest, EveryPartSizeGivesTheRowsOfTheLineReader) {
  const QByteArray db = MixedDatabase();
  Write(db);
  const std::vector<DbFields> expected = ReferenceRows(db);
  ASSERT_GT(expected.size(), 30u);
  QFile file(path_);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(RowsOf(*ReadDbTable(file)), expected);
  // Part boundaries at every byte of the first lines, and at larger steps further on: on a
  // CR, between CR and LF, on a LF, inside a character.
  for (const qint64 part : {1, 2, 3, 4, 5, 7, 13, 64, 100, 1000, 100000}) {
    for (const int threads : {1, 3}) {
      DbLoadOptions options;
      options.PartBytes = part;
      options.Threads = threads;
      const std::shared_ptr<DbTable> fromFile = LoadDbTable(path_, options);
      ASSERT_TRUE(fromFile) << part;
      EXPECT_EQ(RowsOf(*fromFile), expected) << "file, parts of " << part;
      const std::shared_ptr<DbTable> fromBytes = LoadDbTableFromBytes(db, options);
      ASSERT_TRUE(fromBytes) << part;
      EXPECT_EQ(RowsOf(*fromBytes), expected) << "bytes, parts of " << part;
      // The folded copy is the one the table makes row by row.
      for (std::size_t r = 0; r < fromFile->RowCount(); ++r) {
        for (int k = 0; k < kDbFieldCount; ++k) {
          ASSERT_EQ(fromFile->FoldedField(r, k), fromBytes->FoldedField(r, k));
        }
      }
    }
  }
}

TEST_F(DbTableLoadTest, AByteOrderMarkAndAnOverLongLineAreSkipped) {
  QByteArray db = "\xEF\xBB\xBF" "first\ta\tb\tc\t/m/1.mp3\r\n";
  db += "huge\t" + QByteArray(kMaxDbLineBytes, 'h') + "\ta\tb\t/m/h.mp3\r\n";
  db += "after\ta\tb\tc\t/m/2.mp3\r\n";
  Write(db);
  // Parts of 1 MiB start inside the over-long line.
  for (const qint64 part : {qint64(0), qint64(1) << 20, qint64(3) << 20}) {
    DbLoadOptions options;
    options.PartBytes = part;
    const std::shared_ptr<DbTable> table = LoadDbTable(path_, options);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->RowCount(), 2u) << part;
    EXPECT_EQ(table->FieldText(0, kDbTitle), QStringLiteral("first"));  // no mark in front
    EXPECT_EQ(table->FieldText(1, kDbTitle), QStringLiteral("after"));
  }
}

TEST_F(DbTableLoadTest, LargeFileIsReadInPartsInFileOrder) {
  std::vector<QByteArray> lines;
  constexpr int kRows = 120000;  // about 6 MB: read in parallel by default
  for (int i = 0; i < kRows; ++i) {
    const QByteArray n = QByteArray::number(i);
    lines.push_back("Title " + n + "\tArtist " + n + "\tAlbum\tComment\t/music/" + n +
                    (i % 3 == 0 ? ".mp3\n" : ".mp3\r\n"));
  }
  ASSERT_TRUE(WriteDb(path_, lines));
  ASSERT_GT(QFileInfo(path_).size(), qint64(4) << 20);
  DbLoadOptions options;
  options.Threads = 4;
  const std::shared_ptr<DbTable> table = LoadDbTable(path_, options);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->RowCount(), std::size_t{kRows});
  EXPECT_GT(table->ChunkCount(), 1u);
  for (int i = 0; i < kRows; i += 997) {
    EXPECT_EQ(table->FieldText(static_cast<std::size_t>(i), kDbPath),
              QStringLiteral("/music/%1.mp3").arg(i));
    EXPECT_EQ(table->FoldedField(static_cast<std::size_t>(i), kDbTitle),
              QByteArray("title " + QByteArray::number(i)));
  }
}

TEST_F(DbTableLoadTest, CancelledLoadGivesNoTableAndAMissingFileNone) {
  Write(MixedDatabase());
  CancelToken cancel;
  cancel.Cancel();
  DbLoadOptions options;
  options.Cancel = &cancel;
  options.PartBytes = 5;
  EXPECT_FALSE(LoadDbTable(path_, options));
  EXPECT_FALSE(LoadDbTable(dir_.filePath(QStringLiteral("none.txt"))));
}

TEST_F(DbTableLoadTest, AFileThatShrinksWhileLoadedGivesNoTableAndSaysSo) {
  // Parts cut by the size taken first: a file cut short in a line's last field would give a
  // row with a cut path, or the parts behind the cut none.
  QByteArray db;
  qint64 cut = 0;
  for (int i = 0; i < 60000; ++i) {
    db += "Title " + QByteArray::number(i) + "\tArtist\tAlbum\t\t/music/" +
          QByteArray::number(i) + "/a rather long file name.mp3\r\n";
    if (i == 20000) cut = db.size() - 10;
  }
  for (const int threads : {1, 4}) {
    Write(db);
    DbLoadOptions options;
    options.Threads = threads;
    options.PartBytes = 300000;
    DbLoadStatus status = DbLoadStatus::Changed;
    ASSERT_TRUE(LoadDbTable(path_, options, &status));
    EXPECT_EQ(status, DbLoadStatus::Loaded);
    std::atomic<bool> done{false};
    options.AfterBlock = [&] {
      if (done.exchange(true)) return;
      QFile f(path_);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.resize(cut));
    };
    EXPECT_FALSE(LoadDbTable(path_, options, &status)) << threads;
    EXPECT_EQ(status, DbLoadStatus::Changed) << threads;
    // As it is now, the file loads whole: the cut line has no line end, but the file ends
    // where it did when the load began.
    options.AfterBlock = nullptr;
    const std::shared_ptr<DbTable> table = LoadDbTable(path_, options, &status);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->RowCount(), 20001u);
  }
  DbLoadStatus status = DbLoadStatus::Loaded;
  EXPECT_FALSE(LoadDbTable(dir_.filePath(QStringLiteral("none.txt")), {}, &status));
  EXPECT_EQ(status, DbLoadStatus::NotRead);
}

TEST_F(DbTableLoadTest, TheBytesTheWriterWroteGiveWhatReadingTheFileGives) {
  // Records as a build writes them: fields that the line cleaning changes (TABs, CR, LF,
  // CR LF), text the code page holds and a character it may not hold, empty fields.
  const QString titles[] = {
      QStringLiteral("Tab\tin title"), QStringLiteral("CR\rLF\nCRLF\r\nend"),
      QString::fromUtf8("ブルー・スカイ ｶﾞｯﾂ"), QString::fromUtf8("\xF0\x9F\x8E\xB5 note"),
      QStringLiteral("ends with backslash\\"), QString(), QStringLiteral("back\\\tslash tab")};
  QByteArray written;
  QBuffer out(&written);
  out.open(QIODevice::WriteOnly);
  testing::ScriptedPrompt prompt;
  for (int b = 0; b < 30; ++b) {
    TrackBatch batch;
    for (int i = 0; i < 7; ++i) {
      TrackRecord& r = batch[static_cast<std::size_t>(i)];
      r.Title = titles[(b + i) % 7];
      r.Artist = QStringLiteral("Artist\t%1").arg(b);
      r.Album = i % 2 == 0 ? QString() : QString::fromUtf8("アルバム\n%1").arg(i);
      r.Comment = QStringLiteral("c\r%1").arg(i);
      r.Path = QStringLiteral("/music/%1/%2.mp3").arg(b).arg(i);
    }
    ASSERT_TRUE(WriteDbBatch(batch, out, prompt));
  }
  out.close();
  Write(written);
  const std::vector<DbFields> expected = ReferenceRows(written);
  ASSERT_EQ(expected.size(), 30u * 7u);
  for (const qint64 part : {qint64(0), qint64(97)}) {
    DbLoadOptions options;
    options.PartBytes = part;
    const std::shared_ptr<DbTable> fromBytes = LoadDbTableFromBytes(written, options);
    const std::shared_ptr<DbTable> fromFile = LoadDbTable(path_, options);
    ASSERT_TRUE(fromBytes && fromFile);
    EXPECT_EQ(RowsOf(*fromBytes), expected);
    EXPECT_EQ(RowsOf(*fromFile), expected);
    for (std::size_t r = 0; r < fromFile->RowCount(); ++r) {
      for (int k = 0; k < kDbFieldCount; ++k) {
        ASSERT_EQ(fromFile->FoldedField(r, k), fromBytes->FoldedField(r, k));
      }
    }
  }
}

TEST(DbTable, RowsAppendedOneByOneAndJoinedTables) {
  DbTable a;
  ASSERT_TRUE(a.AppendRow(DbFields{QStringLiteral("A"), {}, {}, {}, QStringLiteral("/a")}));
  DbTable b;
  ASSERT_TRUE(b.AppendRow(DbFields{QStringLiteral("B"), {}, {}, {}, QStringLiteral("/b")}));
  ASSERT_TRUE(b.AppendRow(DbFields{QStringLiteral("C"), {}, {}, {}, QStringLiteral("/c")}));
  ASSERT_TRUE(a.AppendTable(std::move(b)));
  EXPECT_EQ(b.RowCount(), 0u);
  ASSERT_TRUE(a.AppendRow(DbFields{QStringLiteral("D"), {}, {}, {}, QStringLiteral("/d")}));
  ASSERT_EQ(a.RowCount(), 4u);
  EXPECT_EQ(a.ChunkCount(), 2u);
  const char* titles[] = {"A", "B", "C", "D"};
  for (std::size_t r = 0; r < 4; ++r) {
    EXPECT_EQ(a.FieldText(r, kDbTitle), QString::fromLatin1(titles[r]));
    EXPECT_EQ(a.FoldedField(r, kDbTitle), QByteArray(titles[r]).toLower());
  }
}

}  // namespace
}  // namespace norvik
