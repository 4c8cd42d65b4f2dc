// The main window against a real headless Strawberry that is not running yet
// (support/playerhost.h): the first-start locator takes it, the texts name it, the user
// collects tracks in the pane and presses "Strawberryへ", then the player menu's commands;
// NEW and ADD from the result list's pop-up; the karaoke button says the player has none;
// the pane saves its rows as an M3U8 file and opens it again.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

#include "app/mainwindow_ui.h"
#include "common/programfolder.h"
#include "player/m3u8.h"
#include "player/playlistpane.h"
#include "search/resultlistmodel.h"
#include "support/audacioushost.h"
#include "support/playerhost.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "support/startedwindow.h"

namespace norvik {
namespace {

using testing::AudaciousHost;
using testing::PlayerHost;
using testing::ScriptedPrompt;
using testing::WaitFor;

class WindowStrawberryTest : public testing::StartedWindow {
 protected:
  static void SetUpTestSuite() {
    host_ = new PlayerHost(QStringLiteral("strawberry"),
                           QStringLiteral("org.mpris.MediaPlayer2.strawberry"),
                           QStringLiteral("data/strawberry/strawberry/strawberry.db"),
                           QStringLiteral("url"));
  }
  static void TearDownTestSuite() {
    delete host_;
    host_ = nullptr;
  }
  void SetUp() override {
    if (!host_->Problem().isEmpty()) GTEST_SKIP() << host_->Problem().toStdString();
    // The first-start locator's answer: the host's player.
    ASSERT_NO_FATAL_FAILURE(StartWindow(host_->PlayerPath()));
    prompt_.messages.clear();
    ASSERT_EQ(window_->PlayerPath(), host_->PlayerPath());
    for (int i = 0; i < 12; ++i) {
      const QString path =
          host_->Folder() + QStringLiteral("/music/w %1 #曲%.mp3").arg(i, 2, 10, QLatin1Char('0'));
      if (!QFile::exists(path)) {
        ASSERT_TRUE(AudaciousHost::WriteSilentMp3(path, 60.0));
      }
      window_->Results()->AppendRow(DbFields{QStringLiteral("Track %1").arg(i),
                                           QStringLiteral("Artist"), QString(), QString(), path});
      tracks_.append(path);
    }
  }
  QAction* Action(QMenu* menu, const char* name) {
    return menu->findChild<QAction*>(QLatin1String(name));
  }
  void Select(std::initializer_list<int> rows) {
    QItemSelectionModel* s = window_->resultView()->selectionModel();
    s->clearSelection();
    for (int r : rows)
      s->select(window_->Results()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  static inline PlayerHost* host_ = nullptr;
  QStringList tracks_;
};

TEST_F(WindowStrawberryTest, ThePaneGoesToAPlayerNotRunningThenTheMenuCommands) {
  MainWindow& window = *window_;
  EXPECT_EQ(window.sendToPlayerButton()->text(), QStringLiteral("Strawberryへ"));
  EXPECT_EQ(window.playerMenu()->title(), QStringLiteral("Strawberry"));
  ASSERT_FALSE(host_->NameOwned());
  window.resultView()->selectAll();
  QTest::mouseClick(window.addToPlaylistButton(), Qt::LeftButton);
  ASSERT_EQ(window.Pane().RowCount(), 12);
  QTest::mouseClick(window.sendToPlayerButton(), Qt::LeftButton);
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(window.Pane().RowCount(), 0);
  ASSERT_TRUE(host_->WaitForStoredPlaylist(tracks_));
  Action(window.playerMenu(), "playAction")->trigger();
  EXPECT_TRUE(host_->WaitForStatus(QStringLiteral("Playing")));
  EXPECT_TRUE(WaitFor([&] { return host_->CurrentPath() == tracks_[0]; }));
  Action(window.playerMenu(), "nextTrackAction")->trigger();
  EXPECT_TRUE(WaitFor([&] { return host_->CurrentPath() == tracks_[1]; }));
  Action(window.playerMenu(), "stopAction")->trigger();
  EXPECT_TRUE(host_->WaitForStatus(QStringLiteral("Stopped")));
  EXPECT_TRUE(prompt_.messages.empty());

  // NEW and ADD of the selected result rows, in display order.
  Select({5, 2});
  Action(window.resultMenu(), "resultNewAction")->trigger();
  EXPECT_TRUE(host_->WaitForStoredPlaylist({tracks_[2], tracks_[5]}));
  Select({11});
  Action(window.resultMenu(), "resultAddAction")->trigger();
  EXPECT_TRUE(host_->WaitForStoredPlaylist({tracks_[2], tracks_[5], tracks_[11]}));
  EXPECT_TRUE(prompt_.messages.empty());

  // A player without karaoke mode: the button and the +カラオケ再生 items say so and send
  // nothing; the pane keeps its rows.
  const QString noKaraoke = QStringLiteral("Strawberryにはカラオケモードがありません");
  QTest::mouseClick(window.karaokeButton(), Qt::LeftButton);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, noKaraoke);
  window.showNormal();
  Select({0});
  Action(window.resultMenu(), "resultNewKaraokeAction")->trigger();
  QTest::mouseClick(window.addToPlaylistButton(), Qt::LeftButton);
  Action(window.playlistMenu(), "playlistNewKaraokeAction")->trigger();
  ASSERT_EQ(prompt_.messages.size(), 3u);
  EXPECT_EQ(prompt_.messages[1].text, noKaraoke);
  EXPECT_EQ(prompt_.messages[2].text, noKaraoke);
  EXPECT_EQ(window.Pane().RowCount(), 1);
  EXPECT_EQ(host_->StoredPlaylist(), (QStringList{tracks_[2], tracks_[5], tracks_[11]}));
}

TEST_F(WindowStrawberryTest, ThePaneSavesAndOpensAnM3u8Playlist) {
  MainWindow& window = *window_;
  Select({3, 0, 7});
  QTest::mouseClick(window.addToPlaylistButton(), Qt::LeftButton);
  const QString file = tmp_.filePath(QStringLiteral("保存 list"));  // ".m3u8" is added
  prompt_.files.push_back(file);
  Action(window.playlistMenu(), "playlistSaveAction")->trigger();
  const PlaylistReadResult read = ReadPlaylistFile(file + QStringLiteral(".m3u8"));
  ASSERT_TRUE(read.Ok) << read.Error.toStdString();
  EXPECT_EQ(read.Paths, (QStringList{tracks_[0], tracks_[3], tracks_[7]}));
  QFile text(file + QStringLiteral(".m3u8"));
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  EXPECT_TRUE(text.readAll().contains("#EXTINF:-1,Artist - Track 3\n"));

  window.Pane().Clear();
  prompt_.files.push_back(file + QStringLiteral(".m3u8"));
  Action(window.playlistMenu(), "playlistOpenAction")->trigger();
  ASSERT_EQ(window.Pane().RowCount(), 3);
  EXPECT_EQ(window.Pane().Paths(), read.Paths);
  EXPECT_TRUE(prompt_.messages.empty());
}

}  // namespace
}  // namespace norvik
