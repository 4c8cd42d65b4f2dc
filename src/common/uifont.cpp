// The choice of the user-interface font.
#include "common/uifont.h"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>

namespace norvik {
namespace {

QString& ChosenName() {
  static QString name;
  return name;
}

}  // namespace

bool HasLatinAndJapanese(const QString& family) {
  const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
  if (!systems.contains(QFontDatabase::Latin) || !systems.contains(QFontDatabase::Japanese))
    return false;
  // Where the writing systems are read from the code pages a font declares (Windows' font
  // files through FreeType), a family may claim Latin without a single Latin letter (Droid
  // Sans Fallback does): its own font must hold the letters too.
  const QRawFont own = QRawFont::fromFont(QFont(family));
  if (!own.isValid() || own.familyName() != family) return false;
  for (const QChar c : QStringView(u"AZaz09\\\u3042\u30A2\u6F22"))  // あ ア 漢
    if (!own.supportsCharacter(c)) return false;
  return true;
}

QString ChooseFont(const QStringList& installedFamilies, const QStringList& japaneseFamilies,
                   const FontFamilyTest& usable) {
  const auto ok = [&usable](const QString& family) { return !usable || usable(family); };
  const QString first = UIFontFirstChoice();
  const QString second = UIFontSecondChoice();
  for (const QString& family : installedFamilies) {
    if (family == first && ok(first)) return first;
    if (family == second && ok(second)) return second;
  }
  for (const QString& family : japaneseFamilies) {
    if (!family.isEmpty() && installedFamilies.contains(family) && ok(family)) return family;
  }
  return UIFontSystem();
}

QString UIFontName() { return ChosenName(); }

QString EnsureUIFontName(const std::function<QStringList()>& listFamilies,
                         const std::function<QStringList()>& listJapanese,
                         const FontFamilyTest& usable) {
  QString& name = ChosenName();
  if (!name.isEmpty()) return name;
  const QStringList installed = listFamilies ? listFamilies() : QStringList();
  name = ChooseFont(installed, QStringList(), usable);
  if (name == UIFontSystem() && listJapanese)
    name = ChooseFont(installed, listJapanese(), usable);
  return name;
}

void SetUIFontNameForTesting(const QString& name) { ChosenName() = name; }

}  // namespace norvik
