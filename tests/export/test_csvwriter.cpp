// The CSV writer over a fixture DbCache: the line format (fields, order, separator, quoting,
// header, line ends, code page), and the file: replaced only when written whole, left alone
// on a failure, never when it is not a regular file.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "common/codepage.h"
#include "common/pathstyle.h"
#include "common/programfolder.h"
#include "export/csvwriter.h"
#include "search/dbfixture.h"

#include "support/files.h"
#include "support/filesizelimit.h"

namespace norvik {
namespace {

using testing::ReadFileText;
using testing::ReadWholeFile;
using testing::Row;
using testing::TableOf;
using testing::WriteFileBytes;

// A path of the platform ("\" on Windows, "/" elsewhere) from a POSIX-style one.
QByteArray NativePath(const char* posixPath) {
  // Row text is UTF-8 bytes, so the converted path goes back to UTF-8 before it is stored.
  return QDir::toNativeSeparators(QString::fromUtf8(posixPath)).toUtf8();
}

// Two rows: Japanese text, a quote in a title, a comma in a comment, an empty comment.
std::vector<Row> TwoRows() {
  // The values stand by position: title, artist, album, comment, full path. No file name is given
  // here; the expected texts take it from the last part of the path.
  return {
      {"夜に駆ける", "YOASOBI", "THE BOOK", "comment, with comma", NativePath("/mp3/J-POP/a.mp3")},
      {"Say \"Hello\"", "Artist B", "Album B", "", NativePath("/mp3/b.mp3")},
  };
}

// Leaving out checks ticks every name. An empty list means the same, so a test that wants nothing
// ticked must pass explicit zeros.
CsvSettings Settings(int separator, int quote, const QStringList& names,
                     const QList<int>& checks = {}) {
  CsvSettings s;
  // The tests hand the target path to WriteCsvFile as an argument of its own, so this name is a
  // filler.
  s.FileName = QStringLiteral("unused.csv");
  s.Separator = separator;
  s.Quote = quote;
  s.ItemNames = names;
  // The parentheses matter: QList<int>(3, 1) is three ones, while braces would ask for a list of
  // the two values. A given list is passed on unchanged, even when it is shorter than the names.
  s.ItemChecks = checks.isEmpty() ? QList<int>(names.size(), 1) : checks;
  return s;
}

class CsvWriterTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a usable
  // folder.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString Path(const QString& name) const { return dir_.filePath(name); }

  // Exports rows with settings to a fresh file; the file's bytes as text (program's code page).
  QString Export(const std::vector<Row>& rows, const CsvSettings& settings, bool header = true) {
    DbCache cache;
    cache.Set(TableOf(rows));
    const QString path = Path(QStringLiteral("out.csv"));
    QFile::remove(path);
    const CsvWriteResult r = WriteCsvFile(path, settings, header, cache.Table().get());
    EXPECT_TRUE(r.Ok()) << r.ErrorString.toStdString();
    EXPECT_EQ(r.Rows, rows.size());
    return ReadFileText(path);
  }

  // Entries of the folder (a temporary file left behind would show here).
  QStringList Entries() const {
    // QDir leaves out hidden entries unless asked. System is needed on Unix to list a FIFO, which
    // one of the tests expects to find.
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                       QDir::NoDotAndDotDot);
  }

  // Deletes the folder with its contents when the fixture is destroyed.
  QTemporaryDir dir_;
};

// The QString counterpart of NativePath: that one builds the rows, this one the expected text.
QString Native(const char* posixPath) { return QDir::toNativeSeparators(QString::fromUtf8(posixPath)); }

TEST_F(CsvWriterTest, DefaultsGiveAHeaderAndTwoRowsWithCrLfAfterTheFirstTwoLinesOnly) {
  const QString text = Export(TwoRows(), DefaultCsvSettings());
  // The second title shows the quoting: Say "Hello" has both its quotes doubled and is then
  // enclosed, so it ends in three quotes, two for the inner one and one that closes the value. The
  // empty comment becomes a bare pair of quotes.
  const QString expected =
      QStringLiteral("\"ファイル名\"\t\"タイトル\"\t\"アーティスト名\"\t\"アルバム名\"\t\"コメント\"\t"
                     "\"フルパス\"\r\n"
                     "\"a.mp3\"\t\"夜に駆ける\"\t\"YOASOBI\"\t\"THE BOOK\"\t\"comment, with comma\"\t\"") +
      Native("/mp3/J-POP/a.mp3") +
      QStringLiteral("\"\r\n"
                     "\"b.mp3\"\t\"Say \"\"Hello\"\"\"\t\"Artist B\"\t\"Album B\"\t\"\"\t\"") +
      Native("/mp3/b.mp3") + QStringLiteral("\"");
  EXPECT_EQ(text, expected);
  // Line ends stand between lines: a header and two rows make three lines and two CR LF pairs.
  EXPECT_EQ(text.count(QStringLiteral("\r\n")), 2);
  EXPECT_EQ(text.split(QStringLiteral("\r\n")).size(), 3);
  EXPECT_FALSE(text.endsWith(u'\n'));
  // Looks for a line feed that follows something other than a carriage return.
  EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
}

// The same export in different settings: each case names the line it expects for the
// second row, or for the header.
TEST_F(CsvWriterTest, FieldsOrderSeparatorAndQuoting) {
  const QString a = QStringLiteral("ファイル名");
  const QString t = QStringLiteral("タイトル");
  const QString c = QStringLiteral("コメント");
  const QString p = QStringLiteral("フルパス");
  // The header is written in all cases, so the line number is also the index after splitting at CR
  // LF.
  struct Case {
    const char* what;
    CsvSettings settings;
    int line;  // 0 header, 1 first row, 2 second row
    QString expected;
  };
  // The flags pair with the names by position. Names {t, c, p} with flags {1, 1} export the title
  // and the comment, and the full path drops out for want of a third flag. Names are compared
  // exactly: a title name with a blank at its end counts as unknown. Two unknown names after the
  // title therefore leave two tabs with nothing behind them, even with quoting on.
  const Case cases[] = {
      {"comma without quotes keeps the comma inside a comment",
       Settings(1, 0, DefaultCsvItemNames()), 1,
       QStringLiteral("a.mp3,夜に駆ける,YOASOBI,THE BOOK,comment, with comma,") +
           Native("/mp3/J-POP/a.mp3")},
      {"comma without quotes: the header is unquoted too", Settings(1, 0, {t, c}), 0,
       QStringLiteral("タイトル,コメント")},
      {"quoting doubles a quote and writes an empty value as two quotes",
       Settings(1, 1, {t, c}), 2, QStringLiteral("\"Say \"\"Hello\"\"\",\"\"")},
      {"tab without quotes leaves a quote alone", Settings(0, 0, {t, c}), 2,
       QStringLiteral("Say \"Hello\"\t")},
      {"the file name moved below the full path", Settings(0, 1, {t, p, a}), 1,
       QStringLiteral("\"夜に駆ける\"\t\"") + Native("/mp3/J-POP/a.mp3") +
           QStringLiteral("\"\t\"a.mp3\"")},
      {"only the comment: one value, no separator", Settings(0, 1, {a, t, c}, {0, 0, 1}), 1,
       QStringLiteral("\"comment, with comma\"")},
      {"only the comment: the header is the one name", Settings(0, 1, {a, c}, {0, 1}), 0,
       QStringLiteral("\"コメント\"")},
      {"an unknown name is empty and never quoted",
       Settings(0, 1, {t, QStringLiteral("ジャンル"), QStringLiteral("タイトル ")}), 1,
       QStringLiteral("\"夜に駆ける\"\t\t")},
      {"an unknown name still heads its column", Settings(1, 1, {QStringLiteral("Genre"), t}), 0,
       QStringLiteral("\"Genre\",\"タイトル\"")},
      {"a position without a flag is not exported", Settings(0, 0, {t, c, p}, {1, 1}), 1,
       QStringLiteral("夜に駆ける\tcomment, with comma")},
      {"a flag other than 1 is not exported", Settings(0, 0, {t, c}, {1, 2}), 2,
       QStringLiteral("Say \"Hello\"")},
      {"a separator value other than 1 is a tab", Settings(7, 0, {t, c}), 2,
       QStringLiteral("Say \"Hello\"\t")},
  };
  for (const Case& k : cases) {
    const QStringList lines = Export(TwoRows(), k.settings).split(QStringLiteral("\r\n"));
    // Fatal, because the next line indexes the list; it also ends the loop at the first case with
    // a wrong line count.
    ASSERT_EQ(lines.size(), 3) << k.what;
    EXPECT_EQ(lines[k.line], k.expected) << k.what;
  }
}

TEST_F(CsvWriterTest, CommaWithoutQuotesGivesTheCommentLineOneValueMore) {
  const QStringList lines =
      Export(TwoRows(), Settings(1, 0, DefaultCsvItemNames())).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 3);
  // Six fields give six parts. The comment "comment, with comma" brings a comma of its own, so the
  // first row splits into seven, while the second row, with its empty comment, stays at six.
  EXPECT_EQ(lines[0].split(u',').size(), 6);
  EXPECT_EQ(lines[1].split(u',').size(), 7);
  EXPECT_EQ(lines[2].split(u',').size(), 6);
}

TEST_F(CsvWriterTest, APathWithoutSeparatorIsItsOwnFileName) {
  const CsvSettings s = Settings(0, 1, {QStringLiteral("ファイル名"), QStringLiteral("フルパス")});
  const std::vector<Row> rows = {{"t", "", "", "", "loose.mp3"}, {"t", "", "", "", ""}};
  // For loose.mp3 the file name and the full path are the same text. An empty path gives two empty
  // values, which are still quoted because both names are known.
  EXPECT_EQ(Export(rows, s, false),
            QStringLiteral("\"loose.mp3\"\t\"loose.mp3\"\r\n\"\"\t\"\""));
}

TEST_F(CsvWriterTest, AColumnEmptyInEveryRowExportsEmptyValues) {
  // The table holds no text at all for such a column.
  const std::vector<Row> rows = {{"", "", "", "", "/a.mp3"}, {"", "", "", "", "/b.mp3"}};
  EXPECT_EQ(Export(rows, Settings(1, 1, {QStringLiteral("コメント"), QStringLiteral("タイトル")}),
                   false),
            QStringLiteral("\"\",\"\"\r\n\"\",\"\""));
  // Without quotes, a row of two empty values is nothing but its separator.
  EXPECT_EQ(Export(rows, Settings(1, 0, {QStringLiteral("コメント"), QStringLiteral("タイトル")}),
                   false),
            QStringLiteral(",\r\n,"));
}

TEST_F(CsvWriterTest, TheOtherPlatformsSeparatorIsPartOfTheFileName) {
  // "\" on Windows, "/" elsewhere: only this platform's separator ends a folder.
  const CsvSettings s = Settings(0, 0, {QStringLiteral("ファイル名")});
#ifdef Q_OS_WIN
  // Written out rather than passed through NativePath, which would turn the slash into a backslash
  // and remove the case under test. The last backslash stands before x, so the name is x/y.mp3.
  const std::vector<Row> rows = {{"", "", "", "", "C:\\mp3\\x/y.mp3"}};
  EXPECT_EQ(Export(rows, s, false), QStringLiteral("x/y.mp3"));
#else
  // The backslash is an ordinary character in a POSIX file name, so the name starts after the last
  // slash and keeps it.
  const std::vector<Row> rows = {{"", "", "", "", "/mp3/x\\y.mp3"}};
  EXPECT_EQ(Export(rows, s, false), QStringLiteral("x\\y.mp3"));
#endif
}

TEST_F(CsvWriterTest, WithoutHeaderTheFirstLineIsTheFirstRow) {
  const QString text = Export(TwoRows(), DefaultCsvSettings(), false);
  EXPECT_TRUE(text.startsWith(QStringLiteral("\"a.mp3\"\t\"夜に駆ける\""))) << text.toStdString();
  // Two rows without a header are two lines, hence a single line end between them.
  EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1);
}

// The header line always ends with CR LF, even with no row after it.
TEST_F(CsvWriterTest, AnEmptyCacheGivesTheHeaderAloneOrAnEmptyFile) {
  EXPECT_EQ(Export({}, Settings(1, 1, {QStringLiteral("タイトル")})),
            QStringLiteral("\"タイトル\"\r\n"));
  EXPECT_EQ(Export({}, DefaultCsvSettings()),
            QStringLiteral("\"ファイル名\"\t\"タイトル\"\t\"アーティスト名\"\t\"アルバム名\"\t"
                           "\"コメント\"\t\"フルパス\"\r\n"));
  EXPECT_EQ(Export({}, Settings(1, 1, {QStringLiteral("タイトル")}), false), QString());
  ASSERT_TRUE(QFile::exists(Path(QStringLiteral("out.csv"))));
  // No table at all (the cache never filled) writes the same.
  const QString path = Path(QStringLiteral("none.csv"));
  EXPECT_TRUE(WriteCsvFile(path, DefaultCsvSettings(), false, nullptr).Ok());
  EXPECT_EQ(ReadWholeFile(path), QByteArray());
}

TEST_F(CsvWriterTest, TheFileIsInTheProgramsCodePage) {
  DbCache cache;
  cache.Set(TableOf({{"", "", "", "", NativePath("/x/名.mp3")}}));
  const QString path = Path(QStringLiteral("cp.csv"));
  ASSERT_TRUE(
      WriteCsvFile(path, Settings(0, 0, {QStringLiteral("ファイル名")}), true, cache.Table().get())
          .Ok());
#ifdef Q_OS_WIN
  if (GetACP() == 932) {
    // ANSI code page 932: ファイル名 CR LF 名.mp3
    EXPECT_EQ(ReadWholeFile(path), QByteArray("\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\r\n\x96\xbc.mp3"));
  } else {
    GTEST_SKIP() << "the ANSI code page is not 932 (" << GetACP() << ")";
  }
#else
  // UTF-8 without a byte-order mark.
  EXPECT_EQ(ReadWholeFile(path),
            QByteArray("\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xe5\x90\x8d\r\n"
                       "\xe5\x90\x8d.mp3"));
#endif
}

TEST_F(CsvWriterTest, ARowLongerThanTheWriteBufferIsWrittenWhole) {
  // Three megabytes of quotes and text: the buffer of about one megabyte grows for it.
  const QByteArray big = QByteArray("ab\"").repeated(1 << 20);
  // The long row stands between two short ones, so text that is lost, repeated or out of order at
  // either edge of it shows up in a neighbouring line.
  const std::vector<Row> rows = {{"first", "", "", "", "/f.mp3"}, {"", "", "", big, "/g.mp3"},
                                 {"last", "", "", "", "/h.mp3"}};
  const QString text =
      Export(rows, Settings(1, 1, {QStringLiteral("タイトル"), QStringLiteral("コメント")}), false);
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("\"first\",\"\""));
  // Each ab" becomes ab"", so three bytes grow to four and the 3 MiB comment takes 4 MiB in the
  // file, plus the enclosing quotes.
  EXPECT_EQ(lines[1], QStringLiteral("\"\",\"") +
                          QString::fromUtf8(QByteArray("ab\"\"").repeated(1 << 20)) +
                          QStringLiteral("\""));
  EXPECT_EQ(lines[2], QStringLiteral("\"last\",\"\""));
}

TEST_F(CsvWriterTest, ManyRowsStreamWithEventsBetweenThem) {
  std::vector<Row> rows;
  for (int i = 0; i < 5000; ++i)
    rows.push_back({QByteArray::number(i), "", "", "", testing::NativeUtf8("/m/" + QByteArray::number(i) + ".mp3")});
  DbCache cache;
  cache.Set(TableOf(rows));
  int calls = 0;
  CsvWriteHooks hooks;
  hooks.ProcessEvents = [&calls] { ++calls; };
  hooks.ProcessEventsIntervalMs = 0;
  const QString path = Path(QStringLiteral("many.csv"));
  const CsvWriteResult r = WriteCsvFile(path, Settings(1, 0, {QStringLiteral("ファイル名")}),
                                        false, cache.Table().get(), hooks);
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(r.Rows, 5000u);
  EXPECT_EQ(calls, static_cast<int>(5000 / kCsvRowsPerCheck));
  const QList<QByteArray> lines = ReadWholeFile(path).split('\n');
  ASSERT_EQ(lines.size(), 5000);
  EXPECT_EQ(lines.front(), QByteArray("0.mp3\r"));
  EXPECT_EQ(lines.back(), QByteArray("4999.mp3"));
}

TEST_F(CsvWriterTest, ATableInChunksExportsEveryRowInOrder) {
  // A table loaded in parts holds its rows in chunks; a quote mark in one chunk only.
  std::vector<Row> rows;
  auto table = std::make_shared<DbTable>();
  for (int part = 0; part < 3; ++part) {
    std::vector<Row> partRows;
    for (int i = 0; i < 700; ++i) {
      const QByteArray n = QByteArray::number(part * 1000 + i);
      const QByteArray title = part == 1 && i == 5 ? QByteArray("say \"" + n + "\"") : "t" + n;
      partRows.push_back({title, "a", "b", "", NativePath("/m/") + n + ".mp3"});
    }
    rows.insert(rows.end(), partRows.begin(), partRows.end());
    ASSERT_TRUE(table->AppendTable(std::move(*TableOf(partRows))));
  }
  ASSERT_EQ(table->ChunkCount(), 3u);
  int calls = 0;
  CsvWriteHooks hooks;
  hooks.ProcessEvents = [&calls] { ++calls; };
  hooks.ProcessEventsIntervalMs = 0;
  const QString path = Path(QStringLiteral("chunks.csv"));
  const CsvWriteResult r = WriteCsvFile(path, DefaultCsvSettings(), true, table.get(), hooks);
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(r.Rows, rows.size());
  EXPECT_EQ(calls, static_cast<int>(rows.size() / kCsvRowsPerCheck));
  EXPECT_EQ(ReadFileText(path), Export(rows, DefaultCsvSettings()));
}

TEST_F(CsvWriterTest, WriteCsvToADeviceMatchesTheFile) {
  DbCache cache;
  cache.Set(TableOf(TwoRows()));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // WriteCsv is given a device that is already open; the buffer puts what is written straight into
  // bytes.
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  ASSERT_TRUE(WriteCsv(buffer, DefaultCsvSettings(), true, cache.Table().get()));
  EXPECT_EQ(FromFileText(bytes), Export(TwoRows(), DefaultCsvSettings()));
}

TEST_F(CsvWriterTest, AnExistingFileIsReplacedWhole) {
  const QString path = Path(QStringLiteral("out.csv"));
  ASSERT_TRUE(WriteFileBytes(path, QByteArray(100000, 'x')));
  DbCache cache;
  cache.Set(TableOf(TwoRows()));
  ASSERT_TRUE(WriteCsvFile(path, Settings(0, 0, {QStringLiteral("アーティスト名")}), false,
                           cache.Table().get())
                  .Ok());
  EXPECT_EQ(ReadWholeFile(path), QByteArray("YOASOBI\r\nArtist B"));
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("out.csv")});
}

TEST_F(CsvWriterTest, NoTickedFieldWritesNothing) {
  const QString path = Path(QStringLiteral("old.csv"));
  ASSERT_TRUE(WriteFileBytes(path, "old"));
  DbCache cache;
  cache.Set(TableOf(TwoRows()));
  const CsvWriteResult r = WriteCsvFile(path, Settings(0, 1, DefaultCsvItemNames(),
                                                       QList<int>(6, 0)),
                                        true, cache.Table().get());
  EXPECT_EQ(r.Status, CsvWriteStatus::NoFields);
  EXPECT_EQ(ReadWholeFile(path), QByteArray("old"));
}

TEST_F(CsvWriterTest, ATargetThatCannotBeCreatedIsReportedAndNothingIsLeft) {
  DbCache cache;
  cache.Set(TableOf(TwoRows()));
  // The parent folder does not exist, and the writer is expected to report that rather than create
  // it.
  const QString missing = Path(QStringLiteral("no such folder/out.csv"));
  const CsvWriteResult r = WriteCsvFile(missing, DefaultCsvSettings(), true, cache.Table().get());
  EXPECT_EQ(r.Status, CsvWriteStatus::OpenFailed);
  EXPECT_FALSE(r.ErrorString.isEmpty());
  EXPECT_EQ(WriteCsvFile(QString(), DefaultCsvSettings(), true, cache.Table().get()).Status,
            CsvWriteStatus::OpenFailed);
  // Covers both calls: neither a temporary file nor the missing folder has appeared.
  EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(CsvWriterTest, AFolderAsTargetIsLeftAlone) {
  const QString folder = Path(QStringLiteral("a folder"));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(WriteFileBytes(folder + QStringLiteral("/inside.txt"), "keep"));
  DbCache cache;
  cache.Set(TableOf(TwoRows()));
  const CsvWriteResult r = WriteCsvFile(folder, DefaultCsvSettings(), true, cache.Table().get());
  EXPECT_EQ(r.Status, CsvWriteStatus::NotRegularFile);
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(ReadWholeFile(folder + QStringLiteral("/inside.txt")), QByteArray("keep"));
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("a folder")});
}

#ifndef Q_OS_WIN

TEST_F(CsvWriterTest, AFifoAsTargetIsLeftAlone) {
  const QString fifo = Path(QStringLiteral("pipe"));
  // A plain open of a FIFO for writing waits for a reader, and there is none here. The writer has
  // to find out the type of the target before it opens it, or this test hangs.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  DbCache cache;
  cache.Set(TableOf(TwoRows()));
  const CsvWriteResult r = WriteCsvFile(fifo, DefaultCsvSettings(), true, cache.Table().get());
  EXPECT_EQ(r.Status, CsvWriteStatus::NotRegularFile);
  struct stat st {};
  // lstat looks at the entry itself, so a regular file put in place of the FIFO would be noticed.
  ASSERT_EQ(lstat(QFile::encodeName(fifo).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("pipe")});
}

// A real failing write: a child process whose files may not grow beyond 64 KiB exports
// about two megabytes over an existing file.
TEST_F(CsvWriterTest, AWriteFailureLeavesTheOldFileIntact) {
  std::vector<Row> rows;
  for (int i = 0; i < 20000; ++i)
    rows.push_back({"title " + QByteArray::number(i), "artist", "album", "comment",
                    "/music/folder/track " + QByteArray::number(i) + ".mp3"});
  DbCache cache;
  cache.Set(TableOf(rows));
  const QString path = Path(QStringLiteral("out.csv"));
  const QByteArray old = QByteArray("old export\r\n").repeated(100);
  ASSERT_TRUE(WriteFileBytes(path, old));

  const QByteArray status = testing::RunWithFileSizeLimit(64 * 1024, [&] {
    return QByteArray::number(
        int(WriteCsvFile(path, DefaultCsvSettings(), true, cache.Table().get()).Status));
  });
  EXPECT_EQ(status, QByteArray::number(int(CsvWriteStatus::WriteFailed)));
  EXPECT_EQ(ReadWholeFile(path), old);
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("out.csv")});  // no temporary file left

  // The same export without the limit succeeds: the limit was the cause.
  EXPECT_TRUE(WriteCsvFile(path, DefaultCsvSettings(), true, cache.Table().get()).Ok());
  EXPECT_GT(QFileInfo(path).size(), 1000000);
}

#else

TEST_F(CsvWriterTest, AWriteFailureLeavesTheOldFileIntact) {
  GTEST_SKIP() << "a file-size limit for a child process (setrlimit, fork) exists on POSIX only";
}

#endif

// A real CSV reader (Python's csv module) reads back what was written: Japanese text,
// doubled quotes and commas inside quoted values, in both separators.
TEST_F(CsvWriterTest, PythonsCsvReaderReadsTheExportBack) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed on this system";
#ifdef Q_OS_WIN
  // Python's name for the ANSI code page of the system, the one the export is written in on
  // Windows.
  const QString encoding = QStringLiteral("mbcs");
#else
  const QString encoding = QStringLiteral("utf-8");
#endif
  // Each separator meets a value that contains it: commas in a comment and an artist, a tab in an
  // album. The last comment ends in a quote, which puts a doubled quote right before the closing
  // one.
  const std::vector<Row> rows = {
      {"夜に駆ける", "YOASOBI", "THE BOOK", "a, b, \"c\"", NativePath("/音楽/夜に駆ける.mp3")},
      {"\"Quoted\" title", "アーティスト, 名", "", "", NativePath("/music/q.mp3")},
      {"ｶﾀｶﾅ", "全角　空白", "Album\twith tab", "end\"", NativePath("/music/k.mp3")},
  };
  DbCache cache;
  cache.Set(TableOf(rows));
  for (const int separator : {kCsvCommaSeparator, kCsvTabSeparator}) {
    const QString path = Path(QStringLiteral("round.csv"));
    ASSERT_TRUE(
        WriteCsvFile(path, Settings(separator, 1, DefaultCsvItemNames()), true, cache.Table().get())
            .Ok());
    // newline='' hands the line ends to the csv module untouched. json.dumps escapes non-ASCII
    // text by default, so the result does not depend on the encoding of Python's standard output.
    const QString script = QStringLiteral(
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
        "    rows = list(csv.reader(f, delimiter=sys.argv[3]))\n"
        "sys.stdout.write(json.dumps(rows))\n");
    QProcess p;
    // With -c, sys.argv[0] is "-c" itself, so the path, encoding and separator arrive as arguments
    // 1 to 3.
    p.start(python, {QStringLiteral("-c"), script, path, encoding,
                     separator == kCsvCommaSeparator ? QStringLiteral(",") : QStringLiteral("\t")});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    const QJsonArray read = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // The header and three rows.
    ASSERT_EQ(read.size(), 4);
    QStringList header;
    for (const auto& v : read[0].toArray()) header.append(v.toString());
    EXPECT_EQ(header, DefaultCsvItemNames());
    for (int r = 0; r < 3; ++r) {
      const QJsonArray values = read[r + 1].toArray();
      // A separator inside a value that was taken for a real one would change this count; the
      // check also guards the indexing below.
      ASSERT_EQ(values.size(), 6) << r;
      const QString path5 = QString::fromUtf8(rows[r][4]);
      EXPECT_EQ(values[0].toString(), path5.section(PathSeparator(), -1)) << r;
      // The file name comes first in the export but is not part of a Row, so the fields are
      // shifted by one: the title, rows[r][0], is values[1], and the comment, rows[r][3], is
      // values[4].
      for (int k = 0; k < 4; ++k) EXPECT_EQ(values[k + 1].toString(), QString::fromUtf8(rows[r][k]));
      EXPECT_EQ(values[5].toString(), path5) << r;
    }
  }
}

}  // namespace
}  // namespace norvik
