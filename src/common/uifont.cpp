// The choice of the user-interface font.
#include "common/uifont.h"

namespace norvik {
namespace {

QString& ChosenName() {
  static QString name;
  return name;
}

}  // namespace

QString ChooseFont(const QStringList& installedFamilies) {
  const QString first = UIFontFirstChoice();
  const QString second = UIFontSecondChoice();
  for (const QString& family : installedFamilies) {
    if (family == first) return first;
    if (family == second) return second;
  }
  return UIFontSystem();
}

QString UIFontName() { return ChosenName(); }

QString EnsureUIFontName(const std::function<QStringList()>& listFamilies) {
  QString& name = ChosenName();
  if (name.isEmpty()) name = ChooseFont(listFamilies ? listFamilies() : QStringList());
  return name;
}

void SetUIFontNameForTesting(const QString& name) { ChosenName() = name; }

}  // namespace norvik
