// Twips conversion, the main window's resize rules and list columns, and the drive list's
// order and lookup.
#include <gtest/gtest.h>

#include <QDir>

#include "app/drives.h"
#include "app/mainlayout.h"
#include "common/twips.h"
#include "db/dbfile.h"
#include "search/searchmatch.h"

namespace norvik {
namespace {

using namespace mainlayout;

TEST(Twips, ConvertsAtTheScreensResolution) {
  const TwipsScale at96(96, 96);
  EXPECT_EQ(at96.ToPixelsX(1440), 96);
  EXPECT_EQ(at96.ToPixelsY(4530), 302);
  EXPECT_EQ(at96.ToTwipsX(720), 10800);
  const TwipsScale at144(144, 120);
  EXPECT_EQ(at144.ToPixelsX(1440), 144);
  EXPECT_EQ(at144.ToPixelsY(1440), 120);
  EXPECT_EQ(at144.ToTwipsY(12), 144);
  // Rounded to the nearest pixel: 1000 twips are 66.7 pixels at 96 dpi.
  EXPECT_EQ(at96.ToPixelsX(1000), 67);
  // No resolution known: 96 dpi.
  EXPECT_EQ(TwipsScale(0, -1).ToPixelsX(1440), 96);
}

// The saved place and size against the screens: a size no screen can hold, places off
// every screen (also where 16-bit coordinates would wrap), a second screen, and the minimum.
TEST(FitToScreens, SizeAtMostTheScreensAndTheTitleBarOnOne) {
  const QRect primary(0, 0, 1024, 768);
  const QRect side(1024, 100, 800, 600);
  const QList<QRect> screens{primary, side};
  const QSize minimum(736, 400);
  const int bar = 24;
  const int huge = 143165577;  // 2147483647 twips at 96 dpi
  struct Case {
    const char* what;
    QRect asked;
    QRect expected;
  };
  const auto centredOnPrimary = [&](QSize size) {
    QRect r(QPoint(), size);
    r.moveCenter(primary.center());
    return r;
  };
  const Case cases[] = {
      {"on the primary screen: kept", QRect(100, 60, 800, 500), QRect(100, 60, 800, 500)},
      {"too large: the primary screen's size, the place kept", QRect(0, 0, huge, huge),
       QRect(0, 0, 1024, 768)},
      {"too wide only", QRect(10, 20, huge, 500), QRect(10, 20, 1024, 500)},
      {"partly off the right edge, the title bar still on: kept", QRect(700, 300, 800, 500),
       QRect(700, 300, 800, 500)},
      {"on the second screen: its size", QRect(1100, 150, huge, huge), QRect(1100, 150, 800, 600)},
      {"mostly on the second screen", QRect(1000, 200, 900, 500), QRect(1000, 200, 800, 500)},
      {"far right and down", QRect(133333333, 133333333, 800, 500), centredOnPrimary({800, 500})},
      {"far left and up", QRect(-143165577, -143165577, 800, 500), centredOnPrimary({800, 500})},
      {"far off and too large", QRect(-143165577, 133333333, huge, huge),
       centredOnPrimary({1024, 768})},
      {"only the title bar's edge on a screen", QRect(1824 - 50, 150, 800, 500),
       centredOnPrimary({800, 500})},
      {"the title bar above the screen", QRect(100, -10, 800, 500), centredOnPrimary({800, 500})},
      {"in the gap above the second screen", QRect(1100, 20, 800, 500),
       centredOnPrimary({800, 500})},
      {"smaller than the minimum: the minimum", QRect(50, 50, 100, 100),
       QRect(QPoint(50, 50), minimum)},
  };
  for (const Case& c : cases) {
    const QRect shown = FitToScreens(c.asked, bar, screens, minimum);
    EXPECT_EQ(shown, c.expected) << c.what;
    // Whatever was asked: no larger than a screen, the title bar on one.
    EXPECT_LE(shown.width(), 1024) << c.what;
    EXPECT_LE(shown.height(), 768) << c.what;
    const QRect titleBar(shown.topLeft(), QSize(shown.width(), bar));
    EXPECT_TRUE(primary.contains(titleBar.topLeft()) || side.contains(titleBar.topLeft()) ||
                primary.contains(titleBar.topRight()) || side.contains(titleBar.topRight()))
        << c.what;
  }
  // A screen smaller than the minimum: the minimum rule stays, the title bar at its top.
  const QRect small(0, 0, 640, 480);
  EXPECT_EQ(FitToScreens(QRect(0, 0, huge, huge), bar, {small}, minimum), QRect(0, 0, 736, 480));
  EXPECT_EQ(FitToScreens(QRect(5000, 5000, 800, 500), bar, {small}, minimum).topLeft(),
            QPoint(0, 0));
  // Without screens nothing is known: as asked.
  EXPECT_EQ(FitToScreens(QRect(7, 8, 9, 10), bar, {}, minimum), QRect(7, 8, 9, 10));
}

TEST(Twips, NeighbouringRectanglesStayNeighbours) {
  // Edges are rounded, not sizes: a control ending where the next begins still touches it.
  const TwipsScale scale(120, 120);  // 12 twips per pixel
  const QRect a = scale.ToPixels(TwipsRect{10, 10, 1000, 250});
  const QRect b = scale.ToPixels(TwipsRect{1010, 10, 500, 250});
  EXPECT_EQ(a.right() + 1, b.left());
  EXPECT_EQ(scale.ToTwips(QRect(10, 20, 30, 40)), (TwipsRect{120, 240, 360, 480}));
}

TEST(MainLayout, MinimumSizeGivesTheDesignLayout) {
  const ResizedControls r = LayoutForOuterSize(kMinOuterWidth, kMinOuterHeight);
  EXPECT_EQ(r.ResultViewWidth, kResultView.Width);
  EXPECT_EQ(r.ResultViewHeight, kMinOuterHeight - 3285);
  EXPECT_EQ(r.CloseButtonLeft, kCloseButton.Left);
  EXPECT_EQ(r.CloseButtonLeft, kSendToPlayerButton.Left);
  EXPECT_EQ(r.PlaylistViewWidth, kPlaylistView.Width);
}

TEST(MainLayout, SmallerThanTheMinimumIsTakenAsTheMinimum) {
  EXPECT_EQ(ClampOuterWidth(5000), kMinOuterWidth);
  EXPECT_EQ(ClampOuterHeight(100), kMinOuterHeight);
  EXPECT_EQ(ClampOuterWidth(20000), 20000);
  const ResizedControls small = LayoutForOuterSize(0, 0);
  const ResizedControls design = LayoutForOuterSize(kMinOuterWidth, kMinOuterHeight);
  EXPECT_EQ(small.ResultViewWidth, design.ResultViewWidth);
  EXPECT_EQ(small.ResultViewHeight, design.ResultViewHeight);
}

TEST(MainLayout, GrowingMovesAndWidensTheRightControls) {
  const ResizedControls base = LayoutForOuterSize(kMinOuterWidth, kMinOuterHeight);
  const ResizedControls wider = LayoutForOuterSize(kMinOuterWidth + 1000, kMinOuterHeight + 700);
  EXPECT_EQ(wider.ResultViewWidth - base.ResultViewWidth, 1000);
  EXPECT_EQ(wider.PlaylistViewWidth - base.PlaylistViewWidth, 1000);
  EXPECT_EQ(wider.CloseButtonLeft - base.CloseButtonLeft, 1000);
  EXPECT_EQ(wider.ResultViewHeight - base.ResultViewHeight, 700);
}

TEST(MainLayout, ColumnWidthsAndKeys) {
  // 20 % of the design width is 2115 twips; the Path column is as wide as the list.
  const auto widths = ResultColumnWidths(kResultView.Width);
  EXPECT_EQ(widths, (std::array<int, 6>{kDefaultColumnWidth, 2115, 2115, 2115,
                                        kDefaultColumnWidth, 10575}));
  for (int w : PlaylistColumnWidths()) EXPECT_EQ(w, 2800);
  EXPECT_EQ(ResultColumnKeys().at(4), QStringLiteral("Comment"));
  EXPECT_EQ(PlaylistColumnKeys().at(4), QStringLiteral("Commment"));
  QStringList others = ResultColumnKeys();
  others.removeAt(4);
  QStringList playlistOthers = PlaylistColumnKeys();
  playlistOthers.removeAt(4);
  EXPECT_EQ(others, playlistOthers);
}

TEST(MainLayout, ControlsDoNotOverlapInTheKeywordRow) {
  // The keyword row lies on its rounded backdrop; the buttons beside it must not cover the box.
  EXPECT_LE(kKeywordBox.Left + kKeywordBox.Width, kSearchButton.Left);
  EXPECT_LE(kSearchButton.Left + kSearchButton.Width, kNarrowButton.Left);
  EXPECT_LE(kNarrowButton.Left + kNarrowButton.Width,
            kKeywordBackdrop.Left + kKeywordBackdrop.Width);
  for (int field = 0; field < kDbFieldCount; ++field)
    EXPECT_LE(FieldCheckRect(field).Left + FieldCheckRect(field).Width, kFieldFrame.Width) << field;
  EXPECT_LE(ModeButtonRect(MatchMode::Partial).Top + ModeButtonRect(MatchMode::Partial).Height,
            kModePanel.Height);
}

TEST(Drives, TextOfADriveLetterAndOfAMountPoint) {
  EXPECT_EQ(DriveText(QStringLiteral("C:\\"), QStringLiteral("SYSTEM")), QStringLiteral("c: [SYSTEM]"));
  EXPECT_EQ(DriveText(QStringLiteral("D:\\"), QString()), QStringLiteral("d:"));
  EXPECT_EQ(DriveText(QStringLiteral("/media/usb/"), QStringLiteral("USB")),
            QStringLiteral("/media/usb/"));
}

TEST(Drives, RootFirstThenByRootWithoutDuplicates) {
  const QList<DriveEntry> in{{QStringLiteral("/mnt/b/"), QStringLiteral("b")},
                             {QStringLiteral("/"), QStringLiteral("/")},
                             {QStringLiteral("/home/"), QStringLiteral("h")},
                             {QStringLiteral("/mnt/b/"), QStringLiteral("b again")}};
  const QList<DriveEntry> out = OrderDrives(in, QStringLiteral("/"));
  ASSERT_EQ(out.size(), 3);
  EXPECT_EQ(out[0].Root, QStringLiteral("/"));
  EXPECT_EQ(out[1].Root, QStringLiteral("/home/"));
  EXPECT_EQ(out[2].Root, QStringLiteral("/mnt/b/"));
}

TEST(Drives, FolderBelongsToTheLongestMatchingRoot) {
  // Roots come from the system with the platform's separator; so do the saved folders.
  const auto n = [](const char* path) { return QDir::toNativeSeparators(QString::fromUtf8(path)); };
  const QList<DriveEntry> drives{{n("/"), QString()},
                                 {n("/home/"), QString()},
                                 {n("/home/user/music/"), QString()}};
  EXPECT_EQ(DriveIndexForFolder(drives, n("/home/user/music/rock")), 2);
  EXPECT_EQ(DriveIndexForFolder(drives, n("/home/user/music")), 2);
  EXPECT_EQ(DriveIndexForFolder(drives, n("/home/user/musicals")), 1);
  EXPECT_EQ(DriveIndexForFolder(drives, n("/etc")), 0);
  EXPECT_EQ(DriveIndexForFolder({{n("/home/"), QString()}}, n("/etc")), -1);
  // A folder written with "/" belongs to its drive on Windows too.
  EXPECT_EQ(DriveIndexForFolder(drives, QStringLiteral("/home/user/music/rock")), 2);
}

TEST(Drives, TheSystemListsAtLeastTheRoot) {
  const QList<DriveEntry> drives = ListDrives();
  ASSERT_FALSE(drives.isEmpty());
  // The system's root first: "/" here, the system drive ("C:\\") on Windows.
  EXPECT_EQ(drives.front().Root.compare(QDir::toNativeSeparators(QDir::rootPath()), Qt::CaseInsensitive), 0)
      << drives.front().Root.toStdString();
  for (const DriveEntry& d : drives) EXPECT_FALSE(d.Text.isEmpty());
}

}  // namespace
}  // namespace norvik
