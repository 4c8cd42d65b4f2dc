// The splash and About window: its picture, version and credit, its shape, centring, and
// closing by the timer or a click; ShapeWindow on other windows.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "app/splashwindow_ui.h"
#include "app/windowshape_ui.h"
#include "common/appinfo.h"
#include "common/twips_ui.h"

#include "support/qtwait.h"

namespace norvik {
namespace {

using testing::WaitFor;

// The close wait's clock in the tests: time passes only when the test moves it on, and
// each wait that has ended then closes its window.
class TestClock {
 public:
  void Use() {
    SplashWindow::SetCloseClockForTesting([this](SplashWindow* window, int delayMs) {
      waits_.push_back({window, now_ + delayMs});
    });
  }
  void Advance(int ms) {
    now_ += ms;
    for (const Wait& w : waits_)
      if (w.endsAt <= now_ && w.window) w.window->close();
    std::erase_if(waits_, [this](const Wait& w) { return w.endsAt <= now_; });
  }
  std::size_t Waiting() const { return waits_.size(); }

 private:
  struct Wait {
    QPointer<SplashWindow> window;
    qint64 endsAt;
  };
  qint64 now_ = 0;
  std::vector<Wait> waits_;
};

class Splash : public ::testing::Test {
 protected:
  void TearDown() override {
    if (SplashWindow* splash = SplashWindow::Current()) splash->close();
    WaitFor([] { return SplashWindow::Current() == nullptr; });
    SplashWindow::SetCloseClockForTesting({});
  }
};

TEST_F(Splash, PictureVersionAndCredit) {
  EXPECT_EQ(SplashWindow::Picture().size(), QSize(400, 219));
  EXPECT_EQ(SplashWindow::kCloseDelayMs, 5000);
  SplashWindow* splash = SplashWindow::ShowSplash();
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->windowTitle(), AppTitle());
  EXPECT_EQ(splash->versionLabel()->text(), QStringLiteral("Ver.1.0.0"));
  EXPECT_EQ(splash->versionLabel()->text(), VersionText());
  EXPECT_TRUE(splash->versionLabel()->alignment() & Qt::AlignRight);
  EXPECT_FALSE(splash->creditLabel()->text().isEmpty());
  EXPECT_TRUE(splash->creditLabel()->alignment() & Qt::AlignHCenter);
  const TwipsScale scale = ScreenTwipsScale();
  EXPECT_EQ(splash->pictureView()->geometry(), scale.ToPixels(TwipsRect{0, 0, 6000, 3285}));
  EXPECT_EQ(splash->size(), scale.ToPixels(6150, 3375));
  // Found by their code names.
  EXPECT_EQ(splash->objectName(), QStringLiteral("SplashWindow"));
  EXPECT_EQ(splash->findChild<QWidget*>(QStringLiteral("pictureView")), splash->pictureView());
  EXPECT_EQ(splash->findChild<QLabel*>(QStringLiteral("versionLabel")), splash->versionLabel());
  EXPECT_EQ(splash->findChild<QLabel*>(QStringLiteral("creditLabel")), splash->creditLabel());
}

TEST_F(Splash, LabelsAtTheirDesignPlacesShowTheirWholeTexts) {
  SplashWindow* splash = SplashWindow::ShowSplash();
  const TwipsScale scale = ScreenTwipsScale();
  const QRect version = scale.ToPixels(TwipsRect{4920, 2520, 735, 255});
  const QRect credit = scale.ToPixels(TwipsRect{1920, 3000, 2295, 255});
  // The credit line fits its design width in the fonts of every platform.
  EXPECT_EQ(splash->creditLabel()->geometry(), credit) << splash->font().family().toStdString();
  // The version label is at its design place where the font lets the text fit; in a wider
  // font it keeps its right edge, top and height and grows to the left just enough.
  const QLabel* label = splash->versionLabel();
  const int advance = label->fontMetrics().horizontalAdvance(label->text());
  if (advance <= version.width()) {
    EXPECT_EQ(label->geometry(), version);
  } else {
    EXPECT_EQ(label->geometry().right(), version.right());
    EXPECT_EQ(label->geometry().top(), version.top());
    EXPECT_EQ(label->height(), version.height());
    EXPECT_EQ(label->width(), advance);
  }
  for (const QLabel* l : {splash->versionLabel(), splash->creditLabel()}) {
    const QFontMetrics metrics(l->font());
    EXPECT_LE(metrics.horizontalAdvance(l->text()), l->contentsRect().width())
        << l->text().toStdString() << " in " << l->font().family().toStdString();
    EXPECT_LE(metrics.height(), l->contentsRect().height()) << l->text().toStdString();
    EXPECT_TRUE(splash->pictureView()->geometry().contains(l->geometry())) << l->text().toStdString();
  }
}

TEST_F(Splash, RegionIsThePictureAndHasNoFrame) {
  SplashWindow* splash = SplashWindow::ShowSplash();
  // Both labels lie inside the picture: the shape is the picture's rectangle alone.
  EXPECT_TRUE(splash->pictureView()->geometry().contains(splash->versionLabel()->geometry()));
  EXPECT_TRUE(splash->pictureView()->geometry().contains(splash->creditLabel()->geometry()));
  EXPECT_EQ(splash->mask(), QRegion(splash->pictureView()->geometry()));
  EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(Splash, CentredOnTheScreen) {
  SplashWindow* splash = SplashWindow::ShowSplash();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_NEAR(splash->x(), screen.x() + (screen.width() - splash->width()) / 2, 1);
  EXPECT_NEAR(splash->y(), screen.y() + (screen.height() - splash->height()) / 2, 1);
}

TEST_F(Splash, ClosesByItselfAfterTheDelay) {
  TestClock clock;
  clock.Use();
  SplashWindow* f = SplashWindow::ShowSplash();
  ASSERT_TRUE(WaitFor([&] { return f->isVisible(); }));
  ASSERT_GE(clock.Waiting(), 1u) << "showing starts the wait";
  // Not before the delay: up to its last millisecond the window stays.
  clock.Advance(SplashWindow::kCloseDelayMs - 1);
  QCoreApplication::processEvents();
  ASSERT_EQ(SplashWindow::Current(), f);
  EXPECT_TRUE(f->isVisible());
  clock.Advance(1);
  EXPECT_TRUE(WaitFor([] { return SplashWindow::Current() == nullptr; }));
}

TEST_F(Splash, ClickOnThePictureOrALabelClosesAtOnce) {
  SplashWindow* splash = SplashWindow::ShowSplash();
  QTest::mouseClick(splash->pictureView(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(WaitFor([] { return SplashWindow::Current() == nullptr; }));
  // A click on the version label reaches the picture below it.
  splash = SplashWindow::ShowSplash();
  const QPoint onLabel = splash->versionLabel()->geometry().center();
  QWidget* hit = splash->childAt(onLabel);
  ASSERT_EQ(hit, splash->pictureView());
  QTest::mouseClick(hit, Qt::LeftButton, {}, onLabel);
  EXPECT_TRUE(WaitFor([] { return SplashWindow::Current() == nullptr; }));
}

TEST_F(Splash, ShowingAgainReusesAnOpenWindow) {
  SplashWindow* first = SplashWindow::ShowSplash();
  EXPECT_EQ(SplashWindow::ShowSplash(), first);
  first->close();
  ASSERT_TRUE(WaitFor([] { return SplashWindow::Current() == nullptr; }));
  SplashWindow* second = SplashWindow::ShowSplash();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->versionLabel()->text(), VersionText());
}

// The manual's picture of the splash (manual/splash.png) is the program's own splash: the
// picture with its labels as the window draws them offscreen. It is taken on Linux with the
// package list's fonts; NORVIK_RETAKE_MANUAL_PICTURES=1 takes it again (into the source
// tree) instead of comparing.
TEST_F(Splash, TheManualShowsTheSplashAsTheProgramDrawsIt) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "the manual's picture is taken on Linux, with the package list's fonts";
#endif
  SplashWindow* splash = SplashWindow::ShowSplash();
  ASSERT_TRUE(WaitFor([&] { return splash->isVisible(); }));
  const QImage shown = splash->grab(splash->pictureView()->geometry()).toImage().convertToFormat(
      QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(SplashWindow::kPictureWidth, SplashWindow::kPictureHeight));
  const QString path = QStringLiteral(NORVIK_SOURCE_DIR "/manual/splash.png");
  if (qEnvironmentVariableIntValue("NORVIK_RETAKE_MANUAL_PICTURES") == 1) {
    ASSERT_TRUE(shown.save(path, "PNG"));
    return;
  }
  const QString family = splash->creditLabel()->font().family();
  if (family != QStringLiteral("Noto Sans CJK JP"))
    GTEST_SKIP() << "the picture was taken with Noto Sans CJK JP, the UI font here is "
                 << family.toStdString();
  QImage manual(path);
  ASSERT_FALSE(manual.isNull()) << path.toStdString();
  manual = manual.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(manual.size(), shown.size());
  // Alike but for the smoothing of an edge here and there; another text or place of a
  // label differs in far more pixels.
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb a = shown.pixel(x, y);
      const QRgb b = manual.pixel(x, y);
      const int d = qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                         qAbs(qBlue(a) - qBlue(b)));
      if (d > 48) ++differing;
    }
  }
  EXPECT_LE(differing, shown.width() * shown.height() / 1000)
      << "manual/splash.png is not the program's splash; take it again with "
         "NORVIK_RETAKE_MANUAL_PICTURES=1 build/test/tests/app/app_wtest_splashwindow";
}

TEST(ShapeWindow, UnionOfTheChildRectangles) {
  QWidget window;
  window.resize(300, 200);
  auto* a = new QWidget(&window);
  a->setGeometry(10, 10, 50, 40);
  auto* b = new QWidget(&window);
  b->setGeometry(100, 120, 30, 30);
  b->hide();  // hidden controls count as well
  auto* inner = new QWidget(a);
  inner->setGeometry(0, 0, 200, 200);  // not a control of the window itself
  ShapeWindow(&window);
  EXPECT_EQ(window.mask(), QRegion(10, 10, 50, 40).united(QRegion(100, 120, 30, 30)));
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
}

TEST(ShapeWindow, WindowWithoutControlsKeepsItsShape) {
  QWidget window;
  window.resize(100, 100);
  ShapeWindow(&window);
  EXPECT_TRUE(window.mask().isEmpty());
  EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
  ShapeWindow(nullptr);  // nothing to do
}

}  // namespace
}  // namespace norvik
