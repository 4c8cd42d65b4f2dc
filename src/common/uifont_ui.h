// The program's user-interface font on the windows: which installed families have Latin and
// Japanese letters (the font database, fontconfig on Linux), and the font applied to a window.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace norvik {

// The names under which the families with Japanese letters may be installed, best first;
// empty when no installed family covers Japanese. The choice takes the first of them that
// has Latin letters as well (HasLatinAndJapanese), so a control draws both from one family
// whatever the locale (a family with Japanese letters alone, such as Droid Sans Fallback,
// leaves Latin text to a fallback font of other metrics and another look).
//   Linux: fontconfig's ranking for the language "ja" (e.g. Noto Sans CJK JP), proportional
//          families first.
//   Windows: the Japanese user-interface families, then any family with Japanese letters,
//          proportional ones first.
QStringList JapaneseFontFamilies();

// Whether the font database gives family both the Latin and the Japanese writing system,
// and the family's own font has Latin and Japanese letters. Needs a QGuiApplication.
bool HasLatinAndJapanese(const QString& family);

// Sets the font family of window and of each widget inside it to UIFontName (choosing it
// first from QFontDatabase::families() and JapaneseFontFamilies(), among the families with
// both Latin and Japanese letters, when it is still empty).
// Only the family changes; each widget keeps its point size, weight and style. The
// application's default font takes the family too, so what the program's windows create
// later (drop-down lists, context menus, Qt's own dialogs) draws from the same family.
// "System" keeps the application's default family, so no family is changed then.
//
// Then every check box and option button placed by hand (not by a layout) whose text does
// not fit its width at that font grows to its text, as far as its parent has room: up to
// the parent's inner edge (inside a group box's frame) and not into a control that stands
// to its right. A null window changes nothing.
void ApplyFont(QWidget* window);

// The growth of ApplyFont for one check box or option button.
void GrowToText(QWidget* button);

// For a caption that does not fit its control's design width at the chosen family: lowers
// the point size of control's font one point at a time, down to smallestPointSize at most,
// until the control's size hint (what its style needs for the text) is no wider than the
// control. Only the size changes; a control that fits keeps its font.
inline constexpr int kSmallestCaptionPointSize = 6;
void FitFontToWidth(QWidget* control, int smallestPointSize = kSmallestCaptionPointSize);

}  // namespace norvik
