// The twips scale (common/twips.h) of a screen or of a window's own screen: the main window,
// the splash and the small windows (the progress window, the CSV dialog) lay themselves out
// with it.
#pragma once

#include "common/twips.h"

class QScreen;
class QWidget;

namespace norvik {

// The scale of a screen; the primary screen when screen is null, 96 dpi without any.
TwipsScale ScreenTwipsScale(const QScreen* screen = nullptr);

// The scale of the screen a window is on (its logical dots per inch).
TwipsScale WindowTwipsScale(const QWidget& window);

}  // namespace norvik
