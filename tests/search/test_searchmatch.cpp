// The row test: match modes, empty keyword and empty fields, field flags, both comparisons,
// and the column sweep against the row-by-row test.
#include <gtest/gtest.h>

#include <random>

#include "dbfixture.h"
#include "search/searchmatch.h"
#include "search/textfold.h"

namespace norvik {
namespace {

using testing::Row;
using testing::TableOf;

constexpr MatchMode kAllModes[] = {MatchMode::None, MatchMode::Exact, MatchMode::Prefix,
                                   MatchMode::Suffix, MatchMode::Partial};

SearchCriteria Criteria(const char* keyword, MatchMode mode, bool text = true,
                        std::array<bool, 5> fields = {true, false, false, false, false}) {
  SearchCriteria c;
  c.Keyword = QString::fromUtf8(keyword);
  c.Match = mode;
  c.CompareFolded = text;
  c.Fields = fields;
  return c;
}

// Whether a one-row table whose title is title matches.
bool TitleMatches(const char* title, const char* keyword, MatchMode mode, bool text = true) {
  const auto table = TableOf({Row{title, "", "", "", "/m/x.mp3"}});
  const RowMatcher m(Criteria(keyword, mode, text));
  const bool byRow = m.RowMatches(*table, 0);
  const bool bySweep = !m.MatchingRows(*table).empty();
  EXPECT_EQ(byRow, bySweep) << title << " / " << keyword << " mode " << static_cast<int>(mode);
  return byRow;
}

TEST(RowMatch, ModesOnNonEmptyTexts) {
  struct Case {
    const char* title;
    const char* keyword;
    bool exact, prefix, suffix, partial;
  };
  const Case cases[] = {
      {"love", "love", true, true, true, true},
      {"love song", "love", false, true, false, true},
      {"my love", "love", false, false, true, true},
      {"my love song", "love", false, false, false, true},
      {"love me love", "love", false, true, true, true},  // suffix tests the end directly
      {"lov", "love", false, false, false, false},
      {"glove", "love", false, false, true, true},
      {"a b", "a b", true, true, true, true},              // a space is part of the keyword
      {"a  b", "a b", false, false, false, false},
      {"ガッツ", "ｶﾞｯﾂ", true, true, true, true},          // equal length after folding
      {"ガッツだぜ", "ｶﾞｯﾂ", false, true, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TitleMatches(c.title, c.keyword, MatchMode::Exact), c.exact) << c.title;
    EXPECT_EQ(TitleMatches(c.title, c.keyword, MatchMode::Prefix), c.prefix) << c.title;
    EXPECT_EQ(TitleMatches(c.title, c.keyword, MatchMode::Suffix), c.suffix) << c.title;
    EXPECT_EQ(TitleMatches(c.title, c.keyword, MatchMode::Partial), c.partial) << c.title;
    EXPECT_FALSE(TitleMatches(c.title, c.keyword, MatchMode::None)) << c.title;
  }
}

TEST(RowMatch, EmptyKeywordAndEmptyField) {
  for (const MatchMode mode : kAllModes) {
    // An empty keyword matches an empty field in every mode.
    EXPECT_TRUE(TitleMatches("", "", mode)) << static_cast<int>(mode);
    // An empty field holds no non-empty keyword.
    EXPECT_FALSE(TitleMatches("", "a", mode)) << static_cast<int>(mode);
    // A non-empty field: only prefix and partial mode find the empty keyword.
    EXPECT_EQ(TitleMatches("abc", "", mode), mode == MatchMode::Prefix || mode == MatchMode::Partial)
        << static_cast<int>(mode);
  }
}

TEST(RowMatch, TextComparisonFoldsBothWaysAndExactComparisonDoesNot) {
  struct Case {
    const char* field;
    const char* keyword;
  };
  const Case cases[] = {
      {"love song", "LOVE"},        {"LOVE SONG", "love"},
      {"ｌｏｖｅ", "love"},          {"love", "ｌｏｖｅ"},
      {"ｶﾞｯﾂ", "ガッツ"},            {"ガッツ", "ｶﾞｯﾂ"},
      {"さくら", "サクラ"},          {"サクラ", "さくら"},
      {"東京　タワー", "東京 タワー"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(TitleMatches(c.field, c.keyword, MatchMode::Partial, true)) << c.field;
    EXPECT_FALSE(TitleMatches(c.field, c.keyword, MatchMode::Partial, false)) << c.field;
  }
  EXPECT_TRUE(TitleMatches("Love", "Love", MatchMode::Exact, false));
}

TEST(RowMatch, FieldsAreOredAndNoFieldMatchesNothing) {
  const auto table = TableOf({Row{"t", "a", "needle", "", "/music/needle/x.mp3"}});
  SearchCriteria c = Criteria("needle", MatchMode::Partial, true, {true, true, false, false, false});
  EXPECT_FALSE(RowMatcher(c).RowMatches(*table, 0));
  c.Fields = {true, true, true, false, false};
  EXPECT_TRUE(RowMatcher(c).RowMatches(*table, 0));
  c.Fields = {false, false, false, false, true};  // "File" searches the whole path
  EXPECT_TRUE(RowMatcher(c).RowMatches(*table, 0));
  c.Fields = {false, false, false, false, false};
  EXPECT_FALSE(RowMatcher(c).RowMatches(*table, 0));
  EXPECT_TRUE(RowMatcher(c).MatchingRows(*table).empty());
  c.Keyword.clear();
  EXPECT_FALSE(RowMatcher(c).RowMatches(*table, 0));
  // An empty comment matches an empty keyword in exact mode.
  c.Fields = {false, false, false, true, false};
  c.Match = MatchMode::Exact;
  EXPECT_TRUE(RowMatcher(c).RowMatches(*table, 0));
}

TEST(RowMatch, SweepNeverMatchesAcrossFieldsOrRows) {
  // "ab" + "cd" meet at the boundary of two fields and of two rows in the column buffers.
  const auto table = TableOf({Row{"xab", "cdx", "", "", "p1"}, Row{"cd", "", "", "", "p2"},
                              Row{"abcd", "", "", "", "p3"}});
  const RowMatcher m(Criteria("abcd", MatchMode::Partial, true, {true, true, true, true, true}));
  EXPECT_EQ(m.MatchingRows(*table), (std::vector<std::uint32_t>{2}));
}

TEST(RowMatch, SubstringFinderAgreesWithPlainSearch) {
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    std::string hay(rng() % 80, 'a');
    // Three letters make repeats and near misses frequent, which is where a substring search that
    // skips ahead goes wrong. Texts have 0 to 79 letters and needles 1 to 5, so a needle can be
    // longer than the text.
    for (char& ch : hay) ch = static_cast<char>('a' + rng() % 3);
    std::string needle(1 + rng() % 5, 'a');
    for (char& ch : needle) ch = static_cast<char>('a' + rng() % 3);
    const SubstringFinder finder(QByteArrayView(needle.data(), qsizetype(needle.size())));
    // The start may equal hay.size(), so the finder is also given an empty range.
    for (std::size_t from = 0; from <= hay.size(); from += 1 + rng() % 7) {
      const std::size_t expected = hay.find(needle, from);
      const char* end = hay.data() + hay.size();
      const char* got = finder.Find(hay.data() + from, end);
      // The finder reports a miss by returning the end pointer, where std::string gives npos.
      if (expected == std::string::npos) {
        EXPECT_EQ(got, end) << hay << " / " << needle;
      } else {
        EXPECT_EQ(got - hay.data(), std::ptrdiff_t(expected)) << hay << " / " << needle;
      }
    }
  }
}

// The rule once more on QString, independent of the byte-level code.
bool OracleFieldMatches(const QByteArray& fieldUtf8, const QByteArray& keywordUtf8, MatchMode mode,
                        bool text) {
  QString f = QString::fromUtf8(fieldUtf8);
  QString k = QString::fromUtf8(keywordUtf8);
  if (text) {
    f = FoldText(f);
    k = FoldText(k);
  }
  if (f.isEmpty()) return k.isEmpty();
  if (k.isEmpty()) return mode == MatchMode::Prefix || mode == MatchMode::Partial;
  switch (mode) {
    case MatchMode::Exact: return f == k;
    case MatchMode::Prefix: return f.startsWith(k);
    case MatchMode::Suffix: return f.endsWith(k);
    case MatchMode::Partial: return f.contains(k);
    default: return false;
  }
}

TEST(RowMatch, SweepAndRowTestAgreeWithTheRuleOnRandomTables) {
  std::mt19937 rng(11);
  const char* pieces[] = {"a", "B", "ｶﾞ", "が", "x", "", " ", "ab"};
  for (int round = 0; round < 60; ++round) {
    std::vector<Row> rows;
    for (int r = 0; r < 200; ++r) {
      Row row;
      for (auto& f : row) {
        const int n = static_cast<int>(rng() % 4);
        for (int i = 0; i < n; ++i) f += pieces[rng() % 8];
      }
      rows.push_back(row);
    }
    const auto table = TableOf(rows);
    for (const MatchMode mode : kAllModes) {
      SearchCriteria c;
      c.Match = mode;
      c.CompareFolded = (round % 2) == 0;
      for (auto& on : c.Fields) on = (rng() % 2) == 0;
      const int n = static_cast<int>(rng() % 3);
      QByteArray kw;
      for (int i = 0; i < n; ++i) kw += pieces[rng() % 8];
      c.Keyword = QString::fromUtf8(kw);
      const RowMatcher m(c);
      std::vector<std::uint32_t> expected;
      for (std::uint32_t r = 0; r < rows.size(); ++r) {
        bool any = false;
        for (int k = 0; k < 5; ++k) {
          if (c.Fields[k] && OracleFieldMatches(rows[r][k], kw, mode, c.CompareFolded)) any = true;
        }
        if (any) expected.push_back(r);
        EXPECT_EQ(m.RowMatches(*table, r), any);
      }
      EXPECT_EQ(m.MatchingRows(*table), expected) << "mode " << static_cast<int>(mode) << " keyword " << kw.constData();
    }
  }
}

}  // namespace
}  // namespace norvik
