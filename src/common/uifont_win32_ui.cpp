// The family for Japanese text on Windows: its Japanese user-interface families, newest
// first, then any installed family that has Japanese letters, proportional ones first
// (a fixed-pitch family such as MS Gothic sets Latin letters at one width).
#include "common/uifont_ui.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>

namespace norvik {
namespace {

// Whether family sets Latin letters at one width. Asked of the letters themselves: a
// Japanese family's full-width glyphs keep the font database from calling it fixed-pitch.
bool LatinIsFixedPitch(const QString& family) {
  const QFontMetricsF metrics{QFont(family)};
  return metrics.horizontalAdvance(u'i') == metrics.horizontalAdvance(u'W');
}

}  // namespace

QStringList JapaneseFontFamilies() {
  QStringList names{QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo UI"),
                    QStringLiteral("Meiryo"), QStringLiteral("MS UI Gothic"),
                    QStringLiteral("MS PGothic"),
                    QStringLiteral("\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF")};  // "ＭＳ Ｐゴシック"
  QStringList fixedPitch;
  for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
    // Vertical-writing variants ("@MS Gothic") are no user-interface font.
    if (family.startsWith(u'@') || names.contains(family)) continue;
    (LatinIsFixedPitch(family) ? fixedPitch : names).append(family);
  }
  return names + fixedPitch;
}

}  // namespace norvik
