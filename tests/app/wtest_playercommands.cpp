// The main window's player commands against a recording channel: which rows each command
// sends (result list: the selected rows in display order; pane: all rows, emptied after),
// in which mode, karaoke and the transport items; the pane's own commands (adding, ▲ ▼,
// the deletion keys, its pop-up at the mouse, プレイリストをクリア).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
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
#include "support/fakeplayerchannel.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "support/startedwindow.h"

namespace norvik {
namespace {

using testing::FakePlayerChannel;
using testing::ScriptedPrompt;

// Checks what the main window sends to the player by giving it a channel that logs its calls, so
// the tests compare the log and the appended paths with expected lists. Each test gets a freshly
// started window with five result rows, a to e, and fills the pane itself where it needs rows.
// Rows and expectations build their paths through the same helper, so both sides carry the
// platform's separators. The log grows from call to call, so tests that run several commands empty
// it in between.
QString Track(const QString& name) {
  return QDir::toNativeSeparators(QStringLiteral("/music/") + name + QStringLiteral(".mp3"));
}

class PlayerCommandsTest : public testing::StartedWindow {
 protected:
  void SetUp() override {
    testing::WindowStart how;
    how.beforeStart = [this](MainWindow& window) {
      auto channel = std::make_unique<FakePlayerChannel>();
      channel_ = channel.get();
      window.SetPlayerChannelForTesting(std::move(channel));
      PlayerHooks hooks = DefaultPlayerHooks();
      hooks.SetBusy = [this](bool on) { busy_.push_back(on); };
      window.SetPlayerHooksForTesting(hooks);
    };
    ASSERT_NO_FATAL_FAILURE(StartWindow(QStringLiteral("/usr/bin/audacious"), how));
    prompt_.messages.clear();
    // Result rows: the title gives the sort order of the Title column, the reverse of the
    // database order.
    const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                            QStringLiteral("d"), QStringLiteral("e")};
    for (int i = 0; i < names.size(); ++i) {
      window_->Results()->AppendRow(DbFields{QStringLiteral("t%1").arg(9 - i), QStringLiteral("artist"),
                                           QString(), QString(), Track(names[i])});
    }
  }

  void SelectResults(std::initializer_list<int> rows) {
    QItemSelectionModel* s = window_->resultView()->selectionModel();
    s->clearSelection();
    for (int row : rows)
      s->select(window_->Results()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QAction* Action(QMenu* menu, const char* name) {
    return menu->findChild<QAction*>(QLatin1String(name));
  }
  void FillPane(const QStringList& names) {
    for (const QString& n : names)
      window_->Pane().Model().AppendRow(DbFields{n, QString(), QString(), QString(), Track(n)});
  }
  QStringList PanePaths() { return window_->Pane().Paths(); }
  static QStringList Tracks(const QStringList& names) {
    QStringList t;
    for (const QString& n : names) t.append(Track(n));
    return t;
  }
  void Reset() {
    channel_->log.clear();
    channel_->appends.clear();
    prompt_.messages.clear();
  }
  // Sends the key as a keyboard does, to the widget with the focus.
  static void KeyStroke(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyPress(focus, key);
    QTest::keyRelease(focus, key);
  }
  void FocusPane() {
    window_->show();
    window_->activateWindow();
    window_->playlistView()->setFocus();
    ASSERT_TRUE(testing::WaitFor([this] { return QApplication::focusWidget() == window_->playlistView(); }));
  }

  FakePlayerChannel* channel_ = nullptr;
  // The values passed to setBusy, in order of the calls.
  std::vector<bool> busy_;
};

const QString kClear = QStringLiteral("clear");
const QString kKaraoke = QStringLiteral("karaoke");
// The log entry for one append call carrying n tracks: a list of three is expected as a single
// "append 3", not as three entries.
QString AppendOf(int n) { return QStringLiteral("append %1").arg(n); }
const QString kPlay = FakePlayerChannel::CommandEntry(PlayerCommand::Play);

TEST_F(PlayerCommandsTest, ResultMenuCommandsSendTheSelectedRowsInDisplayOrder) {
  MainWindow& window = *window_;
  SelectResults({3, 1});
  struct Case {
    const char* action;
    QStringList log;
  };
  const Case cases[] = {
      {"resultAddAction", {AppendOf(2)}},
      {"resultNewAction", {kClear, AppendOf(2)}},
      {"resultAddKaraokeAction", {AppendOf(2), kKaraoke, kPlay}},
      {"resultNewKaraokeAction", {kClear, AppendOf(2), kKaraoke, kPlay}},
  };
  for (const Case& c : cases) {
    Reset();
    Action(window.resultMenu(), c.action)->trigger();
    EXPECT_EQ(channel_->log, c.log) << c.action;
    EXPECT_EQ(channel_->AllAppended(), Tracks({QStringLiteral("b"), QStringLiteral("d")})) << c.action;
    EXPECT_TRUE(prompt_.messages.empty());
  }
  // Sorted by Title, the display order is the reverse: d before b.
  emit window.resultView()->header()->sectionClicked(kColumnTitle);
  ASSERT_EQ(window.Results()->Text(0, kColumnTitle), QStringLiteral("t5"));
  Reset();
  Action(window.resultMenu(), "resultAddAction")->trigger();
  EXPECT_EQ(channel_->AllAppended(), Tracks({QStringLiteral("d"), QStringLiteral("b")}));
  // Nothing selected: NEW still empties the player's playlist.
  SelectResults({});
  Reset();
  Action(window.resultMenu(), "resultNewAction")->trigger();
  EXPECT_EQ(channel_->log, QStringList{kClear});
  EXPECT_EQ(window.Results()->RowCount(), 5);  // the result list stays as it was
  EXPECT_FALSE(busy_.empty());
  EXPECT_FALSE(busy_.back());
}

TEST_F(PlayerCommandsTest, PaneCommandsSendEveryRowInPaneOrderAndEmptyThePane) {
  MainWindow& window = *window_;
  const QStringList rows{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")};
  struct Case {
    std::function<void()> run;
    QStringList log;
  };
  const Case cases[] = {
      {[&] { Action(window.playlistMenu(), "playlistAddAction")->trigger(); }, {AppendOf(3)}},
      {[&] { Action(window.playlistMenu(), "playlistNewAction")->trigger(); }, {kClear, AppendOf(3)}},
      {[&] { Action(window.playlistMenu(), "playlistAddKaraokeAction")->trigger(); },
       {AppendOf(3), kKaraoke, kPlay}},
      {[&] { Action(window.playlistMenu(), "playlistNewKaraokeAction")->trigger(); },
       {kClear, AppendOf(3), kKaraoke, kPlay}},
      // The send-to-player button always replaces.
      {[&] { QTest::mouseClick(window.sendToPlayerButton(), Qt::LeftButton); }, {kClear, AppendOf(3)}},
  };
  int i = 0;
  for (const Case& c : cases) {
    FillPane(rows);
    Reset();
    c.run();
    EXPECT_EQ(channel_->log, c.log) << i;
    EXPECT_EQ(channel_->AllAppended(), Tracks(rows)) << i;  // a twice-held track goes twice
    EXPECT_EQ(window.Pane().RowCount(), 0) << i;
    ++i;
  }
  // An empty pane: NEW empties the player's playlist, nothing else.
  Reset();
  QTest::mouseClick(window.sendToPlayerButton(), Qt::LeftButton);
  EXPECT_EQ(channel_->log, QStringList{kClear});
}

TEST_F(PlayerCommandsTest, AFailedHandOverStillEmptiesThePaneAndSkipsKaraoke) {
  MainWindow& window = *window_;
  channel_->running = false;
  window.SetPlayerPath(QString());
  FillPane({QStringLiteral("x"), QStringLiteral("y")});
  Action(window.playlistMenu(), "playlistNewKaraokeAction")->trigger();
  EXPECT_EQ(window.Pane().RowCount(), 0);
  EXPECT_TRUE(channel_->log.isEmpty());
  ASSERT_EQ(prompt_.messages.size(), 1u);  // one message, no second one from karaoke
  EXPECT_EQ(prompt_.messages[0].text,
            QStringLiteral("アプリケーションの起動に失敗しました\r\nプログラムのパスを確認してください"));
}

TEST_F(PlayerCommandsTest, KaraokeButtonMinimizesFirstAndSendsNoTracks) {
  MainWindow& window = *window_;
  window.show();
  QTest::mouseClick(window.karaokeButton(), Qt::LeftButton);
  EXPECT_TRUE(window.isMinimized());
  EXPECT_EQ(channel_->log, (QStringList{kKaraoke, kPlay}));
  // Without the plug-in: minimized all the same, the message, no PLAY.
  window.showNormal();
  Reset();
  channel_->karaokeResult = KaraokeResult::NotFound;
  QTest::mouseClick(window.karaokeButton(), Qt::LeftButton);
  EXPECT_TRUE(window.isMinimized());
  EXPECT_EQ(channel_->log, QStringList{kKaraoke});
  ASSERT_EQ(prompt_.messages.size(), 1u);
#ifdef Q_OS_WIN
  EXPECT_EQ(prompt_.messages[0].text, QStringLiteral("\"Quillo's Lyrics Plug-in\" が見つかりません"));
#else
  EXPECT_EQ(prompt_.messages[0].text, QStringLiteral("\"Lyrics\" が見つかりません"));
#endif
}

TEST_F(PlayerCommandsTest, PlayerMenuItemsSendTheirTransportCommand) {
  MainWindow& window = *window_;
  const struct {
    const char* action;
    PlayerCommand command;
  } cases[] = {{"playAction", PlayerCommand::Play},
               {"stopAction", PlayerCommand::Stop},
               {"pauseAction", PlayerCommand::Pause},
               {"previousTrackAction", PlayerCommand::Previous},
               {"nextTrackAction", PlayerCommand::Next}};
  for (const auto& c : cases) {
    Reset();
    Action(window.playerMenu(), c.action)->trigger();
    EXPECT_EQ(channel_->log, QStringList{FakePlayerChannel::CommandEntry(c.command)}) << c.action;
  }
  // Not running: started from PlayerPath and waited for, then the command.
  Reset();
  channel_->running = false;
  channel_->upAfterPolls = 2;
  Action(window.playerMenu(), "playAction")->trigger();
  EXPECT_EQ(channel_->log, (QStringList{QStringLiteral("launch ") + window.PlayerPath(), kPlay}));
}

TEST_F(PlayerCommandsTest, AddingCopiesEverySelectedResultRowAfterThePaneRows) {
  MainWindow& window = *window_;
  SelectResults({4, 0});
  QTest::mouseClick(window.addToPlaylistButton(), Qt::LeftButton);
  EXPECT_EQ(PanePaths(), Tracks({QStringLiteral("a"), QStringLiteral("e")}));
  Action(window.resultMenu(), "resultToPlaylistAction")->trigger();
  EXPECT_EQ(PanePaths(), Tracks({QStringLiteral("a"), QStringLiteral("e"), QStringLiteral("a"),
                                 QStringLiteral("e")}));
  // A double click copies every selected row, not only the one under the mouse: the user
  // clicks row 1, shift-clicks row 2 and double-clicks there with shift held.
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTreeView* view = window.resultView();
  const QRect first = view->visualRect(window.Results()->index(1, 0));
  const QRect second = view->visualRect(window.Results()->index(2, 0));
  ASSERT_TRUE(first.isValid() && second.isValid());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, second.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, second.center());
  EXPECT_EQ(view->selectionModel()->selectedRows().size(), 2);
  const QStringList pane = PanePaths();
  ASSERT_GE(pane.size(), 5);
  EXPECT_EQ(pane.mid(4), Tracks({QStringLiteral("b"), QStringLiteral("c")}));
  // Texts come along in their columns.
  EXPECT_EQ(window.Pane().Model().Text(0, kColumnTitle), QStringLiteral("t9"));
  EXPECT_EQ(window.Pane().Model().Text(0, kColumnFile), QStringLiteral("a.mp3"));
  EXPECT_EQ(window.Results()->RowCount(), 5);
}

TEST_F(PlayerCommandsTest, MoveUpFiveTimesCarriesTheEntryToTheTopAndStops) {
  MainWindow& window = *window_;
  FillPane({QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("r"), QStringLiteral("s")});
  window.Pane().SetCurrentRow(3);
  for (int i = 0; i < 5; ++i) QTest::mouseClick(window.moveUpButton(), Qt::LeftButton);
  EXPECT_EQ(PanePaths(), Tracks({QStringLiteral("s"), QStringLiteral("p"), QStringLiteral("q"),
                                 QStringLiteral("r")}));
  EXPECT_EQ(window.Pane().CurrentRow(), 0);
  EXPECT_EQ(window.playlistView()->currentIndex().row(), 0);
  QTest::mouseClick(window.moveDownButton(), Qt::LeftButton);
  EXPECT_EQ(PanePaths(), Tracks({QStringLiteral("p"), QStringLiteral("s"), QStringLiteral("q"),
                                 QStringLiteral("r")}));
  EXPECT_EQ(window.Pane().CurrentRow(), 1);
  EXPECT_EQ(window.Pane().Model().Text(1, kColumnTitle), QStringLiteral("s"));  // the whole row moved
}

TEST_F(PlayerCommandsTest, DeleteAndBackspaceRemoveTheCurrentRowOnly) {
  MainWindow& window = *window_;
  FocusPane();
  // An empty pane: nothing happens.
  KeyStroke(Qt::Key_Delete);
  KeyStroke(Qt::Key_Backspace);
  EXPECT_EQ(window.Pane().RowCount(), 0);
  FillPane({QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("r")});
  window.Pane().SetCurrentRow(1);
  KeyStroke(Qt::Key_Delete);
  EXPECT_EQ(PanePaths(), Tracks({QStringLiteral("p"), QStringLiteral("r")}));
  window.Pane().SetCurrentRow(0);
  KeyStroke(Qt::Key_Backspace);
  EXPECT_EQ(PanePaths(), Tracks({QStringLiteral("r")}));
}

TEST_F(PlayerCommandsTest, PaneMenuOpensAtTheMouseAndClearEmptiesThePane) {
  MainWindow& window = *window_;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  FillPane({QStringLiteral("p"), QStringLiteral("q")});
  const QPoint at(20, 12);
  emit window.playlistView()->customContextMenuRequested(at);
  ASSERT_TRUE(testing::WaitFor([&] { return window.playlistMenu()->isVisible(); }));
  EXPECT_EQ(window.playlistMenu()->pos(), window.playlistView()->viewport()->mapToGlobal(at));
  Action(window.playlistMenu(), "playlistClearAction")->trigger();
  window.playlistMenu()->hide();
  EXPECT_EQ(window.Pane().RowCount(), 0);
  EXPECT_TRUE(channel_->log.isEmpty());
}

}  // namespace
}  // namespace norvik
