// The search over the raw file: the same rows as the window's search over the table, for
// every way of writing a keyword that folding makes equal, at every part boundary.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "common/codepage.h"
#include "dbfixture.h"
#include "search/searchpass.h"
#include "search/streamsearch.h"

namespace norvik {
namespace {

using testing::FoldingDatabase;
using testing::kFoldingKeywords;
using testing::WindowSearch;
using testing::WriteDb;

// Checks that StreamSearchFile, which passes matching lines of the raw file to a callback, yields
// byte for byte what WindowSearch gives for the same criteria. StreamSearch joins the pieces it
// receives, so their size does not matter but their order does. The fixture writes the folding
// database; the tests then vary keyword, mode, fields, part size, thread count and mapping. The
// last test looks at KeywordPrefilter alone.
QByteArray StreamSearch(const QString& path, const SearchCriteria& criteria,
                        const StreamSearchOptions& options = {}) {
  QByteArray out;
  // The lambda appends without a lock, so it relies on the callback never running twice at once,
  // even when the search uses several threads.
  EXPECT_TRUE(StreamSearchFile(path, criteria, [&out](QByteArrayView lines) { out += lines; },
                               options));
  return out;
}

class StreamSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("mp3db.txt"));
    // The database as the program writes it: in its own code page (Windows: the ANSI one).
#ifdef Q_OS_WIN
    ASSERT_TRUE(WriteDb(path_, {ToFileText(QString::fromUtf8(FoldingDatabase()))}));
#else
    ASSERT_TRUE(WriteDb(path_, {FoldingDatabase()}));
#endif
  }
  QTemporaryDir dir_;
  QString path_;
};

TEST_F(StreamSearchTest, SameRowsAsTheWindowsSearchForEveryKeywordModeAndField) {
  // Counts the cases with a non-empty result; without it, two searches that both found nothing
  // would pass every comparison.
  int withRows = 0;
  for (const char* keyword : kFoldingKeywords) {
    for (const bool textCompare : {true, false}) {
      for (const int mode : {kMatchNone, kMatchExact, kMatchPrefix, kMatchSuffix, kMatchPartial}) {
        // The text fields together, the title alone, the path alone, and no field, which must give
        // no rows.
        for (const auto& fields : {std::array<bool, 5>{true, true, true, true, false},
                                   std::array<bool, 5>{true, false, false, false, false},
                                   std::array<bool, 5>{false, false, false, false, true},
                                   std::array<bool, 5>{false, false, false, false, false}}) {
          SearchCriteria c;
          c.Keyword = QString::fromUtf8(keyword);
          c.TextCompare = textCompare;
          c.MatchMode = mode;
          c.Fields = fields;
          const QByteArray expected = WindowSearch(path_, c);
          if (!expected.isEmpty()) ++withRows;
          ASSERT_EQ(StreamSearch(path_, c), expected)
              << keyword << " text " << textCompare << " mode " << mode;
        }
      }
    }
  }
  EXPECT_GT(withRows, 100);  // the cases do find rows
}

TEST_F(StreamSearchTest, EveryPartBoundaryAndThreadCount) {
  SearchCriteria c;
  for (const char* keyword : {"love", "さくら", ""}) {
    c.Keyword = QString::fromUtf8(keyword);
    const QByteArray expected = WindowSearch(path_, c);
    ASSERT_FALSE(expected.isEmpty());
    // Parts of 1 byte put a boundary at every position, inside lines, inside the keyword and
    // inside the three UTF-8 bytes of さ. A row must be neither lost nor returned twice there.
    for (const qint64 part : {1, 2, 3, 5, 8, 17, 100, 1000}) {
      for (const int threads : {1, 4}) {
        for (const bool map : {true, false}) {
          StreamSearchOptions options;
          options.PartBytes = part;
          options.Threads = threads;
          options.Map = map;
          EXPECT_EQ(StreamSearch(path_, c, options), expected)
              << keyword << " parts of " << part << ", " << threads << " threads, map " << map;
        }
      }
    }
  }
}

TEST_F(StreamSearchTest, LongLinesAndALargeFile) {
  // An over-long line is skipped (it holds the keyword); the rows around it are found.
  QByteArray db = "before love\ta\tb\tc\t/m/1.mp3\r\n";
  // The second field alone has kMaxDbLineBytes bytes, so the whole line is over the limit. It has
  // five proper fields, which leaves its length as the only reason to skip it.
  db += "huge love\t" + QByteArray(kMaxDbLineBytes, 'h') + "\tb\tc\t/m/2.mp3\r\n";
  db += "after love\ta\tb\tc\t/m/3.mp3\r\n";
  std::vector<QByteArray> lines{db};
  for (int i = 0; i < 200000; ++i) {
    const QByteArray n = QByteArray::number(i);
    // Marks rows 7, 1007 and so on up to 199007, which makes 200. The capitals mean they are found
    // only through folding.
    lines.push_back("title " + n + (i % 1000 == 7 ? " LOVE" : "") + "\tartist\talbum\t\t/m/" +
                    n + ".mp3\r\n");
  }
  ASSERT_TRUE(WriteDb(path_, lines));
  SearchCriteria c;
  c.Keyword = QStringLiteral("love");
  const QByteArray expected = WindowSearch(path_, c);
  // The two short rows around the long line plus the 200 marked ones, counted by their line ends.
  EXPECT_EQ(expected.count('\n'), 2 + 200);
  for (const int threads : {1, 3, 8}) {
    for (const bool map : {true, false}) {
      StreamSearchOptions options;
      options.Threads = threads;
      // The added 3 bytes keep the part boundaries off multiples of 1 MiB. The rows come to
      // roughly 8 MB, so several parts are in play for 3 and 8 threads.
      options.PartBytes = threads == 1 ? 0 : (qint64(1) << 20) + 3;
      options.Map = map;
      EXPECT_EQ(StreamSearch(path_, c, options), expected) << threads << " map " << map;
    }
  }
}

TEST(KeywordPrefilter, ProbesCoverEveryFormAndStaySelective) {
  SearchCriteria c;
  c.Keyword = QStringLiteral("東京");
  const KeywordPrefilter kanji(c);
#ifdef Q_OS_WIN
  EXPECT_FALSE(kanji.Active());  // lines in the ANSI code page are decoded one by one
  GTEST_SKIP() << "the prefilter works on UTF-8 files";
#else
  ASSERT_TRUE(kanji.Active());
  ASSERT_EQ(kanji.Probes().size(), 1u);  // ideographs have one form only
  EXPECT_EQ(kanji.Probes()[0].Bytes, QByteArray("東京"));

  c.Keyword = QStringLiteral("Love");
  const KeywordPrefilter latin(c);
  ASSERT_TRUE(latin.Active());
  const QByteArray line = "x\xEF\xBD\x8C" "ove";  // a full-width l
  // Find returns the end pointer when nothing is found, so any other result means that the
  // mixed-width spelling was noticed.
  EXPECT_NE(latin.Find(line.constData(), line.constData() + line.size()),
            line.constData() + line.size());
  const QByteArray none = "lov e glove";
  EXPECT_TRUE(latin.MayMatch(QByteArrayView("glove")));
  // Two letters cannot hold a keyword of four.
  EXPECT_FALSE(latin.MayMatch(QByteArrayView("lo")));
  const char* hit = latin.Find(none.constData(), none.constData() + none.size());
  // The "lov e" at the start is broken by a space and must not count, which makes index 7 the
  // first hit.
  EXPECT_EQ(hit - none.constData(), 7);  // "love" inside "glove"

  c.Keyword.clear();
  // An empty keyword gives no bytes to look for, so the prefilter must stay out of the way.
  EXPECT_FALSE(KeywordPrefilter(c).Active());
#endif
}

}  // namespace
}  // namespace norvik
