// The search over the raw file: the same rows as the window's search over the table, for
// every way of writing a keyword that folding makes equal, at every part boundary.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <vector>

#include "common/codepage.h"
#include "dbfixture.h"
#include "search/searchpass.h"
#include "search/streamsearch.h"
#include "search/textfold.h"

namespace norvik {
namespace {

using namespace Qt::StringLiterals;
using testing::FoldingDatabase;
using testing::kFoldingKeywords;
using testing::WindowSearch;
using testing::WriteDb;

QByteArray StreamSearch(const QString& path, const SearchCriteria& criteria,
                        const StreamSearchOptions& options = {}) {
  QByteArray out;
  EXPECT_EQ(StreamSearchFile(path, criteria, [&out](QByteArrayView lines) { out += lines; },
                             options),
            StreamSearchResult::Done);
  return out;
}

class StreamSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("mp3db.txt"));
    escapes_ = dir_.filePath(QStringLiteral("escapes.txt"));
    // The databases as the program writes them: in its own code page (Windows: the ANSI one).
    ASSERT_TRUE(WriteDb(path_, {InFileCodePage(FoldingDatabase())}));
    ASSERT_TRUE(WriteDb(escapes_, {InFileCodePage(testing::EscapesDatabase())}));
  }
  static QByteArray InFileCodePage(const QByteArray& utf8) {
#ifdef Q_OS_WIN
    return ToFileText(QString::fromUtf8(utf8));
#else
    return utf8;
#endif
  }
  QTemporaryDir dir_;
  QString path_;
  QString escapes_;
};

TEST_F(StreamSearchTest, SameRowsAsTheWindowsSearchForEveryKeywordModeAndField) {
  int withRows = 0;
  for (const QString& db : {path_, escapes_}) {
  DbCache cache;  // the window reads the file once, as it does
  for (const char* keyword : kFoldingKeywords) {
    for (const bool textCompare : {true, false}) {
      for (const MatchMode mode : {MatchMode::None, MatchMode::Exact, MatchMode::Prefix,
                                   MatchMode::Suffix, MatchMode::Partial}) {
        for (const auto& fields : {std::array<bool, 5>{true, true, true, true, false},
                                   std::array<bool, 5>{true, false, false, false, false},
                                   std::array<bool, 5>{false, false, false, false, true},
                                   std::array<bool, 5>{false, false, false, false, false}}) {
          SearchCriteria c;
          c.Keyword = QString::fromUtf8(keyword);
          c.CompareFolded = textCompare;
          c.Match = mode;
          c.Fields = fields;
          const QByteArray expected = WindowSearch(db, c, &cache);
          if (!expected.isEmpty()) ++withRows;
          ASSERT_EQ(StreamSearch(db, c), expected)
              << keyword << " text " << textCompare << " mode " << static_cast<int>(mode) << " in " << qPrintable(db);
        }
      }
    }
  }
  }
  EXPECT_GT(withRows, 100);  // the cases do find rows
}

TEST_F(StreamSearchTest, SameRowsForKeywordsAndLinesMadeOfTheCharactersFoldingJoins) {
  // Lines and keywords drawn (with a fixed seed) from the characters that fold together or
  // into others, and the ones a line stores in its own way: every keyword's rows, every
  // mode, against the window's.
  const char* const pieces[] = {
      "a", "A", "ａ", "Ａ", "k", "K", "\xE2\x84\xAA", "s", "\xC5\xBF", "ｶ", "ﾞ", "ﾟ", "カ",
      "か", "ガ", "が", "ﾊ", "パ", "は", "ヴ", "ｳ", "う", "\\", "\\\t", " ", "　",
      "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "東", "゛", "\xFF",
  };
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const auto text = [&](std::uint32_t most) {
    QByteArray t;
    for (std::uint32_t i = next(most) + 1; i > 0; --i) t += pieces[next(std::size(pieces))];
    return t;
  };
  QByteArray db;
  for (int i = 0; i < 300; ++i) {
    db += text(6) + '\t' + text(4) + '\t' + (i % 3 == 0 ? text(3) : QByteArray()) + "\t\t/m/" +
          QByteArray::number(i) + text(2) + "\r\n";
  }
  const QString path = dir_.filePath(QStringLiteral("random.txt"));
  ASSERT_TRUE(WriteDb(path, {InFileCodePage(db)}));
  DbCache cache;
  int withRows = 0;
  for (int k = 0; k < 150; ++k) {
    SearchCriteria c;
    c.Keyword = QString::fromUtf8(text(3));
    for (const bool textCompare : {true, false}) {
      for (const MatchMode mode : kButtonModes) {
        c.CompareFolded = textCompare;
        c.Match = mode;
        const QByteArray expected = WindowSearch(path, c, &cache);
        if (!expected.isEmpty()) ++withRows;
        ASSERT_EQ(StreamSearch(path, c), expected)
            << c.Keyword.toStdString() << " text " << textCompare << " mode " << static_cast<int>(mode);
      }
    }
  }
  EXPECT_GT(withRows, 200);
}

TEST_F(StreamSearchTest, EscapedTabsTrailingBackslashesAndSoundMarksFindTheirRows) {
  // Rows the window's search finds (by the line numbers of EscapesDatabase), which the raw
  // bytes' tests once missed or added.
  struct Case {
    const char* keyword;
    bool textCompare;
    MatchMode mode;
    QByteArray titles;  // the first field's first letters of the rows found
  };
  const Case cases[] = {
      {"Tab\there", false, MatchMode::Exact, "T"},  // stored as "Tab\\\there"
      {"Tab\there", true, MatchMode::Partial, "T"},
      {"\\\t", false, MatchMode::Partial, "b"},   // back\\ + TAB: a backslash before the escape
      {"r\\", true, MatchMode::Suffix, "D"},       // a title that ends in a backslash
      {"カ", true, MatchMode::Partial, ""},          // カﾞ folds to ガ
      {"ガ", true, MatchMode::Partial, "\xE3"},
      {"パ", true, MatchMode::Partial, "\xE3"},
      {"\xF0\x90\x90\xA8", true, MatchMode::Partial, "\xF0"},  // the Deseret capital folds to it
      {"\xF0\x90\x90\x80", false, MatchMode::Partial, "\xF0"},
      {"xylophone", true, MatchMode::Partial, "X"},
      {"paradisex", true, MatchMode::Partial, "X"},
  };
  for (const Case& k : cases) {
    SearchCriteria c;
    c.Keyword = QString::fromUtf8(k.keyword);
    c.CompareFolded = k.textCompare;
    c.Match = k.mode;
    const QByteArray expected = WindowSearch(escapes_, c);
    QByteArray titles;
    for (const QByteArray& line : expected.split('\n')) {
      if (!line.isEmpty()) titles += line.at(0);
    }
#ifndef Q_OS_WIN  // (in the ANSI code page the kana and the Deseret letters are lost)
    EXPECT_EQ(titles, k.titles) << k.keyword;
#endif
    EXPECT_EQ(StreamSearch(escapes_, c), expected) << k.keyword;
  }
}

TEST_F(StreamSearchTest, EveryPartBoundaryAndThreadCount) {
  SearchCriteria c;
  for (const char* keyword : {"love", "さくら", ""}) {
    c.Keyword = QString::fromUtf8(keyword);
    const QByteArray expected = WindowSearch(path_, c);
    ASSERT_FALSE(expected.isEmpty());
    for (const qint64 part : {1, 2, 3, 5, 8, 17, 100, 1000}) {
      for (const int threads : {1, 4}) {
        StreamSearchOptions options;
        options.PartBytes = part;
        options.Threads = threads;
        EXPECT_EQ(StreamSearch(path_, c, options), expected)
            << keyword << " parts of " << part << ", " << threads << " threads";
      }
    }
  }
}

TEST_F(StreamSearchTest, LongLinesAndALargeFile) {
  // An over-long line is skipped (it holds the keyword); the rows around it are found.
  QByteArray db = "before love\ta\tb\tc\t/m/1.mp3\r\n";
  db += "huge love\t" + QByteArray(kMaxDbLineBytes, 'h') + "\tb\tc\t/m/2.mp3\r\n";
  db += "after love\ta\tb\tc\t/m/3.mp3\r\n";
  std::vector<QByteArray> lines{db};
  for (int i = 0; i < 200000; ++i) {
    const QByteArray n = QByteArray::number(i);
    lines.push_back("title " + n + (i % 1000 == 7 ? " LOVE" : "") + "\tartist\talbum\t\t/m/" +
                    n + ".mp3\r\n");
  }
  ASSERT_TRUE(WriteDb(path_, lines));
  SearchCriteria c;
  c.Keyword = QStringLiteral("love");
  const QByteArray expected = WindowSearch(path_, c);
  EXPECT_EQ(expected.count('\n'), 2 + 200);
  for (const int threads : {1, 3, 8}) {
    StreamSearchOptions options;
    options.Threads = threads;
    options.PartBytes = threads == 1 ? 0 : (qint64(1) << 20) + 3;
    EXPECT_EQ(StreamSearch(path_, c, options), expected) << threads;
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
  EXPECT_NE(latin.Find(line.constData(), line.constData() + line.size()),
            line.constData() + line.size());
  EXPECT_TRUE(latin.MayMatch(QByteArrayView("glove")));
  EXPECT_FALSE(latin.MayMatch(QByteArrayView("lo")));
  // The probes are one or two letters of the keyword: a candidate is where one begins.
  const QByteArray some = "a glove";
  const char* hit = latin.Find(some.constData(), some.constData() + some.size());
  ASSERT_GE(hit - some.constData(), 3);
  ASSERT_LE(hit - some.constData(), 5);
  EXPECT_TRUE(std::any_of(latin.Probes().begin(), latin.Probes().end(), [&](const auto& p) {
    return QByteArray(hit, p.Bytes.size()).toLower() == p.Bytes;
  }));
  const QByteArray none = "a glow, a lever";
  EXPECT_EQ(latin.Find(none.constData(), none.constData() + none.size()),
            none.constData() + none.size());

  c.Keyword.clear();
  EXPECT_FALSE(KeywordPrefilter(c).Active());
#endif
}

TEST(KeywordPrefilter, EveryKeywordHasProbesWhateverItsLengthOrAlphabet) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "the prefilter works on UTF-8 files";
#else
  // Keywords with many different letters once turned the prefilter off, so every line was
  // folded (three times slower).
  const char* keywords[] = {
      "xylophone", "paradisex", "abcdefghijklmnopqrstuvwxyz", "ＬＯＶＥ ＳＯＮＧ ｆｏｒ ｙｏｕ",
      "東京タワーの夜景が見える部屋", "ｶﾞｯﾂだぜ!! パワフル魂", "がぎぐげござじずぜぞ",
      "mixed 東京 ｌｏｖｅ ｻｸﾗ", "\xF0\x90\x90\x80\xF0\x90\x90\x81", "Tab\tInside", "メロディ",
      "ガッツ", "ヴァイオリン",
      "\t", "\xEF\xBF\xBDx\xEF\xBF\xBD",
  };
  for (const char* keyword : keywords) {
    for (const bool textCompare : {true, false}) {
      SearchCriteria c;
      c.Keyword = QString::fromUtf8(keyword);
      c.CompareFolded = textCompare;
      const KeywordPrefilter prefilter(c);
      ASSERT_TRUE(prefilter.Active()) << keyword << " " << textCompare;
      if (!textCompare) continue;  // the keyword as stored
      EXPECT_LE(prefilter.Probes().size(), 24u) << keyword;
      // Each probe is a piece of the keyword as it is (a TAB as a line stores it), or one
      // character in another form.
      const QString folded = FoldText(c.Keyword);
      for (const auto& probe : prefilter.Probes()) {
        const QString text = QString::fromUtf8(probe.Bytes).replace(u"\\\t"_s, u"\t"_s);
        EXPECT_TRUE(folded.contains(FoldText(text)) || text.toUcs4().size() <= 2)
            << keyword << " " << probe.Bytes.constData();
      }
    }
  }
  // A TAB is looked for as a line stores it; only U+FFFD, which stands for any byte that is
  // not UTF-8, has no probe.
  SearchCriteria c;
  c.Keyword = QStringLiteral("\t");
  ASSERT_EQ(KeywordPrefilter(c).Probes().size(), 1u);
  EXPECT_EQ(KeywordPrefilter(c).Probes()[0].Bytes, QByteArray("\\\t"));
  c.Keyword = QString(QChar(0xFFFD));
  EXPECT_FALSE(KeywordPrefilter(c).Active());
#endif
}

// A database of rows that all match, large enough for many parts and blocks; cut is a place
// inside a line's last field, so a reader that kept a cut last line would print a row.
struct ShrinkingFile {
  QByteArray bytes;
  qint64 cut = 0;
  explicit ShrinkingFile(int rows) {
    for (int i = 0; i < rows; ++i) {
      bytes += "love " + QByteArray::number(i) + "\tartist\talbum\t\t/music/" +
               QByteArray::number(i) + "/a rather long file name.mp3\r\n";
      if (i == rows / 3) cut = bytes.size() - 10;
    }
  }
};

bool Truncate(const QString& path, qint64 size) {
  QFile f(path);
  return f.open(QIODevice::ReadWrite) && f.resize(size);
}

TEST_F(StreamSearchTest, AFileThatShrinksWhileSearchedGivesWholeLinesAndSaysSo) {
  const ShrinkingFile file(60000);  // 4 MB
  SearchCriteria c;
  c.Keyword = QStringLiteral("love");
  ASSERT_TRUE(WriteDb(path_, {file.bytes}));
  const QByteArray whole = StreamSearch(path_, c);
  for (const int threads : {1, 4}) {
    ASSERT_TRUE(WriteDb(path_, {file.bytes}));
    StreamSearchOptions options;
    options.Threads = threads;
    options.PartBytes = 300000;
    std::atomic<bool> cut{false};
    // After the first block is read, the file is cut short in the middle of a line.
    options.AfterBlock = [&] {
      if (!cut.exchange(true)) {
        ASSERT_TRUE(Truncate(path_, file.cut));
      }
    };
    QByteArray out;
    const StreamSearchResult result = StreamSearchFile(
        path_, c, [&out](QByteArrayView lines) { out += lines; }, options);
    EXPECT_EQ(result, StreamSearchResult::Changed) << threads;
    EXPECT_TRUE(whole.startsWith(out)) << threads;  // whole rows, in order, none cut
    EXPECT_TRUE(out.isEmpty() || out.endsWith('\n'));
    EXPECT_LT(out.size(), whole.size() / 2);
  }
  // Written over with other bytes of the same size: the search says so too.
  ASSERT_TRUE(WriteDb(path_, {file.bytes}));
  {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-1),
                              QFileDevice::FileModificationTime));
  }
  StreamSearchOptions options;
  std::atomic<bool> written{false};
  options.AfterBlock = [&] {
    if (written.exchange(true)) return;
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(file.cut));
    ASSERT_EQ(f.write("xxxx"), 4);
  };
  EXPECT_EQ(StreamSearchFile(path_, c, [](QByteArrayView) {}, options),
            StreamSearchResult::Changed);
}

}  // namespace
}  // namespace norvik
