// Twips, the unit of the windows' layouts and of the stored window geometry: 1440 per logical
// inch of the screen, so 15 per pixel at 96 dots per inch. The one conversion to pixels and
// back; the scale of a screen or a window is in twips_ui.h.
#pragma once

#include <QRect>
#include <QSize>

namespace norvik {

inline constexpr int kTwipsPerInch = 1440;

// A rectangle in twips: left, top, width, height.
struct TwipsRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  friend constexpr bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

// Converts between twips and pixels for one screen resolution.
class TwipsScale {
 public:
  // dpiX and dpiY: the screen's logical dots per inch; non-positive values mean 96.
  constexpr TwipsScale(double dpiX = 96.0, double dpiY = 96.0)
      : perPixelX_(kTwipsPerInch / (dpiX > 0 ? dpiX : 96.0)),
        perPixelY_(kTwipsPerInch / (dpiY > 0 ? dpiY : 96.0)) {}

  double TwipsPerPixelX() const { return perPixelX_; }
  double TwipsPerPixelY() const { return perPixelY_; }

  // Rounded to the nearest pixel or twip.
  int ToPixelsX(int twips) const;
  int ToPixelsY(int twips) const;
  int ToTwipsX(int pixels) const;
  int ToTwipsY(int pixels) const;

  QSize ToPixels(int widthTwips, int heightTwips) const;
  // Edges are rounded one by one, so rectangles that touch in twips touch in pixels.
  QRect ToPixels(const TwipsRect& r) const;
  TwipsRect ToTwips(const QRect& r) const;

 private:
  double perPixelX_;
  double perPixelY_;
};

}  // namespace norvik
