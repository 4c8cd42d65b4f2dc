// The main window against a real headless Audacious that is not running yet: the user
// collects 20 tracks in the pane, presses the send-to-player button, then PLAY in the
// player menu, and the tracks play; NEW and ADD from the result list's pop-up.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

#include "app/mainwindow_ui.h"
#include "common/programfolder.h"
#include "player/playlistpane.h"
#include "search/resultlistmodel.h"
#include "support/audacioushost.h"
#include "support/scriptedprompt.h"
#include "support/startedwindow.h"

namespace norvik {
namespace {

using testing::AudaciousHost;
using testing::ScriptedPrompt;

class WindowPlayerTest : public testing::AudaciousSuiteOn<testing::StartedWindow> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_->Problem().isEmpty()) << host_->Problem().toStdString();
    // The first-start locator's answer: the host's player.
    ASSERT_NO_FATAL_FAILURE(StartWindow(host_->PlayerPath()));
    prompt_.messages.clear();
    ASSERT_EQ(window_->PlayerPath(), host_->PlayerPath());
    for (int i = 0; i < 20; ++i) {
      const QString path = host_->Folder() + QStringLiteral("/music/%1 曲.mp3").arg(i, 2, 10, QLatin1Char('0'));
      ASSERT_TRUE(AudaciousHost::WriteSilentMp3(path, 20.0));
      window_->Results()->AppendRow(
          DbFields{QStringLiteral("Track %1").arg(i), QString(), QString(), QString(), path});
      tracks_.append(path);
    }
  }
  void TearDown() override {
    window_.reset();
    host_->Stop();
  }
  QAction* Action(QMenu* menu, const char* name) {
    return menu->findChild<QAction*>(QLatin1String(name));
  }
  void SelectAllResults() { window_->resultView()->selectAll(); }

  QStringList tracks_;
};


TEST_F(WindowPlayerTest, TwentyTracksFromThePaneToAPlayerNotRunningThenPlay) {
  MainWindow& window = *window_;
  ASSERT_FALSE(AudaciousHost::NameOwned());
  SelectAllResults();
  QTest::mouseClick(window.addToPlaylistButton(), Qt::LeftButton);
  ASSERT_EQ(window.Pane().RowCount(), 20);
  QTest::mouseClick(window.sendToPlayerButton(), Qt::LeftButton);
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(window.Pane().RowCount(), 0);
  ASSERT_TRUE(AudaciousHost::WaitForLength(20));
  EXPECT_EQ(AudaciousHost::Paths(), tracks_);
  Action(window.playerMenu(), "playAction")->trigger();
  EXPECT_TRUE(AudaciousHost::WaitForStatus(QStringLiteral("playing")));
  EXPECT_EQ(AudaciousHost::Position(), 0);
  Action(window.playerMenu(), "nextTrackAction")->trigger();
  EXPECT_TRUE(AudaciousHost::WaitForPosition(1));
  Action(window.playerMenu(), "stopAction")->trigger();
  EXPECT_TRUE(AudaciousHost::WaitForStatus(QStringLiteral("stopped")));
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(WindowPlayerTest, ResultMenuNewReplacesAndAddAppendsTheSelectedRows) {
  MainWindow& window = *window_;
  ASSERT_TRUE(host_->Start());
  QItemSelectionModel* s = window.resultView()->selectionModel();
  const auto select = [&](std::initializer_list<int> rows) {
    s->clearSelection();
    for (int r : rows)
      s->select(window.Results()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  };
  select({5, 2});
  Action(window.resultMenu(), "resultNewAction")->trigger();
  ASSERT_TRUE(AudaciousHost::WaitForLength(2));
  select({19});
  Action(window.resultMenu(), "resultAddAction")->trigger();
  ASSERT_TRUE(AudaciousHost::WaitForLength(3));
  EXPECT_EQ(AudaciousHost::Paths(), (QStringList{tracks_[2], tracks_[5], tracks_[19]}));
  select({7});
  Action(window.resultMenu(), "resultNewAction")->trigger();
  ASSERT_TRUE(AudaciousHost::WaitForLength(1));
  EXPECT_EQ(AudaciousHost::Paths(), QStringList{tracks_[7]});
  EXPECT_TRUE(prompt_.messages.empty());
}

}  // namespace
}  // namespace norvik
