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

namespace {

qint64 Area(const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); }

// The index of the screen whose rectangle holds the largest part of r; -1 when none does.
int MostOf(const QRect& r, const QList<QRect>& screens) {
  int best = -1;
  qint64 bestArea = 0;
  for (int i = 0; i < screens.size(); ++i) {
    const qint64 a = Area(r.intersected(screens[i]));
    if (a > bestArea) {
      best = i;
      bestArea = a;
    }
  }
  return best;
}

QSize BoundedBy(const QSize& size, const QSize& screen, const QSize& minimum) {
  return QSize(qMax(qMin(size.width(), screen.width()), minimum.width()),
               qMax(qMin(size.height(), screen.height()), minimum.height()));
}

bool TitleBarOnAScreen(const QRect& window, int titleBarHeight, const QList<QRect>& screens) {
  const QRect bar(window.topLeft(), QSize(window.width(), qMax(titleBarHeight, 1)));
  const int grip = qMin(window.width(), kTitleBarGrip);
  for (const QRect& screen : screens) {
    const QRect on = bar.intersected(screen);
    if (on.height() == bar.height() && on.width() >= grip) return true;
  }
  return false;
}

}  // namespace

QRect FitToScreens(const QRect& outer, int titleBarHeight, const QList<QRect>& screens,
                   const QSize& minimum) {
  if (screens.isEmpty()) return outer;
  const QRect bar(outer.topLeft(), QSize(outer.width(), qMax(titleBarHeight, 1)));
  int landing = MostOf(bar, screens);
  if (landing < 0) landing = MostOf(outer, screens);
  if (landing < 0) landing = 0;
  const QRect kept(outer.topLeft(),
                   BoundedBy(outer.size(), screens[landing].size(), minimum));
  if (TitleBarOnAScreen(kept, titleBarHeight, screens)) return kept;
  const QRect& primary = screens.first();
  QRect centred(QPoint(), BoundedBy(outer.size(), primary.size(), minimum));
  centred.moveCenter(primary.center());
  // A window larger than the screen (its minimum) shows its title bar all the same.
  if (centred.top() < primary.top()) centred.moveTop(primary.top());
  if (centred.left() < primary.left()) centred.moveLeft(primary.left());
  return centred;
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
