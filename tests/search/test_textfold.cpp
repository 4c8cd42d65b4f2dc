// Case, width and kana folding.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "search/textfold.h"

namespace norvik {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(TextFold, EqualPairsFoldAlike) {
  struct Case {
    const char* a;
    const char* b;
  };
  const Case cases[] = {
      {"Love Song", "LOVE song"},
      {"\xef\xbc\xa1\xef\xbd\x82\xef\xbc\x91\xef\xbc\x81", "ab1!"},  // Ａｂ１！
      {"\xef\xbd\x81", "A"},                                            // ａ
      {"\xe3\x80\x80", " "},                                            // ideographic space
      {"ｶﾞｯﾂ", "ガッツ"},
      {"ｶﾞｯﾂ", "がっつ"},
      {"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ", "パピプペポ"},
      {"ｳﾞｧｲｵﾘﾝ", "ヴァイオリン"},
      {"ﾜﾞｦﾞ", "ヷヺ"},
      {"ﾃﾞｰﾀﾍﾞｰｽ", "データベース"},
      {"ｺﾝﾆﾁﾊ｡", "こんにちは。"},
      {"｢ｱ､ｲ･ｳ｣", "「ア、イ・ウ」"},
      {"ゝゞ", "ヽヾ"},
      {"ゔ", "ヴ"},
      // A full-width letter with a half-width mark, as some tag editors write it.
      {"カﾞ", "ｶﾞ"},
      {"カﾞ", "ガ"},
      {"カﾞｯﾂ", "がっつ"},
      {"ハﾟ", "ﾊﾟ"},
      {"ホﾟップ", "ポップ"},
      {"ウﾞ", "ヴ"},
      {"かﾞ", "が"},
      {"はﾟ", "ぱ"},
      {"ゝﾞ", "ヾ"},
      {"ΣΊΣΥΦΟΣ", "σίσυφοσ"},
      {"Ǆ", "ǆ"},
      {"\xe2\x84\xaa", "k"},  // Kelvin sign
      {"\xf0\x90\x90\x80", "\xf0\x90\x90\xa8"},  // Deseret capital/small long I (outside the BMP)
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FoldText(U(c.a)), FoldText(U(c.b))) << c.a << " / " << c.b;
    EXPECT_EQ(FoldUtf8(QByteArray(c.a)), FoldUtf8(QByteArray(c.b))) << c.a << " / " << c.b;
  }
}

TEST(TextFold, DifferentTextsStayDifferent) {
  struct Case {
    const char* a;
    const char* b;
  };
  const Case cases[] = {
      {"ｶ", "ガ"},     // no mark, no voicing
      {"ﾊﾟ", "バ"},    // semi-voiced is not voiced
      {"ｲﾞ", "イ"},    // a mark that cannot compose stays a mark
      {"イﾞ", "イ"},
      {"カﾟ", "ガ"},   // no semi-voiced カ
      {"カ゛", "ガ"},  // the full-width spacing mark is a letter of its own
      {"か", "が"},
      {"愛", "恋"},
      {"a b", "ab"},
      {"ß", "ss"},     // simple folding only
  };
  for (const Case& c : cases) {
    EXPECT_NE(FoldText(U(c.a)), FoldText(U(c.b))) << c.a << " / " << c.b;
  }
}

TEST(TextFold, FoldedFormsAreLowerCaseAsciiAndFullWidthKatakana) {
  EXPECT_EQ(FoldText(U("ＡＢＣ　ｶﾞ ひらがな")), U("abc ガ ヒラガナ"));
  EXPECT_EQ(FoldText(U("ﾞﾟ")), U("゛゜"));          // lone marks: the full-width marks
  EXPECT_EQ(FoldText(U("ｶﾞﾞ")), U("ガ゛"));         // one mark composes, the next stays
  EXPECT_EQ(FoldText(U("ガﾞ")), U("ガ゛"));         // a full-width letter does not compose
  EXPECT_EQ(FoldText(QString()), QString());
  // Signs outside U+FF01..U+FF5E are not width-folded.
  EXPECT_EQ(FoldText(U("￥")), U("￥"));
}

TEST(TextFold, HalfWidthKatakanaTableAgreesWithCompatibilityNormalisation) {
  // NFKC maps every half-width letter to its full-width form and composes it with a
  // following voiced or semi-voiced mark where a composed letter exists.
  for (char16_t c = 0xFF66; c <= 0xFF9D; ++c) {
    const QString single(QChar{c});
    EXPECT_EQ(FoldText(single), FoldText(single.normalized(QString::NormalizationForm_KC)))
        << std::hex << int(c);
    for (char16_t mark : {char16_t(0xFF9E), char16_t(0xFF9F)}) {
      QString pair(QChar{c});
      pair.append(QChar{mark});
      const QString nfkc = pair.normalized(QString::NormalizationForm_KC);
      if (nfkc.size() == 1) {
        EXPECT_EQ(FoldText(pair), FoldText(nfkc)) << std::hex << int(c) << ' ' << int(mark);
      } else {
        EXPECT_EQ(FoldText(pair).size(), 2) << std::hex << int(c) << ' ' << int(mark);
      }
    }
  }
}

TEST(TextFold, FullWidthKanaWithAHalfWidthMarkAgreesWithCompatibilityNormalisation) {
  // NFKC turns the half-width mark into the combining one and composes it with a
  // full-width katakana letter where a composed letter exists; folding does the same, for
  // hiragana as for the katakana it folds to.
  for (char16_t c = 0x3041; c <= 0x30FD; ++c) {
    if ((c >= 0x3097 && c <= 0x309C) || c == 0x309F || c == 0x30A0) continue;  // no letters
    const bool hiragana = c <= 0x309E;
    for (char16_t mark : {char16_t(0xFF9E), char16_t(0xFF9F)}) {
      QString pair(QChar{c});
      pair.append(QChar{mark});
      QString katakana(QChar{char16_t(hiragana ? c + 0x60 : c)});
      katakana.append(QChar{mark});
      const QString nfkc = katakana.normalized(QString::NormalizationForm_KC);
      if (nfkc.size() == 1) {
        EXPECT_EQ(FoldText(pair), FoldText(nfkc)) << std::hex << int(c) << ' ' << int(mark);
        EXPECT_EQ(FoldText(pair).size(), 1) << std::hex << int(c) << ' ' << int(mark);
      } else {
        EXPECT_EQ(FoldText(pair).size(), 2) << std::hex << int(c) << ' ' << int(mark);
      }
    }
  }
  // At the end of a text, after ASCII, and twice in a row.
  EXPECT_EQ(FoldText(U("abcカﾞ")), U("abcガ"));
  EXPECT_EQ(FoldText(U("カﾞカﾞ")), U("ガガ"));
  EXPECT_EQ(FoldText(U("カﾞﾞ")), U("ガ゛"));
  EXPECT_EQ(FoldText(U("カ")), U("カ"));
  const QByteArray cut("ã«ï¾", 5);  // カ and a mark cut short
  EXPECT_EQ(FoldUtf8(cut), cut);
}

TEST(TextFold, InvalidUtf8IsCopied) {
  const QByteArray bad("A\xff\xe3\x81", 4);
  EXPECT_EQ(FoldUtf8(bad), QByteArray("a\xff\xe3\x81", 4));
}

// The inverse of folding that the search's prefilter looks for, which steps over runs it
// knows folding leaves alone, against every code point tried one by one.
TEST(TextFold, FoldSourcesAreEveryCodePointFoldingChangesOrComposes) {
  for (const auto& [first, last] : {std::pair{char32_t(0), char32_t(0xFFFF)},
                                    std::pair{char32_t(0x10000), char32_t(0x10FFFF)}}) {
    std::vector<FoldSource> expected;
    for (char32_t cp = first; cp <= last; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      const char32_t folded = FoldCodePoint(cp);
      if (folded != cp) expected.push_back({folded, cp, 0});
      for (const char32_t mark : {char32_t(0xFF9E), char32_t(0xFF9F)}) {
        if (const char32_t composed = WithSoundMark(folded, mark); composed != 0)
          expected.push_back({composed, cp, mark});
      }
    }
    const std::vector<FoldSource> got = FoldSourcesIn(first, last);
    ASSERT_EQ(got.size(), expected.size()) << std::hex << unsigned(first);
    for (std::size_t i = 0; i < got.size(); ++i) {
      const unsigned from = expected[i].From;
      EXPECT_EQ(got[i].Target, expected[i].Target) << std::hex << from;
      EXPECT_EQ(got[i].From, expected[i].From) << std::hex << from;
      EXPECT_EQ(got[i].Mark, expected[i].Mark) << std::hex << from;
    }
  }
  // Some that must be there: Ａ and the Kelvin sign fold to ASCII, ｶ with ﾞ makes ガ.
  const std::vector<FoldSource> plane = FoldSourcesIn(0, 0xFFFF);
  const auto has = [&](char32_t target, char32_t from, char32_t mark) {
    return std::any_of(plane.begin(), plane.end(), [&](const FoldSource& s) {
      return s.Target == target && s.From == from && s.Mark == mark;
    });
  };
  EXPECT_TRUE(has(U'a', 0xFF21, 0));
  EXPECT_TRUE(has(U'k', 0x212A, 0));
  EXPECT_TRUE(has(0x30AC, 0xFF76, 0xFF9E));
  EXPECT_TRUE(has(0x30AC, 0x304B, 0xFF9E));  // か with ﾞ
}

}  // namespace
}  // namespace norvik
