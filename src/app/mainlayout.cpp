// The main window's resize rules and list columns.
#include "app/mainlayout.h"

namespace norvik::mainlayout {

// Derives control sizes from the clamped outer window size by fixed margins, and supplies the
// widths and keys of both lists' six columns, all lengths in twips.
ResizedControls LayoutForOuterSize(int outerWidth, int outerHeight) {
  const int w = ClampOuterWidth(outerWidth);
  const int h = ClampOuterHeight(outerHeight);
  ResizedControls r;
  r.ResultViewHeight = h - 3285;
  // At the minimum width 10920 this gives 10575, with the close button at 9720 and the playlist
  // 2895 wide, as in the design rectangles.
  r.ResultViewWidth = w - 345;
  r.CloseButtonLeft = w - 1200;
  r.PlaylistViewWidth = w - 8025;
  return r;
}

std::array<int, 6> ResultColumnWidths(int listWidthTwips) {
  // A list 10575 wide gives 2115.
  const int fifth = listWidthTwips / 5;  // 20 % of the list
  return {kDefaultColumnWidth, fifth, fifth, fifth, kDefaultColumnWidth, listWidthTwips};
}

std::array<int, 6> PlaylistColumnWidths() {
  std::array<int, 6> widths{};
  widths.fill(kPlaylistColumnWidth);
  return widths;
}

QStringList ResultColumnKeys() {
  return {QStringLiteral("File"),    QStringLiteral("Title"),   QStringLiteral("Artist"),
          QStringLiteral("Album"),   QStringLiteral("Comment"), QStringLiteral("Path")};
}

QStringList PlaylistColumnKeys() {
  QStringList keys = ResultColumnKeys();
  keys[4] = QStringLiteral("Commment");
  return keys;
}

}  // namespace norvik::mainlayout
