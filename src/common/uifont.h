// The program's user-interface font: one family name, chosen once per process from the
// installed families, applied to every window (uifont_ui.h).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace norvik {

// The families the windows are designed for, in the order they are looked for.
inline QString UIFontFirstChoice() { return QStringLiteral("MS UI Gothic"); }
inline QString UIFontSecondChoice() {
  return QStringLiteral("\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF");  // "ＭＳ Ｐゴシック"
}
// Neither is installed and no family covers Japanese: the platform's default font.
inline QString UIFontSystem() { return QStringLiteral("System"); }

// The names under which the system's own choice for Japanese text may be installed, best
// first; empty when no installed family covers Japanese. Such a family carries Latin letters
// as well, so a control draws both from one family whatever the locale (the platform's
// default would take Japanese letters from a fallback font of other metrics).
//   Linux: the family fontconfig matches for the language "ja" (e.g. Noto Sans CJK JP).
//   Windows: the Japanese user-interface families, then any family with Japanese letters.
QStringList JapaneseFontFamilies();

// Goes through installedFamilies in their order and returns the first one that equals
// either choice exactly (case and width as written). When neither is there: the first of
// japaneseFamilies that is installed, else "System".
QString ChooseFont(const QStringList& installedFamilies,
                   const QStringList& japaneseFamilies = QStringList());

// The chosen name; empty until EnsureUIFontName (or ApplyFont) has run. Process-wide.
QString UIFontName();

// Returns UIFontName, choosing it first from listFamilies() (and, when neither design font
// is there, listJapanese()) when it is still empty. Neither is called once a name is
// chosen: fonts installed or removed later change nothing for the rest of the run.
QString EnsureUIFontName(const std::function<QStringList()>& listFamilies,
                         const std::function<QStringList()>& listJapanese = nullptr);

// Tests set the chosen name directly; an empty name makes the next use choose again.
void SetUIFontNameForTesting(const QString& name);

}  // namespace norvik
