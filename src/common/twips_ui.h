// The fixed layouts of the small windows (the progress window, the CSV dialog), designed in
// twips (1440 per logical inch), in the pixels of the window's own screen. The main window,
// which also stores its geometry in twips, has TwipsScale (app/twips.h).
#pragma once

#include <QRect>
#include <QWidget>

namespace norvik {

// Each of the position and the size is rounded on its own.
inline QRect TwipsToPixels(const QWidget& window, const QRect& twips) {
  const double x = window.logicalDpiX() / 1440.0;
  const double y = window.logicalDpiY() / 1440.0;
  return QRect(qRound(twips.x() * x), qRound(twips.y() * y), qRound(twips.width() * x),
               qRound(twips.height() * y));
}

}  // namespace norvik
