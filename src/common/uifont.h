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
// Neither is installed: the platform's default user-interface font.
inline QString UIFontSystem() { return QStringLiteral("System"); }

// Goes through installedFamilies in their order and returns the first one that equals
// either choice exactly (case and width as written); "System" when neither is there.
QString ChooseFont(const QStringList& installedFamilies);

// The chosen name; empty until EnsureUIFontName (or ApplyFont) has run. Process-wide.
QString UIFontName();

// Returns UIFontName, choosing it first from listFamilies() when it is still empty.
// listFamilies is not called once a name is chosen: fonts installed or removed later
// change nothing for the rest of the run.
QString EnsureUIFontName(const std::function<QStringList()>& listFamilies);

// Tests set the chosen name directly; an empty name makes the next use choose again.
void SetUIFontNameForTesting(const QString& name);

}  // namespace norvik
