// The main window's place and size: in twips as the settings file stores them, fitted to
// the screens.
#include "app/mainwindow_ui.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "app/mainlayout.h"

namespace norvik {

using namespace mainlayout;

void MainWindow::PlaceWindow() {
  switch (saved_.WindowState) {
    case 2:  // maximized: the saved size and place are not used
      showMaximized();
      break;
    case 0:
      SetOuterGeometryTwipsOnScreens(saved_.X, saved_.Y, saved_.Width, saved_.Height);
      show();
      break;
    default: {  // minimized when closed: the design size, centred
      SetOuterGeometryTwips(0, 0, kMinOuterWidth, kMinOuterHeight);
      if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect a = screen->availableGeometry();
        move(a.x() + (a.width() - width()) / 2, a.y() + (a.height() - height()) / 2);
      }
      show();
      break;
    }
  }
  // Behind the splash, which stays in front.
  lower();
}

// ---- geometry ------------------------------------------------------------------------------

QSize MainWindow::OuterSizeTwips() const {
  const int menuHeight = menuBar()->isVisibleTo(this) ? menuBar()->heightForWidth(width()) : 0;
  const int clientHeight = height() - (menuHeight > 0 ? menuHeight : 0);
  return QSize(scale_.ToTwipsX(width()) + kDesignFrameWidth,
               scale_.ToTwipsY(clientHeight) + kDesignFrameHeight);
}

QPoint MainWindow::PositionTwips() const {
  return QPoint(scale_.ToTwipsX(pos().x()), scale_.ToTwipsY(pos().y()));
}

QSize MainWindow::PixelSizeForOuterTwips(int width, int height) const {
  const QSize client = scale_.ToPixels(ClampOuterWidth(width) - kDesignFrameWidth,
                                       ClampOuterHeight(height) - kDesignFrameHeight);
  int menuHeight = menuBar()->heightForWidth(client.width());
  if (menuHeight < 0) menuHeight = menuBar()->sizeHint().height();
  return QSize(client.width(), client.height() + menuHeight);
}

void MainWindow::SetOuterGeometryTwips(int left, int top, int width, int height) {
  resize(PixelSizeForOuterTwips(width, height));
  move(scale_.ToPixelsX(left), scale_.ToPixelsY(top));
}

void MainWindow::SetOuterGeometryTwipsOnScreens(int left, int top, int width, int height) {
  // The frame around the window (the place is the frame's top-left corner): the window
  // system's where it tells it before the window is shown, else the style's title bar and
  // border.
  if (windowHandle() == nullptr) create();
  QMargins frame;
  if (const QWindow* handle = windowHandle()) frame = handle->frameMargins();
  if (frame.top() <= 0) {
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    frame = QMargins(border, border + title, border, border);
  }
  QList<QRect> screens;
  if (const QScreen* primary = QGuiApplication::primaryScreen())
    screens.append(primary->availableGeometry());
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) screens.append(screen->availableGeometry());
  const QRect asked(QPoint(scale_.ToPixelsX(left), scale_.ToPixelsY(top)),
                    PixelSizeForOuterTwips(width, height).grownBy(frame));
  const QSize minimum = PixelSizeForOuterTwips(kMinOuterWidth, kMinOuterHeight).grownBy(frame);
  const QRect shown = FitToScreens(asked, frame.top(), screens, minimum);
  resize(shown.size().shrunkBy(frame));
  move(shown.topLeft());
}

}  // namespace norvik
