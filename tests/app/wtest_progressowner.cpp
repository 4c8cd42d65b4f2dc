// The build's progress window as the main window shows it: a tool window owned by the main
// window (kept above it, no minimise or maximise button, no task-bar entry of its own),
// modeless, so the main window takes clicks and keys while the build runs.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/mainwindow_ui.h"
#include "common/programfolder.h"
#include "db/build.h"
#include "db/buildprogresswindow_ui.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "support/startedwindow.h"
#include "support/files.h"
#include "support/tagbuilder.h"

namespace norvik {
namespace {

using testing::ScriptedPrompt;
using testing::WaitFor;

class ProgressOwner : public testing::StartedWindow {
 protected:
  void SetUp() override {
    for (int i = 0; i < 40; ++i) {
      testing::Id3v1Fields tag;
      tag.title = "Song";
      ASSERT_FALSE(testing::WriteTestFile(tmp_.filePath(QStringLiteral("music")),
                                          QStringLiteral("t%1.mp3").arg(i),
                                          QByteArray(256, '\x55') + testing::Id3v1Trailer(tag))
                       .isEmpty());
    }
    ASSERT_NO_FATAL_FAILURE(StartWindow());
    ASSERT_TRUE(window_->SetSearchFolder(tmp_.filePath(QStringLiteral("music"))));
    ASSERT_NO_FATAL_FAILURE(ShowActive());
    prompt_.messages.clear();
  }

};

TEST_F(ProgressOwner, AToolWindowOfTheMainWindowThatLeavesItUsable) {
  MainWindow& window = *window_;
  window.keywordBox()->setFocus();
  bool checked = false;
  QString typedDuringBuild;
  // Runs at the build's first event pass, while the window is up.
  QTimer::singleShot(0, &window, [&] {
    ASSERT_TRUE(IsBuildRunning());
    BuildProgressWindow& progress = BuildProgressWindow::Instance();
    EXPECT_TRUE(progress.isVisible());
    EXPECT_TRUE(progress.isWindow());
    EXPECT_EQ(progress.windowType(), Qt::Tool);  // no task-bar entry, kept above its owner
    EXPECT_EQ(progress.parentWidget(), &window);
    ASSERT_NE(progress.windowHandle(), nullptr);
    EXPECT_EQ(progress.windowHandle()->transientParent(), window.windowHandle());
    const Qt::WindowFlags flags = progress.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_EQ(progress.windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A click into the result list and typing in the keyword box reach the main window;
    // the progress window stays up.
    QTest::mouseClick(window.resultView()->viewport(), Qt::LeftButton);
    window.keywordBox()->setFocus();
    if (QWidget* focus = QApplication::focusWidget())
      QTest::keyClicks(focus, QStringLiteral("xy"));
    typedDuringBuild = window.keywordBox()->lineEdit()->text();
    EXPECT_TRUE(progress.isVisible());
    checked = true;
  });
  window.searchButton()->click();
  EXPECT_TRUE(checked);
  EXPECT_EQ(typedDuringBuild, QStringLiteral("xy"));
  // Hidden at the end; the main window is active again, its keyword box has the keys.
  EXPECT_FALSE(BuildProgressWindow::Instance().isVisible());
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &window; }));
  EXPECT_EQ(QApplication::focusWidget(), window.keywordBox());
}

TEST_F(ProgressOwner, OwnedByTheMainWindowFromTheMenuCommandToo) {
  MainWindow& window = *window_;
  bool seen = false;
  QTimer::singleShot(0, &window, [&] {
    BuildProgressWindow& progress = BuildProgressWindow::Instance();
    seen = progress.isVisible() && progress.parentWidget() == &window &&
           progress.windowType() == Qt::Tool;
  });
  window.buildDatabaseAction()->trigger();  // the question is answered OK
  EXPECT_TRUE(seen);
  EXPECT_FALSE(BuildProgressWindow::Instance().isVisible());
  // The window goes with its owner; the next owner gets a new one.
  window_.reset();
  auto second = testing::StartMainWindow(prompt_);
  ASSERT_TRUE(second->SetSearchFolder(tmp_.filePath(QStringLiteral("music"))));
  second->show();
  bool secondSeen = false;
  QTimer::singleShot(0, second.get(), [&] {
    secondSeen = BuildProgressWindow::Instance().parentWidget() == second.get();
  });
  second->buildDatabaseAction()->trigger();
  EXPECT_TRUE(secondSeen);
}

}  // namespace
}  // namespace norvik
