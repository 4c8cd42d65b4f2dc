// The choice of the user-interface font.
#include "common/uifont.h"

namespace norvik {
namespace {

// Picks one font family and keeps it in a static string that the getter, EnsureUIFontName and the
// test setter share; while it is empty, no choice has been made.
QString& ChosenName() {
  static QString name;
  return name;
}

}  // namespace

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
