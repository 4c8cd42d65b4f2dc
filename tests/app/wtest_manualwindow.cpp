// ヘルプ on a desktop that cannot open the manual: the program shows the same index.html in
// a window of its own, with its pictures, and its links work from the keyboard.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "app/mainwindow_ui.h"
#include "app/manualwindow_ui.h"
#include "common/programfolder.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "support/startedwindow.h"

namespace norvik {
namespace {

using testing::ScriptedPrompt;
using testing::WaitFor;

const QString& Manual() {
  static const QString path = QStringLiteral(NORVIK_SOURCE_DIR "/manual/index.html");
  return path;
}

class Help : public testing::StartedWindow {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFile::exists(Manual()));
    testing::WindowStart how;
    how.beforeStart = [this](MainWindow& window) {
      window.SetManualPathForTesting(Manual());
      window.SetOpenDocumentForTesting([this](const QString& path) {
        asked_.append(path);
        return desktopOpens_;
      });
    };
    ASSERT_NO_FATAL_FAILURE(StartWindow(QStringLiteral("/usr/bin/audacious"), how));
    ASSERT_NO_FATAL_FAILURE(ShowActive());
  }
  void TearDown() override {
    if (ManualWindow* w = ManualWindow::Current()) w->close();
    WaitFor([] { return ManualWindow::Current() == nullptr; });
    window_.reset();
  }
  // F1 as the user presses it, in the main window.
  void PressF1() {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_F1);
  }

  QStringList asked_;
  bool desktopOpens_ = false;
};

TEST_F(Help, TheDesktopOpensTheManualWhenItCan) {
  desktopOpens_ = true;
  PressF1();
  EXPECT_EQ(asked_, QStringList{Manual()});
  EXPECT_EQ(ManualWindow::Current(), nullptr);
}

TEST_F(Help, OtherwiseTheProgramShowsItWithPicturesAndWorkingLinks) {
  PressF1();
  EXPECT_EQ(asked_, QStringList{Manual()});
  ManualWindow* window = ManualWindow::Current();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
  QTextBrowser* browser = window->browser();
  EXPECT_EQ(browser->source(), QUrl::fromLocalFile(Manual()));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Norvik ヘルプ"));
  EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("目次")));
  // The pictures beside the page are read (the page names them relatively).
  for (const char* picture : {"splash.png", "mainwindow.png"}) {
    const QVariant data = browser->loadResource(QTextDocument::ImageResource,
                                                QUrl(QLatin1String(picture)));
    EXPECT_TRUE(data.toByteArray().startsWith("\x89PNG")) << picture;
  }
  // Laid out, the document holds the pictures it shows.
  EXPECT_TRUE(WaitFor([&] {
    return browser->document()
        ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("splash.png")))
        .isValid();
  }));
  // The first link of the contents, reached by Tab and followed by Return, stays in the
  // window and moves to its section.
  browser->setFocus();
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == browser; }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(browser->textCursor().hasSelection());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(browser->source().fragment(), QStringLiteral("start"));
  EXPECT_EQ(browser->source().adjusted(QUrl::RemoveFragment), QUrl::fromLocalFile(Manual()));
  // F1 again shows the same window.
  window_->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == window_.get(); }));
  PressF1();
  EXPECT_EQ(ManualWindow::Current(), window);
}

TEST_F(Help, AMissingManualShowsNothing) {
  window_->SetManualPathForTesting(tmp_.filePath(QStringLiteral("manual/index.html")));
  PressF1();
  EXPECT_EQ(asked_.size(), 1);
  EXPECT_EQ(ManualWindow::Current(), nullptr);
}

}  // namespace
}  // namespace norvik
