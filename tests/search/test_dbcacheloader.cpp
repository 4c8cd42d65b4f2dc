// The background load of the search's table: from the file or from the bytes a build wrote,
// handed over only while the file is the one loaded, waiting with events still handled.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <vector>

#include "dbfixture.h"
#include "search/dbcacheloader.h"
#include "search/searchpass.h"

namespace norvik {
namespace {

using testing::Row;
using testing::WriteDbRows;

std::vector<QString> Titles(const DbTable& table) {
  std::vector<QString> titles;
  for (std::size_t r = 0; r < table.RowCount(); ++r) titles.push_back(table.FieldText(r, kDbTitle));
  return titles;
}

std::vector<QString> Q(std::initializer_list<const char*> texts) {
  std::vector<QString> out;
  for (const char* t : texts) out.push_back(QString::fromUtf8(t));
  return out;
}

class DbCacheLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("mp3db.txt"));
    ASSERT_TRUE(WriteDbRows(path_, {Row{"one", "a", "b", "c", "/m/1.mp3"},
                                    Row{"two", "a", "b", "c", "/m/2.mp3"}}));
  }
  // Sets the file's modification time (the size stays).
  void Touch(qint64 secondsLater) {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime t = QFileInfo(path_).lastModified().addSecs(secondsLater);
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
  }

  QTemporaryDir dir_;
  QString path_;
  DbCacheLoader loader_;
};

TEST_F(DbCacheLoaderTest, LoadedFileIsHandedOverOnce) {
  loader_.LoadFile(path_);
  EXPECT_TRUE(loader_.HasLoad());
  const std::shared_ptr<DbTable> table = loader_.TakeTable(path_);
  ASSERT_TRUE(table);
  EXPECT_EQ(Titles(*table), Q({"one", "two"}));
  EXPECT_FALSE(loader_.HasLoad());
  EXPECT_FALSE(loader_.TakeTable(path_));  // the loader is empty now
}

TEST_F(DbCacheLoaderTest, NoTableForAnotherPathOrAChangedFile) {
  loader_.LoadFile(path_);
  EXPECT_FALSE(loader_.TakeTable(dir_.filePath(QStringLiteral("other.txt"))));

  // Another size.
  loader_.LoadFile(path_);
  while (loader_.IsLoading()) QCoreApplication::processEvents();
  ASSERT_TRUE(WriteDbRows(path_, {Row{"three", "a", "b", "c", "/m/3.mp3"}}));
  EXPECT_FALSE(loader_.TakeTable(path_));

  // The same size, another modification time.
  loader_.LoadFile(path_);
  while (loader_.IsLoading()) QCoreApplication::processEvents();
  Touch(5);
  EXPECT_FALSE(loader_.TakeTable(path_));

  // Discarded.
  loader_.LoadFile(path_);
  loader_.Discard();
  EXPECT_FALSE(loader_.HasLoad());
  EXPECT_FALSE(loader_.TakeTable(path_));

  // Nothing to load: a folder, a missing file.
  loader_.LoadFile(dir_.path());
  EXPECT_FALSE(loader_.HasLoad());
  loader_.LoadFile(dir_.filePath(QStringLiteral("missing.txt")));
  EXPECT_FALSE(loader_.HasLoad());
}

TEST_F(DbCacheLoaderTest, BytesAreFoldedWithoutReadingTheFile) {
  // Bytes of the file's size but other rows: what is handed over comes from the bytes.
  QFile f(path_);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  f.close();
  bytes.replace("one", "uno");
  loader_.LoadBytes(path_, bytes);
  EXPECT_TRUE(loader_.LoadsBytes());
  std::shared_ptr<DbTable> table = loader_.TakeTable(path_);
  ASSERT_TRUE(table);
  EXPECT_EQ(Titles(*table), Q({"uno", "two"}));

  // Bytes that cannot be the file (another size): the file is read instead.
  loader_.LoadBytes(path_, bytes + "x\ty\tz\tw\t/v.mp3\r\n");
  EXPECT_FALSE(loader_.LoadsBytes());
  table = loader_.TakeTable(path_);
  ASSERT_TRUE(table);
  EXPECT_EQ(Titles(*table), Q({"one", "two"}));
}

TEST_F(DbCacheLoaderTest, WaitingForTheLoadLetsTimersRun) {
  std::vector<Row> rows;
  for (int i = 0; i < 300000; ++i) {
    const QByteArray n = QByteArray::number(i);
    rows.push_back(Row{"title " + n, "artist", "album", "comment", "/music/" + n + ".mp3"});
  }
  ASSERT_TRUE(WriteDbRows(path_, rows));
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(0);
  loader_.LoadFile(path_);
  if (!loader_.IsLoading()) GTEST_SKIP() << "the load ended before the wait began";
  const std::shared_ptr<DbTable> table = loader_.TakeTable(path_);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->RowCount(), rows.size());
  EXPECT_GT(ticks, 0);
}

TEST_F(DbCacheLoaderTest, FirstSearchTakesTheLoadedTable) {
  DbCache cache;
  ResultListModel results;
  SearchContext context;
  context.DatabasePath = path_;
  context.Cache = &cache;
  context.Loader = &loader_;
  context.Results = &results;
  SearchCriteria criteria;
  criteria.Keyword = QStringLiteral("uno");

  QFile f(path_);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  f.close();
  bytes.replace("one", "uno");
  loader_.LoadBytes(path_, bytes);
  SearchDatabase(SearchMode::NewSearch, criteria, context);
  ASSERT_EQ(results.RowCount(), 1);  // from the loaded table
  EXPECT_EQ(cache.Table()->RowCount(), 2u);

  // A changed file: the pass reads the file as it is.
  cache.Discard();
  results.Clear();
  loader_.LoadBytes(path_, bytes);
  while (loader_.IsLoading()) QCoreApplication::processEvents();
  Touch(7);
  SearchDatabase(SearchMode::NewSearch, criteria, context);
  EXPECT_EQ(results.RowCount(), 0);
  criteria.Keyword = QStringLiteral("one");
  SearchDatabase(SearchMode::NewSearch, criteria, context);
  EXPECT_EQ(results.RowCount(), 1);
}

}  // namespace
}  // namespace norvik
