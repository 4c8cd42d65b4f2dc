// The twips scale of a screen or a window.
#include "common/twips_ui.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace norvik {

TwipsScale ScreenTwipsScale(const QScreen* screen) {
  if (screen == nullptr && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return TwipsScale();
  return TwipsScale(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY());
}

TwipsScale WindowTwipsScale(const QWidget& window) {
  return TwipsScale(window.logicalDpiX(), window.logicalDpiY());
}

}  // namespace norvik
