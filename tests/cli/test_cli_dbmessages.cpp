// What norvik-cli says on standard error about a database it cannot read as it is: a line
// over the length limit, and a file the system refuses (as nobody through setpriv, since
// root reads everything).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/codepage.h"
#include "db/dbfile.h"
#include "search/streamsearch.h"
#include "support/clirun.h"
#include "support/files.h"
#include "support/tagbuilder.h"

namespace norvik {
namespace {

using testing::CliPath;
using testing::CliRun;
using testing::WriteWholeFile;

class DbMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = QDir::toNativeSeparators(dir_.filePath(QStringLiteral("mp3db.txt")));
    csv_ = QDir::toNativeSeparators(dir_.filePath(QStringLiteral("out.csv")));
  }
  QTemporaryDir dir_;
  QString db_;
  QString csv_;
};

TEST_F(DbMessages, ALineOverTheLimitIsReportedNotSkippedSilently) {
  // Two rows around a line one byte over the limit: the rows are kept, the line is said.
  const QByteArray longLine = "x\t\t\t\t/" + QByteArray(kMaxDbLineBytes, 'a');
  WriteWholeFile(db_, "First\t\t\t\t/m/1.mp3\r\n" + longLine + "\r\nSecond\t\t\t\t/m/2.mp3\r\n");
  const CliRun r = testing::RunCli({QStringLiteral("export"), csv_, QStringLiteral("--db"), db_});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.err, "norvik-cli export: 1 line(s) of " + db_.toUtf8() + " longer than 4 MiB left out\n");
  QFile csv(csv_);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QByteArray written = csv.readAll();
  EXPECT_TRUE(written.contains("First") && written.contains("Second")) << written.constData();
  EXPECT_FALSE(written.contains("aaaa"));
}

TEST_F(DbMessages, SearchCountsTheLinesOverTheLimit) {
  // Lines over the limit at the start, in the middle, at the end, two at once, and one
  // exactly at the limit (kept); the keyword in a long line or only in the short rows.
  const QByteArray atLimit = QByteArray(kMaxDbLineBytes - 6, 'a') + "\t\t\t\t/z";
  ASSERT_EQ(atLimit.size(), kMaxDbLineBytes);
  const QByteArray over = 'a' + atLimit;
  const QByteArray row = "Rain\t\t\t\t/m/rain.mp3\r\n";
  struct Case { QByteArray file; const char* keyword; int longLines; int rows; };
  const Case cases[] = {
      {over + "\r\n" + row + row, "Rain", 1, 2},
      {row + over + "\r\n" + row, "aaaa", 1, 0},
      {row + row + over, "Rain", 1, 2},
      {over + "\n" + over + "\r" + row, "Rain", 2, 1},
      {row + atLimit + "\r\n" + row, "Rain", 0, 2},
      {row + atLimit + "\r\n" + row, "aaaa", 0, 1},
  };
  for (const Case& c : cases) {
    WriteWholeFile(db_, c.file);
    const CliRun r = testing::RunCli({QStringLiteral("search"), QString::fromLatin1(c.keyword),
                                      QStringLiteral("--mode"), QStringLiteral("partial"),
                                      QStringLiteral("--db"), db_});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out.count('\n'), c.rows) << c.keyword << ' ' << c.longLines;
    const QByteArray said = c.longLines == 0 ? QByteArray()
                                             : "norvik-cli search: " + QByteArray::number(c.longLines) +
                                                   " line(s) of " + db_.toUtf8() + " longer than 4 MiB left out\n";
    EXPECT_EQ(r.err, said) << c.keyword << ' ' << c.longLines;
  }
}

TEST_F(DbMessages, TheStreamSearchCountsLongLinesReadInBlocksInEveryPart) {
  // The same count whatever the parts and threads, lines crossing part bounds and blocks.
  const QByteArray over = QByteArray(kMaxDbLineBytes + 1, 'a') + "\t\t\t\t/z";
  QByteArray file;
  for (int i = 0; i < 3; ++i) file += "Rain\t\t\t\t/m/" + QByteArray::number(i) + ".mp3\r\n" + over + "\r\n";
  file += over;  // the last line, without a line end
  WriteWholeFile(db_, file);
  SearchCriteria criteria;
  criteria.Keyword = QStringLiteral("Rain");
  criteria.Match = MatchMode::Partial;
  for (const int threads : {1, 4}) {
    for (const qint64 partBytes : {qint64(0), qint64(1) << 20, qint64(3) << 20}) {
      std::atomic<qint64> longLines{0};
      StreamSearchOptions options;
      options.Threads = threads;
      options.PartBytes = partBytes;
      options.LongLines = &longLines;
      QByteArray rows;
      ASSERT_EQ(StreamSearchFile(db_, criteria, [&](QByteArrayView lines) { rows += lines.toByteArray(); },
                                 options),
                StreamSearchResult::Done);
      EXPECT_EQ(rows.count('\n'), 3) << threads << ' ' << partBytes;
      EXPECT_EQ(longLines.load(), 4) << threads << ' ' << partBytes;
    }
  }
}

#ifdef Q_OS_LINUX
TEST_F(DbMessages, ADatabaseThatCannotBeReadSaysTheSystemsCause) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the command as another user (setpriv)";
  WriteWholeFile(db_, "Title\t\t\t\t/m/1.mp3\r\n");
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(db_).constData(), 0600), 0);  // root's alone
  const QStringList asNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                             QStringLiteral("--clear-groups"), QStringLiteral("--"), CliPath()};
  const QByteArray cause = qt_error_string(EACCES).toUtf8();
  const CliRun search = testing::RunCli(
      asNobody + QStringList{QStringLiteral("search"), QStringLiteral("Title"), QStringLiteral("--db"), db_},
      QString(), QStringLiteral("setpriv"));
  EXPECT_EQ(search.exitCode, 2);
  EXPECT_EQ(search.err, "norvik-cli search: cannot read " + db_.toUtf8() + ": " + cause + "\n");
  EXPECT_TRUE(search.out.isEmpty());
  const CliRun exported = testing::RunCli(
      asNobody + QStringList{QStringLiteral("export"), csv_, QStringLiteral("--db"), db_}, QString(),
      QStringLiteral("setpriv"));
  EXPECT_EQ(exported.exitCode, 2);
  EXPECT_EQ(exported.err, "norvik-cli export: cannot read " + db_.toUtf8() + ": " + cause + "\n");
  EXPECT_FALSE(QFile::exists(csv_));
}
#endif

}  // namespace
}  // namespace norvik
