// Applies the program's user-interface font to a window.
#pragma once

class QWidget;

namespace norvik {

// Sets the font family of window and of each widget inside it to UIFontName (choosing it
// first from QFontDatabase::families() when it is still empty). Only the family changes;
// each widget keeps its point size, weight and style. "System" keeps the application's
// default family, so nothing is changed then. A null window changes nothing.
void ApplyFont(QWidget* window);

}  // namespace norvik
