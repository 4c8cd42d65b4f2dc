// The main window's geometry in twips: where every control sits in the client area at the
// design size, the minimum outer size, and the rules that move and grow four controls when
// the window is resized. Kept apart from the widgets so the rules can be checked alone.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>

#include "common/twips.h"
#include "search/matchmode.h"

namespace norvik::mainlayout {

// The client area the controls are designed for, and the frame (borders, caption, menu
// bar) of the classic window around it: together they make the minimum outer size.
inline constexpr int kDesignClientWidth = 10800;
inline constexpr int kDesignClientHeight = 4530;
inline constexpr int kDesignFrameWidth = 120;
inline constexpr int kDesignFrameHeight = 690;
inline constexpr int kMinOuterWidth = 10920;
inline constexpr int kMinOuterHeight = 5220;
static_assert(kDesignClientWidth + kDesignFrameWidth == kMinOuterWidth);
static_assert(kDesignClientHeight + kDesignFrameHeight == kMinOuterHeight);

// Positions in the client area (frames and the option panel: in their parent).
inline constexpr TwipsRect kDriveList{120, 10, 3255, 300};
inline constexpr TwipsRect kFolderTree{120, 360, 3255, 1140};
inline constexpr TwipsRect kSubfoldersCheck{120, 1680, 1935, 255};
inline constexpr TwipsRect kFoldingCheck{120, 1920, 1695, 255};
inline constexpr TwipsRect kFieldFrame{3480, 10, 1335, 1575};
// The field boxes inside the field frame, by DbField (from 0): left 120, top 240 + 240 * field.
inline constexpr std::array<int, 5> kFieldCheckWidths{1095, 1095, 1095, 1095, 1095};
inline constexpr TwipsRect FieldCheckRect(int field) {
  return TwipsRect{120, 240 + 240 * field, kFieldCheckWidths[static_cast<std::size_t>(field)], 255};
}
inline constexpr TwipsRect kModeFrame{4920, 10, 1455, 1575};
inline constexpr TwipsRect kModePanel{120, 240, 1215, 975};
// The match-mode buttons on the panel: left 0, top 240 * ButtonIndex(mode).
inline constexpr TwipsRect ModeButtonRect(MatchMode mode) {
  return TwipsRect{0, 240 * static_cast<int>(ButtonIndex(mode)), 1215, 255};
}
inline constexpr TwipsRect kMoveUpButton{6360, 240, 375, 495};
inline constexpr TwipsRect kMoveDownButton{6360, 720, 375, 495};
inline constexpr TwipsRect kPlaylistView{6720, 10, 2895, 1455};
inline constexpr TwipsRect kCloseButton{9720, 10, 975, 375};
inline constexpr TwipsRect kSendToPlayerButton{9720, 480, 975, 855};
inline constexpr TwipsRect kKaraokeButton{9720, 1440, 975, 855};
inline constexpr TwipsRect kAddToPlaylistButton{8100, 1560, 1575, 735};
inline constexpr TwipsRect kKeywordBackdrop{2160, 1680, 5895, 615};
inline constexpr TwipsRect kKeywordLabel{2280, 1800, 855, 255};
inline constexpr TwipsRect kKeywordBox{3240, 1800, 2775, 300};
inline constexpr TwipsRect kSearchButton{6120, 1800, 855, 375};
inline constexpr TwipsRect kNarrowButton{7080, 1800, 855, 375};
inline constexpr TwipsRect kResultView{120, 2400, 10575, 2055};

// What the resize rules set, for an outer size W x H (twips).
struct ResizedControls {
  int ResultViewWidth = 0;
  int ResultViewHeight = 0;
  int CloseButtonLeft = 0;  // the send-to-player button shares it
  int PlaylistViewWidth = 0;
};

// The outer size after the minimum rule: each side raised to its minimum.
inline constexpr int ClampOuterWidth(int w) { return w < kMinOuterWidth ? kMinOuterWidth : w; }
inline constexpr int ClampOuterHeight(int h) {
  return h < kMinOuterHeight ? kMinOuterHeight : h;
}

// The result list grows right and down, 閉 and WINAMPへ keep to the right edge, the playlist
// grows right; everything else keeps its design place. W and H are taken after the
// minimum rule.
ResizedControls LayoutForOuterSize(int outerWidth, int outerHeight);

// Where a window asked for at outer (pixels: the frame's rectangle, its title bar
// titleBarHeight high along its top) is shown on screens (their available geometries, the
// primary screen first):
//   - it lands on the screen that holds most of its title bar, else most of the window,
//     else on the primary screen;
//   - its size is at most that screen's, but never below minimum (the minimum rule stays);
//   - it keeps its place when its title bar then lies on a screen: the bar's whole height,
//     and kTitleBarGrip pixels of its width (all of it when the window is narrower), inside
//     one screen. Otherwise it is centred on the primary screen, at most that screen's size.
// Without screens the rectangle is returned as asked.
inline constexpr int kTitleBarGrip = 100;
QRect FitToScreens(const QRect& outer, int titleBarHeight, const QList<QRect>& screens,
                   const QSize& minimum);

// Column widths of the two lists, computed once at start from the lists' design widths.
inline constexpr int kDefaultColumnWidth = 1440;  // the list's default column width
inline constexpr int kPlaylistColumnWidth = 2800;
std::array<int, 6> ResultColumnWidths(int listWidthTwips);
std::array<int, 6> PlaylistColumnWidths();

// The columns' keys: the fifth is "Comment" in the result list, "Commment" in the playlist.
QStringList ResultColumnKeys();
QStringList PlaylistColumnKeys();

}  // namespace norvik::mainlayout
