// The family for Japanese text on Windows: its Japanese user-interface families, newest
// first, then any installed family that has Japanese letters.
#include "common/uifont.h"

#include <QFontDatabase>

namespace norvik {

QStringList JapaneseFontFamilies() {
  QStringList names{QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo UI"),
                    QStringLiteral("Meiryo"), QStringLiteral("MS Gothic"),
                    QStringLiteral("\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF")};  // "ＭＳ ゴシック"
  for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
    // Vertical-writing variants ("@MS Gothic") are no user-interface font.
    if (!family.startsWith(u'@') && !names.contains(family)) names.append(family);
  }
  return names;
}

}  // namespace norvik
