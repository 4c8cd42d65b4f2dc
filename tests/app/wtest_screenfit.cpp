// The saved window geometry of a hand-edited settings file against the screens, offscreen
// with two screens of set sizes (tests/app/data/two-screens.json, given to this test by
// tests/app/CMakeLists.txt): the window is never larger than the screen it lands on, keeps
// its title bar on a screen (else it is centred on the primary screen), keeps the minimum
// size, and closing saves the values it was shown with.
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/mainlayout.h"
#include "app/mainwindow_ui.h"
#include "core/settings.h"
#include "common/codepage.h"
#include "common/programfolder.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "support/startedwindow.h"

namespace norvik {
namespace {

using namespace mainlayout;
using testing::ScriptedPrompt;
using testing::WaitFor;

class ScreenFit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    SetProgramFolderForTesting(tmp_.path());
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "QT_QPA_PLATFORM=offscreen:configfile=two-screens.json";
    primary_ = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(primary_.size(), QSize(1024, 768));
    for (const QScreen* s : screens)
      if (s != QGuiApplication::primaryScreen()) side_ = s->availableGeometry();
  }
  void TearDown() override { SetProgramFolderForTesting(QString()); }

  void WriteSettings(const QString& width, const QString& height, const QString& x,
                     const QString& y) const {
    QFile f(SettingsFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QStringList lines{QStringLiteral("<Application>/usr/bin/audacious"),
                            QStringLiteral("<Width>") + width, QStringLiteral("<Height>") + height,
                            QStringLiteral("<X>") + x, QStringLiteral("<Y>") + y,
                            QStringLiteral("<WState>0")};
    for (const QString& line : lines) f.write(ToFileText(line) + QByteArray("\r\n"));
  }

  QTemporaryDir tmp_;
  QRect primary_;
  QRect side_;
};

TEST_F(ScreenFit, HandEditedGeometryIsShownOnAScreenAndSavedAsShown) {
  const QString big = QStringLiteral("2147483647");
  const QString far = QStringLiteral("2000000000");
  const QString farBack = QStringLiteral("-2147483648");
  enum Where { Kept, Centred };
  struct Case {
    const char* what;
    QString width, height, x, y;
    Where where;
  };
  const Case cases[] = {
      {"the largest size at the top left", big, big, QStringLiteral("0"), QStringLiteral("0"), Kept},
      {"far right and down", QStringLiteral("12600"), QStringLiteral("6600"), far, far, Centred},
      {"far left and up", QStringLiteral("12600"), QStringLiteral("6600"), farBack, farBack,
       Centred},
      {"the largest size far off", big, big, farBack, far, Centred},
      {"the largest size on the second screen", big, big, QStringLiteral("16500"),
       QStringLiteral("2250"), Kept},
      {"an ordinary place and size", QStringLiteral("12600"), QStringLiteral("6600"),
       QStringLiteral("1500"), QStringLiteral("900"), Kept},
  };
  for (const Case& c : cases) {
    WriteSettings(c.width, c.height, c.x, c.y);
    ScriptedPrompt prompt;
    auto window = testing::StartMainWindow(prompt);
    ASSERT_TRUE(WaitFor([&] { return window->isVisible() && window->windowHandle() != nullptr; }))
        << c.what;
    const QRect frame = window->frameGeometry();
    const QRect titleBar(frame.topLeft(), QSize(frame.width(), window->geometry().top() - frame.top()));
    const QRect* on = side_.contains(titleBar.topLeft()) ? &side_ : &primary_;
    // No larger than the screen it is on, its title bar there, never below the minimum.
    EXPECT_LE(frame.width(), on->width()) << c.what;
    EXPECT_LE(frame.height(), on->height()) << c.what;
    EXPECT_TRUE(on->contains(titleBar.topLeft())) << c.what;
    EXPECT_TRUE(on->contains(QPoint(titleBar.left() + qMin(titleBar.width(), kTitleBarGrip) - 1,
                                    titleBar.bottom())))
        << c.what;
    EXPECT_GE(window->OuterSizeTwips().width(), kMinOuterWidth) << c.what;
    EXPECT_GE(window->OuterSizeTwips().height(), kMinOuterHeight) << c.what;
    if (c.where == Centred) {
      EXPECT_LE(qAbs(frame.center().x() - primary_.center().x()), 1) << c.what;
      EXPECT_LE(qAbs(frame.center().y() - primary_.center().y()), 1) << c.what;
    } else {
      EXPECT_EQ(window->PositionTwips(), QPoint(c.x.toInt(), c.y.toInt())) << c.what;
    }
    if (c.width != big) {
      EXPECT_NEAR(window->OuterSizeTwips().width(), c.width.toInt(), 15) << c.what;
      EXPECT_NEAR(window->OuterSizeTwips().height(), c.height.toInt(), 15) << c.what;
    }
    // Closing saves what was shown.
    const QSize shownSize = window->OuterSizeTwips();
    const QPoint shownPlace = window->PositionTwips();
    window->close();
    Settings saved;
    ASSERT_TRUE(ReadSettingsFile(SettingsFilePath(), saved).Complete) << c.what;
    EXPECT_EQ(QSize(saved.Width, saved.Height), shownSize) << c.what;
    EXPECT_EQ(QPoint(saved.X, saved.Y), shownPlace) << c.what;
  }
}

}  // namespace
}  // namespace norvik
