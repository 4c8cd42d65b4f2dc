// The program's user-interface font: one family name, chosen once per process from the
// installed families, applied to every window (uifont_ui.h). Logic only: what the font
// database and fontconfig say about the families is asked in uifont_ui.h.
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

// Which families the choice may take; every family when null.
using FontFamilyTest = std::function<bool(const QString& family)>;

// Goes through installedFamilies in their order and returns the first one that equals
// either choice exactly (case and width as written) and passes usable. When neither is
// there: the first of japaneseFamilies that is installed and passes usable, else "System".
QString ChooseFont(const QStringList& installedFamilies,
                   const QStringList& japaneseFamilies = QStringList(),
                   const FontFamilyTest& usable = nullptr);

// The chosen name; empty until EnsureUIFontName (or ApplyFont) has run. Process-wide.
QString UIFontName();

// Returns UIFontName, choosing it first from listFamilies() (and, when neither design font
// is there, listJapanese()) among the families that pass usable, when it is still empty.
// None is called once a name is chosen: fonts installed or removed later change nothing
// for the rest of the run.
QString EnsureUIFontName(const std::function<QStringList()>& listFamilies,
                         const std::function<QStringList()>& listJapanese = nullptr,
                         const FontFamilyTest& usable = nullptr);

// Tests set the chosen name directly; an empty name makes the next use choose again.
void SetUIFontNameForTesting(const QString& name);

}  // namespace norvik
