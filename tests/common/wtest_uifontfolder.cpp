// The UI font chosen from a font folder that holds a family with Japanese letters only
// (Droid Sans Fallback) beside one with Latin and Japanese letters (IPA PGothic). CTest
// points the font database at that folder alone (tests/common/CMakeLists.txt): fontconfig's
// configuration on Linux, the offscreen platform's font folder under Wine.
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include "common/uifont.h"
#include "common/uifont_ui.h"

namespace norvik {
namespace {

const QString kDroid = QStringLiteral("Droid Sans Fallback");
const QString kIpaPGothic = QStringLiteral("IPAPGothic");

TEST(UIFontFolder, TheFamilyWithLatinAndJapaneseLettersIsChosen) {
  const QStringList installed = QFontDatabase::families();
  ASSERT_TRUE(installed.contains(kDroid))
      << "fonts-droid-fallback (the package list) gives the folder Droid Sans Fallback; found: "
      << installed.join(u'|').toStdString();
  ASSERT_TRUE(installed.contains(kIpaPGothic)) << installed.join(u'|').toStdString();
  // The folder is what the font database sees: the machine's other fonts are not there.
  EXPECT_FALSE(installed.contains(QStringLiteral("Noto Sans CJK JP")));
  // The premise: the fallback family has Japanese letters without Latin ones.
  EXPECT_TRUE(QFontDatabase::writingSystems(kDroid).contains(QFontDatabase::Japanese));
  EXPECT_FALSE(HasLatinAndJapanese(kDroid));
  EXPECT_TRUE(HasLatinAndJapanese(kIpaPGothic));
  // Both are families with Japanese letters for the choice, whatever their rank.
  const QStringList japanese = JapaneseFontFamilies();
  EXPECT_TRUE(japanese.contains(kIpaPGothic)) << japanese.join(u'|').toStdString();

  SetUIFontNameForTesting(QString());
  QWidget window;
  auto* label = new QLabel(QStringLiteral("C:\\音楽\\Artist ¥ 01.mp3"), &window);
  ApplyFont(&window);
  EXPECT_EQ(UIFontName(), kIpaPGothic);
  EXPECT_EQ(label->font().family(), kIpaPGothic);
  EXPECT_EQ(QApplication::font().family(), kIpaPGothic);
  EXPECT_EQ(QFontInfo(label->font()).family(), kIpaPGothic);
  SetUIFontNameForTesting(QString());
}

}  // namespace
}  // namespace norvik
