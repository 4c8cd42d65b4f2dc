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
