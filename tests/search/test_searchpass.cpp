// One search pass over a database file: the cache, rebuilds, cancelled builds, malformed
// lines, large databases and narrowing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include "db/buildcancel.h"
#include "dbfixture.h"
#include "search/searchpass.h"

namespace norvik {
namespace {

using testing::NativeUtf8;
using testing::Row;
using testing::WriteDb;
using testing::WriteDbRows;

class SearchPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    context_.DatabasePath = dir_.filePath(QStringLiteral("mp3db.txt"));
    context_.Cache = &cache_;
    context_.Results = &results_;
    context_.BuildDatabase = [this](CancelToken& cancel) {
      ++builds_;
      if (cancel.Cancelled()) ++cancelledBuilds_;
      ASSERT_TRUE(WriteDbRows(context_.DatabasePath, buildRows_));
    };
  }

  SearchPassResult Run(SearchMode mode, const QByteArray& keyword, MatchMode matchMode = MatchMode::Partial) {
    criteria_.Keyword = QString::fromUtf8(keyword);
    criteria_.Match = matchMode;
    return SearchDatabase(mode, criteria_, context_);
  }

  std::vector<QString> Titles() const {
    std::vector<QString> titles;
    for (int r = 0; r < results_.RowCount(); ++r) titles.push_back(results_.Text(r, kColumnTitle));
    return titles;
  }

  static std::vector<QString> Q(std::initializer_list<const char*> texts) {
    std::vector<QString> out;
    for (const char* t : texts) out.push_back(QString::fromUtf8(t));
    return out;
  }

  QTemporaryDir dir_;
  DbCache cache_;
  ResultListModel results_;
  SearchContext context_;
  SearchCriteria criteria_;
  std::vector<Row> buildRows_ = {Row{"built", "", "", "", "/b/built.mp3"}};
  int builds_ = 0;
  int cancelledBuilds_ = 0;  // builds started with their token set
};

// "blue" occurs in the title of the first row, the comment of the second and the album of the
// third, and nowhere in the fourth, whose title is full-width and whose file name is half-width
// katakana.
const std::vector<Row> kRows = testing::WithNativePaths({
    Row{"Blue Sky", "Alpha", "First", "", "/music/alpha/blue sky.mp3"},
    Row{"Red Rain", "Beta", "Second", "blue note", "/music/beta/red rain.mp3"},
    Row{"Green", "Gamma", "Blue Album", "", "/music/gamma/green.mp3"},
    Row{"ブルー", "デルタ", "", "", "/music/delta/ﾌﾞﾙｰ.mp3"},
});

TEST_F(SearchPassTest, NewSearchAppendsMatchesInDatabaseOrderAndFillsTheCache) {
  ASSERT_TRUE(WriteDbRows(context_.DatabasePath, kRows));
  // A row from before the search, which must stay in front of the new matches.
  results_.AppendRow(DbFields{QStringLiteral("kept"), {}, {}, {}, QStringLiteral("/k.mp3")});
  const SearchPassResult r = Run(SearchMode::NewSearch, "BLUE");
  EXPECT_EQ(r.Status, SearchPassStatus::Done);
  EXPECT_TRUE(r.UnselectRows);
  ASSERT_EQ(Titles(), Q({"kept", "Blue Sky", "Red Rain", "Green"}));
  EXPECT_EQ(results_.FileName(1), QStringLiteral("blue sky.mp3"));
  ASSERT_FALSE(cache_.IsEmpty());
  EXPECT_EQ(cache_.Table()->RowCount(), 4u);  // every row, matching or not
  EXPECT_EQ(builds_, 0);
}

TEST_F(SearchPassTest, LaterSearchesReadTheCacheNotTheFile) {
  ASSERT_TRUE(WriteDbRows(context_.DatabasePath, kRows));
  Run(SearchMode::NewSearch, "blue");
  // The new file holds a row that would match too, so reading it again would show up in the
  // titles.
  ASSERT_TRUE(WriteDbRows(context_.DatabasePath, {Row{"blue other", "", "", "", "/o.mp3"}}));
  results_.Clear();
  Run(SearchMode::NewSearch, "blue");
  EXPECT_EQ(Titles(), Q({"Blue Sky", "Red Rain", "Green"}));
  EXPECT_EQ(builds_, 0);
}

TEST_F(SearchPassTest, MissingFileRebuildsAndDiscardsTheCache) {
  ASSERT_TRUE(WriteDbRows(context_.DatabasePath, kRows));
  Run(SearchMode::NewSearch, "blue");
  // The cache is still filled at this point; the missing file alone must cause the build.
  ASSERT_TRUE(QFile::remove(context_.DatabasePath));
  results_.Clear();
  // An empty keyword in partial mode matches every row whatever it holds, so the result shows the
  // whole rebuilt database.
  const SearchPassResult r = Run(SearchMode::NewSearch, "");
  EXPECT_EQ(builds_, 1);
  EXPECT_TRUE(r.Rebuilt);
  EXPECT_EQ(Titles(), Q({"built"}));
  EXPECT_EQ(cache_.Table()->RowCount(), 1u);
}

TEST_F(SearchPassTest, RebuildPendingRebuildsFirst) {
  ASSERT_TRUE(WriteDbRows(context_.DatabasePath, kRows));
  Run(SearchMode::NewSearch, "blue");
  context_.RebuildPending = true;
  results_.Clear();
  Run(SearchMode::NewSearch, "built");
  EXPECT_EQ(builds_, 1);
  EXPECT_EQ(Titles(), Q({"built"}));
}

TEST_F(SearchPassTest, CancelledBuildSearchesNothing) {
  ASSERT_TRUE(WriteDbRows(context_.DatabasePath, kRows));
  context_.RebuildPending = true;
  context_.BuildDatabase = [this](CancelToken& cancel) {
    ++builds_;
    // As the build does with the pass's token while the window's Cancel is pressed.
    const RunningBuildToken running(cancel);
    CancelRunningBuild();
  };
  SearchPassResult r = Run(SearchMode::NewSearch, "");
  EXPECT_EQ(r.Status, SearchPassStatus::BuildCancelled);
  EXPECT_TRUE(r.UnselectRows);
  EXPECT_EQ(results_.RowCount(), 0);
  EXPECT_TRUE(cache_.IsEmpty());

  // A narrow whose build is cancelled leaves the rows shown as they were.
  results_.AppendRow(DbFields{QStringLiteral("x"), {}, {}, {}, QStringLiteral("/x.mp3")});
  r = Run(SearchMode::Narrow, "no such keyword");
  EXPECT_EQ(r.Status, SearchPassStatus::BuildCancelled);
  EXPECT_EQ(results_.RowCount(), 1);
  EXPECT_EQ(builds_, 2);
}

TEST_F(SearchPassTest, ACancelBeforeThePassStopsNeitherItNorItsBuild) {
  ASSERT_TRUE(WriteDbRows(context_.DatabasePath, kRows));
  CancelRunningBuild();  // no build runs: it belongs to none
  EXPECT_EQ(Run(SearchMode::NewSearch, "green").Status, SearchPassStatus::Done);
  EXPECT_EQ(Titles(), Q({"Green"}));
  // The build a pass starts gets the pass's own token, which nothing has set.
  results_.Clear();
  context_.RebuildPending = true;
  buildRows_ = {Row{"Green", "", "", "", "/b/green.mp3"}};
  CancelRunningBuild();
  EXPECT_EQ(Run(SearchMode::NewSearch, "green").Status, SearchPassStatus::Done);
  EXPECT_EQ(builds_, 1);
  EXPECT_EQ(cancelledBuilds_, 0);
  EXPECT_EQ(Titles(), Q({"Green"}));
}

TEST_F(SearchPassTest, UnopenableDatabaseEndsThePassWithoutUnselecting) {
  // The pass must also cope with an empty callback when the file is missing.
  context_.BuildDatabase = nullptr;  // nothing creates the file
  results_.AppendRow(DbFields{QStringLiteral("x"), {}, {}, {}, QStringLiteral("/x.mp3")});
  // "zzz" does not occur in the row shown, so the row survives only because the pass ends before
  // narrowing.
  const SearchPassResult r = Run(SearchMode::Narrow, "zzz");
  EXPECT_EQ(r.Status, SearchPassStatus::NotOpened);
  EXPECT_FALSE(r.UnselectRows);
  EXPECT_EQ(results_.RowCount(), 1);
}

TEST_F(SearchPassTest, ADatabasePathThatIsNoRegularFileIsNotRead) {
  context_.BuildDatabase = nullptr;
  context_.DatabasePath = dir_.path();  // a folder
  EXPECT_EQ(Run(SearchMode::NewSearch, "").Status, SearchPassStatus::NotOpened);
#ifdef Q_OS_WIN
  GTEST_SKIP() << "named pipes of this kind are POSIX";
#else
  const QString fifo = dir_.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  context_.DatabasePath = fifo;  // opening it for reading would wait for a writer
  // If the pass did open the pipe, this call would hang instead of failing.
  EXPECT_EQ(Run(SearchMode::NewSearch, "").Status, SearchPassStatus::NotOpened);
  EXPECT_EQ(results_.RowCount(), 0);
#endif
}

TEST_F(SearchPassTest, ADatabaseCutShortWhileReadAddsNoRowAndTheNextPassReadsItAgain) {
  std::vector<QByteArray> lines;
  for (int i = 0; i < 50000; ++i) {
    lines.push_back("blue " + QByteArray::number(i) + "\tartist\talbum\t\t" +
                    NativeUtf8("/music/" + QByteArray::number(i) + "/blue.mp3") + "\r\n");
  }
  ASSERT_TRUE(WriteDb(context_.DatabasePath, lines));
  const qint64 cut = QFile(context_.DatabasePath).size() / 2 + 7;  // inside a line
  bool done = false;
  context_.AfterReadBlock = [&] {
    if (done) return;
    done = true;
    QFile f(context_.DatabasePath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(cut));
  };
  const SearchPassResult r = Run(SearchMode::NewSearch, "blue");
  EXPECT_EQ(r.Status, SearchPassStatus::Changed);
  EXPECT_EQ(results_.RowCount(), 0);
  EXPECT_TRUE(cache_.IsEmpty());
  EXPECT_FALSE(DatabaseChangedMessage().isEmpty());
  // Read again as it is now: the rows up to the cut, the cut line as the file's last.
  EXPECT_EQ(Run(SearchMode::NewSearch, "blue").Status, SearchPassStatus::Done);
  EXPECT_GT(results_.RowCount(), 20000);
  EXPECT_LT(results_.RowCount(), 30000);
}

TEST_F(SearchPassTest, MalformedLinesAreSkippedAndReadingGoesOn) {
  // A row needs exactly five tab-separated fields. The lines with three fields, six fields and
  // none at all are dropped, and the good line after them must still be read.
  ASSERT_TRUE(WriteDb(context_.DatabasePath,
                      {"one\ta\tb\tc\t/p/1.mp3\r\n", "only\tthree\tfields\r\n",
                       "six\ta\tb\tc\td\t/p/6.mp3\r\n", "\r\n", "two\ta\tb\tc\t/p/2.mp3\r\n"}));
  Run(SearchMode::NewSearch, "");
  EXPECT_EQ(Titles(), Q({"one", "two"}));
  EXPECT_EQ(cache_.Table()->RowCount(), 2u);
  results_.Clear();
  Run(SearchMode::NewSearch, "two");  // from the cache: the row behind the bad ones is there
  EXPECT_EQ(Titles(), Q({"two"}));
}

TEST_F(SearchPassTest, EveryRowOfALargeDatabaseIsSearched) {
  std::vector<QByteArray> lines;
  constexpr int kLines = 40000;
  for (int i = 0; i < kLines; ++i) {
    const QByteArray n = QByteArray::number(i);
    lines.push_back("t" + n + (i % 1000 == 999 ? " tail" : "") + "\ta\tb\tc\t/p/" + n + ".mp3\r\n");
  }
  ASSERT_TRUE(WriteDb(context_.DatabasePath, lines));
  Run(SearchMode::NewSearch, "tail");
  ASSERT_EQ(results_.RowCount(), kLines / 1000);
  EXPECT_EQ(results_.Text(results_.RowCount() - 1, kColumnTitle), QStringLiteral("t39999 tail"));
  results_.Clear();
  Run(SearchMode::NewSearch, "");
  EXPECT_EQ(results_.RowCount(), kLines);
}

TEST_F(SearchPassTest, EmptyDatabaseLeavesTheCacheEmptySoTheNextPassReadsTheFile) {
  ASSERT_TRUE(WriteDb(context_.DatabasePath, {}));
  Run(SearchMode::NewSearch, "");
  EXPECT_EQ(results_.RowCount(), 0);
  EXPECT_TRUE(cache_.IsEmpty());
  ASSERT_TRUE(WriteDbRows(context_.DatabasePath, kRows));
  // Had the empty table been kept as a valid cache, this pass would find nothing.
  Run(SearchMode::NewSearch, "green");
  EXPECT_EQ(Titles(), Q({"Green"}));
}

TEST_F(SearchPassTest, NarrowRetestsTheRowsShownInTheirOrder) {
  ASSERT_TRUE(WriteDbRows(context_.DatabasePath, kRows));
  criteria_.Fields = {true, true, true, true, true};
  // All four rows match through their path, which contains "music".
  Run(SearchMode::NewSearch, "music");
  ASSERT_EQ(results_.RowCount(), 4);
  // Puts the rows in an order other than that of the database, so the final comparison can tell
  // whether narrowing keeps the order shown.
  results_.sort(kColumnTitle, Qt::DescendingOrder);
  const std::vector<QString> sorted = Titles();
  // Narrowing does not read the file: a changed file does not matter.
  ASSERT_TRUE(WriteDbRows(context_.DatabasePath, {Row{"x", "", "", "", "/x.mp3"}}));
  // The path is switched off, so the full-width keyword, folded to "blue", has to be found in
  // title, album or comment. That holds for every row but ブルー.
  criteria_.Fields = {true, true, true, true, false};
  const SearchPassResult r = Run(SearchMode::Narrow, "ｂｌｕｅ");
  EXPECT_TRUE(r.UnselectRows);
  std::vector<QString> expected;
  for (const QString& t : sorted) {
    if (t != QStringLiteral("ブルー")) expected.push_back(t);
  }
  EXPECT_EQ(Titles(), expected);
  // With no field selected a narrow removes every row.
  criteria_.Fields = {false, false, false, false, false};
  Run(SearchMode::Narrow, "");
  EXPECT_EQ(results_.RowCount(), 0);
}

TEST_F(SearchPassTest, NarrowAfterARebuildNarrowsTheOldRows) {
  ASSERT_TRUE(WriteDbRows(context_.DatabasePath, kRows));
  Run(SearchMode::NewSearch, "");
  ASSERT_EQ(results_.RowCount(), 4);
  context_.RebuildPending = true;
  // The rebuilt file contains only "built". Finding ブルー proves that the narrow worked on the rows
  // from before the rebuild.
  Run(SearchMode::Narrow, "ぶるー");  // hiragana finds the katakana and half-width rows
  EXPECT_EQ(builds_, 1);
  EXPECT_TRUE(cache_.IsEmpty());  // discarded by the rebuild; the rows shown stay valid
  ASSERT_EQ(Titles(), Q({"ブルー"}));
  EXPECT_EQ(results_.FileName(0), QString::fromUtf8("ﾌﾞﾙｰ.mp3"));
}

TEST_F(SearchPassTest, ExactComparisonIsUsedWhenTextComparisonIsOff) {
  ASSERT_TRUE(WriteDbRows(context_.DatabasePath, kRows));
  criteria_.CompareFolded = false;
  Run(SearchMode::NewSearch, "blue");
  EXPECT_EQ(Titles(), Q({"Red Rain"}));  // its comment "blue note"
  criteria_.CompareFolded = true;
  criteria_.Fields = {false, false, false, false, true};
  results_.Clear();
  Run(SearchMode::NewSearch, NativeUtf8("/music/beta/"));  // the File box searches the folders too
  EXPECT_EQ(Titles(), Q({"Red Rain"}));
}

}  // namespace
}  // namespace norvik
