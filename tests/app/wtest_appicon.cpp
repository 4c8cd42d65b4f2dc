// The windows' icon: on Linux every size from 16 to 256 px, drawn from the program's own
// PNGs, on the application and so on the main window. (On Windows the icon is the
// executable's resource: tests/app/win32/programresources.cpp reads it from norvik.exe.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include "app/appicon_ui.h"

namespace norvik {
namespace {

TEST(AppIcon, WindowsShowTheProgramsIconAtEverySize) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "Windows takes the icon from the executable's resources";
#else
  ApplyApplicationIcon();
  QWidget window;
  const QIcon icon = window.windowIcon();
  ASSERT_FALSE(icon.isNull());
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    ASSERT_EQ(image.size(), QSize(size, size)) << size;
    // The tile's corner is transparent, its middle the letter's opaque ink.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
    EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
  }
#endif
}

}  // namespace
}  // namespace norvik
