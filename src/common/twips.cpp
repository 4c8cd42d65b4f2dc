// Twips and pixels.
#include "common/twips.h"

#include <cmath>

namespace norvik {
namespace {

int RoundToInt(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

int TwipsScale::ToPixelsX(int twips) const { return RoundToInt(twips / perPixelX_); }
int TwipsScale::ToPixelsY(int twips) const { return RoundToInt(twips / perPixelY_); }
int TwipsScale::ToTwipsX(int pixels) const { return RoundToInt(pixels * perPixelX_); }
int TwipsScale::ToTwipsY(int pixels) const { return RoundToInt(pixels * perPixelY_); }

QSize TwipsScale::ToPixels(int widthTwips, int heightTwips) const {
  return QSize(ToPixelsX(widthTwips), ToPixelsY(heightTwips));
}

QRect TwipsScale::ToPixels(const TwipsRect& r) const {
  const int left = ToPixelsX(r.Left);
  const int top = ToPixelsY(r.Top);
  const int right = ToPixelsX(r.Left + r.Width);
  const int bottom = ToPixelsY(r.Top + r.Height);
  return QRect(left, top, right - left, bottom - top);
}

TwipsRect TwipsScale::ToTwips(const QRect& r) const {
  return TwipsRect{ToTwipsX(r.x()), ToTwipsY(r.y()), ToTwipsX(r.width()),
                   ToTwipsY(r.height())};
}

}  // namespace norvik
