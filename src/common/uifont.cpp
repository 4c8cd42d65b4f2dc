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

QString ChooseFont(const QStringList& installedFamilies, const QStringList& japaneseFamilies) {
  const QString first = UIFontFirstChoice();
  const QString second = UIFontSecondChoice();
  // The installed order decides, so the second choice wins if it is listed before the first.
  for (const QString& family : installedFamilies) {
    if (family == first) return first;
    if (family == second) return second;
  }
  for (const QString& family : japaneseFamilies) {
    if (!family.isEmpty() && installedFamilies.contains(family)) return family;
  }
  return UIFontSystem();
}

QString UIFontName() { return ChosenName(); }

QString EnsureUIFontName(const std::function<QStringList()>& listFamilies,
                         const std::function<QStringList()>& listJapanese) {
  QString& name = ChosenName();
  if (!name.isEmpty()) return name;
  const QStringList installed = listFamilies ? listFamilies() : QStringList();
  name = ChooseFont(installed);
  // The repeated call fails on the design fonts again and goes on to the Japanese names. If none
  // is installed, "System" is stored, which also ends later searches.
  if (name == UIFontSystem() && listJapanese) name = ChooseFont(installed, listJapanese());
  return name;
}

void SetUIFontNameForTesting(const QString& name) { ChosenName() = name; }

}  // namespace norvik
