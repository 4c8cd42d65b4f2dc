// The splash and About window: its picture, version and credit, its shape, centring, and
// closing by the timer or a click; ShapeWindow on other windows.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "app/splashwindow_ui.h"
#include "app/windowshape_ui.h"
#include "app/twips.h"
#include "common/appinfo.h"

#include "support/qtwait.h"

namespace norvik {
namespace {

using testing::WaitFor;

class Splash : public ::testing::Test {
 protected:
  void TearDown() override {
    if (Form1* f = Form1::Current()) f->close();
    WaitFor([] { return Form1::Current() == nullptr; });
    Form1::SetCloseDelayForTesting(0);
  }
};

TEST_F(Splash, PictureVersionAndCredit) {
  EXPECT_EQ(Form1::Picture().size(), QSize(400, 219));
  EXPECT_EQ(Form1::kCloseDelayMs, 5000);
  Form1* f = Form1::ShowForm1();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->windowTitle(), AppTitle());
  EXPECT_EQ(f->Label1()->text(), QStringLiteral("Ver.1.0.0"));
  EXPECT_EQ(f->Label1()->text(), VersionText());
  EXPECT_TRUE(f->Label1()->alignment() & Qt::AlignRight);
  EXPECT_FALSE(f->Label2()->text().isEmpty());
  EXPECT_TRUE(f->Label2()->alignment() & Qt::AlignHCenter);
  const TwipsScale scale = TwipsScale::ForScreen();
  EXPECT_EQ(f->Image1()->geometry(), scale.ToPixels(TwipsRect{0, 0, 6000, 3285}));
  EXPECT_EQ(f->size(), scale.ToPixels(6150, 3375));
}

TEST_F(Splash, RegionIsThePictureAndHasNoFrame) {
  Form1* f = Form1::ShowForm1();
  // Both labels lie inside the picture: the shape is the picture's rectangle alone.
  EXPECT_TRUE(f->Image1()->geometry().contains(f->Label1()->geometry()));
  EXPECT_TRUE(f->Image1()->geometry().contains(f->Label2()->geometry()));
  EXPECT_EQ(f->mask(), QRegion(f->Image1()->geometry()));
  EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(Splash, CentredOnTheScreen) {
  Form1* f = Form1::ShowForm1();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_NEAR(f->x(), screen.x() + (screen.width() - f->width()) / 2, 1);
  EXPECT_NEAR(f->y(), screen.y() + (screen.height() - f->height()) / 2, 1);
}

TEST_F(Splash, ClosesByItselfAfterTheDelay) {
  Form1::SetCloseDelayForTesting(800);
  QElapsedTimer clock;
  clock.start();
  Form1::ShowForm1();
  QTest::qWait(150);
  ASSERT_NE(Form1::Current(), nullptr);  // not before the delay
  EXPECT_TRUE(WaitFor([] { return Form1::Current() == nullptr; }));
  EXPECT_GE(clock.elapsed(), 800);
}

TEST_F(Splash, ClickOnThePictureOrALabelClosesAtOnce) {
  Form1* f = Form1::ShowForm1();
  QTest::mouseClick(f->Image1(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(WaitFor([] { return Form1::Current() == nullptr; }));
  // A click on the version label reaches the picture below it.
  f = Form1::ShowForm1();
  const QPoint onLabel = f->Label1()->geometry().center();
  QWidget* hit = f->childAt(onLabel);
  ASSERT_EQ(hit, f->Image1());
  QTest::mouseClick(hit, Qt::LeftButton, {}, onLabel);
  EXPECT_TRUE(WaitFor([] { return Form1::Current() == nullptr; }));
}

TEST_F(Splash, ShowingAgainReusesAnOpenWindow) {
  Form1* first = Form1::ShowForm1();
  EXPECT_EQ(Form1::ShowForm1(), first);
  first->close();
  ASSERT_TRUE(WaitFor([] { return Form1::Current() == nullptr; }));
  Form1* second = Form1::ShowForm1();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Label1()->text(), VersionText());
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
