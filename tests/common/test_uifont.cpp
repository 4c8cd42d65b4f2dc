// The choice of the user-interface font over a list of installed families.
#include <gtest/gtest.h>

#include "common/uifont.h"

namespace norvik {
namespace {

const QString kGothic = QStringLiteral("MS UI Gothic");
const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");

TEST(UIFont, ChooseFontTakesWhicheverCandidateIsListedFirst) {
  struct Case {
    QStringList installed;
    QString expected;
  };
  const Case cases[] = {
      {{QStringLiteral("Arial"), kPGothic, kGothic}, kPGothic},
      {{kGothic, QStringLiteral("Arial"), kPGothic}, kGothic},
      {{QStringLiteral("DejaVu Sans"), kGothic}, kGothic},
      {{QStringLiteral("DejaVu Sans")}, QStringLiteral("System")},
      {{}, QStringLiteral("System")},
      // Exact comparison: other case or width, or a family that only begins alike, is no match.
      {{QStringLiteral("ms ui gothic"), QStringLiteral("MS UI Gothic Bold"),
        QStringLiteral("MS Pゴシック"), QStringLiteral("ＭＳＰゴシック")},
       QStringLiteral("System")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseFont(c.installed), c.expected) << c.installed.join(u'|').toStdString();
}

TEST(UIFont, WithoutEitherCandidateAJapaneseFamilyThatIsInstalled) {
  const QString noto = QStringLiteral("Noto Sans CJK JP");
  const QString ipa = QStringLiteral("IPAGothic");
  struct Case {
    QStringList installed;
    QStringList japanese;
    QString expected;
  };
  const Case cases[] = {
      {{QStringLiteral("DejaVu Sans"), noto}, {noto}, noto},
      // The system's best name first, whatever the order of the installed list.
      {{ipa, QStringLiteral("DejaVu Sans"), noto}, {noto, ipa}, noto},
      // Names of the match that are not installed under that name are passed over.
      {{QStringLiteral("DejaVu Sans"), ipa}, {QStringLiteral("IPAゴシック"), ipa}, ipa},
      {{QStringLiteral("DejaVu Sans")}, {noto}, QStringLiteral("System")},
      {{QStringLiteral("DejaVu Sans")}, {QString()}, QStringLiteral("System")},
      {{}, {}, QStringLiteral("System")},
      // A design font always wins.
      {{noto, kPGothic}, {noto}, kPGothic},
      {{noto, kGothic}, {noto}, kGothic},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseFont(c.installed, c.japanese), c.expected)
        << c.installed.join(u'|').toStdString() << " / " << c.japanese.join(u'|').toStdString();
  }
}

// Only a family with Latin letters as well as Japanese ones is taken: one with Japanese
// letters alone (Droid Sans Fallback) is passed over wherever it stands.
TEST(UIFont, OnlyAFamilyWithBothLatinAndJapaneseLettersIsTaken) {
  const QString droid = QStringLiteral("Droid Sans Fallback");
  const QString ipa = QStringLiteral("IPAPGothic");
  const QStringList latinAndJapanese{ipa, QStringLiteral("Noto Sans CJK JP"), kPGothic};
  const auto usable = [&](const QString& family) { return latinAndJapanese.contains(family); };
  struct Case {
    QStringList installed;
    QStringList japanese;
    QString expected;
  };
  const Case cases[] = {
      {{droid, ipa}, {droid, ipa}, ipa},
      {{ipa, droid}, {droid, ipa}, ipa},
      {{droid}, {droid}, QStringLiteral("System")},
      // A design font without the two writing systems is passed over too.
      {{kGothic, kPGothic}, {}, kPGothic},
      {{kGothic, droid, ipa}, {droid, ipa}, ipa},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseFont(c.installed, c.japanese, usable), c.expected)
        << c.installed.join(u'|').toStdString() << " / " << c.japanese.join(u'|').toStdString();
  }
  SetUIFontNameForTesting(QString());
  EXPECT_EQ(EnsureUIFontName([&] { return QStringList{droid, ipa}; },
                             [&] { return QStringList{droid, ipa}; }, usable),
            ipa);
  SetUIFontNameForTesting(QString());
}

TEST(UIFont, JapaneseFamiliesAreAskedForOnlyWithoutEitherCandidate) {
  const QString noto = QStringLiteral("Noto Sans CJK JP");
  int asked = 0;
  const auto japanese = [&] {
    ++asked;
    return QStringList{noto};
  };
  SetUIFontNameForTesting(QString());
  EXPECT_EQ(EnsureUIFontName([&] { return QStringList{noto, kGothic}; }, japanese), kGothic);
  EXPECT_EQ(asked, 0);
  SetUIFontNameForTesting(QString());
  EXPECT_EQ(EnsureUIFontName([&] { return QStringList{QStringLiteral("Arial"), noto}; }, japanese),
            noto);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(EnsureUIFontName([&] { return QStringList{}; }, japanese), noto);  // kept
  EXPECT_EQ(asked, 1);
  SetUIFontNameForTesting(QString());
  EXPECT_EQ(EnsureUIFontName([&] { return QStringList{noto}; }), QStringLiteral("System"));
  SetUIFontNameForTesting(QString());
}

TEST(UIFont, ChosenOnceAndNeverSearchedAgain) {
  SetUIFontNameForTesting(QString());
  EXPECT_TRUE(UIFontName().isEmpty());
  int searches = 0;
  QStringList installed{kPGothic};
  const auto list = [&] {
    ++searches;
    return installed;
  };
  EXPECT_EQ(EnsureUIFontName(list), kPGothic);
  installed = {kGothic};  // installed later in the run: changes nothing
  EXPECT_EQ(EnsureUIFontName(list), kPGothic);
  EXPECT_EQ(UIFontName(), kPGothic);
  EXPECT_EQ(searches, 1);
  SetUIFontNameForTesting(QString());
}

}  // namespace
}  // namespace norvik
