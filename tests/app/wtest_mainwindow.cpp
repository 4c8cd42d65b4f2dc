// The main window: its controls, captions, defaults and menus, the geometry rules on resize,
// the drive list's failures, the folder and sub-folder handlers, sorting by a column,
// the commands refused while a build runs, help, and closing.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <utility>

#include "app/apptexts.h"
#include "app/mainlayout.h"
#include "app/mainwindow_ui.h"
#include "app/shellservices.h"
#include "app/splashwindow_ui.h"
#include "player/playlistpane.h"
#include "common/codepage.h"
#include "common/programfolder.h"
#include "db/build.h"
#include "player/playertexts.h"
#include "search/resultlistmodel.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "support/startedwindow.h"

namespace norvik {
namespace {

// The platform's own player (whose texts the window has always shown), as the first-start
// locator answers.
QString PlatformPlayer() {
#ifdef Q_OS_WIN
  return QStringLiteral("C:\\Program Files\\Winamp\\winamp.exe");
#else
  return QStringLiteral("/usr/bin/audacious");
#endif
}


using namespace mainlayout;
using testing::ScriptedPrompt;

using testing::WaitFor;

class MainWindowTest : public testing::StartedWindow {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(tmp_.path()).mkpath(QStringLiteral("music/rock")));
    testing::WindowStart how;
    how.endProgram = [this] { ++ended_; };
    ASSERT_NO_FATAL_FAILURE(StartWindow(PlatformPlayer(), how));  // the first-start locator
    prompt_.messages.clear();
  }

  QRect Px(const TwipsRect& r) const { return window_->Scale().ToPixels(r); }
  static QStringList ItemTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
      texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
  }

  // How often the window has asked for the program to end.
  int ended_ = 0;
};

TEST_F(MainWindowTest, ControlsCaptionsAndDefaults) {
  MainWindow& window = *window_;
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Norvik"));
  EXPECT_EQ(window.subfoldersCheck()->text(), QStringLiteral("サブフォルダも検索"));
  EXPECT_TRUE(window.subfoldersCheck()->isChecked());
  EXPECT_EQ(window.foldingCheck()->text(), QStringLiteral("全半同一視"));
  EXPECT_EQ(window.foldingCheck()->toolTip(), QStringLiteral("全角半角を同一視して検索します"));
  EXPECT_TRUE(window.foldingCheck()->isChecked());
  EXPECT_EQ(window.fieldFrame()->title(), QStringLiteral("選択項目"));
  const QStringList fields{QStringLiteral("Title"), QStringLiteral("Artist"),
                           QStringLiteral("Album"), QStringLiteral("Comment"),
                           QStringLiteral("File")};
  for (int i = 0; i < kDbFieldCount; ++i) {
    const auto field = static_cast<DbField>(i);
    EXPECT_EQ(window.fieldChecks(field)->text(), fields[i]);
    EXPECT_EQ(window.fieldChecks(field)->isChecked(), field != kDbPath) << i;
    EXPECT_EQ(window.fieldChecks(field)->parentWidget(), window.fieldFrame());
  }
  EXPECT_EQ(window.modeFrame()->title(), QStringLiteral("検索条件"));
  const QStringList modes{QStringLiteral("完全一致"), QStringLiteral("前方一致"),
                          QStringLiteral("後方一致"), QStringLiteral("部分一致")};
  for (std::size_t i = 0; i < kButtonModes.size(); ++i) {
    const MatchMode mode = kButtonModes[i];
    EXPECT_EQ(window.modeButtons(mode)->text(), modes[static_cast<qsizetype>(i)]);
    EXPECT_EQ(window.modeButtons(mode)->isChecked(), mode == MatchMode::Partial) << i;
    EXPECT_EQ(window.modeButtons(mode)->parentWidget(), window.modePanel());
  }
  EXPECT_EQ(window.modePanel()->parentWidget(), window.modeFrame());
  EXPECT_EQ(window.moveUpButton()->text(), QStringLiteral("▲"));
  EXPECT_EQ(window.moveDownButton()->text(), QStringLiteral("▼"));
  EXPECT_EQ(window.closeButton()->text(), QStringLiteral("閉"));
  EXPECT_EQ(window.closeButton()->toolTip(), QStringLiteral("終了します"));
  // The player's texts name the platform's player and lyrics plug-in.
#ifdef Q_OS_WIN
  EXPECT_EQ(window.sendToPlayerButton()->text(), QStringLiteral("WINAMPへ"));
  EXPECT_EQ(window.sendToPlayerButton()->toolTip(),
            QStringLiteral("プレイリストの内容をＷｉｎａｍｐに送信します"));
  EXPECT_EQ(window.karaokeButton()->toolTip(),
            QStringLiteral("Quillo's Plug-in の カラオケモードで再生を開始"));
#else
  EXPECT_EQ(window.sendToPlayerButton()->text(), QStringLiteral("Audaciousへ"));
  EXPECT_EQ(window.sendToPlayerButton()->toolTip(),
            QStringLiteral("プレイリストの内容をＡｕｄａｃｉｏｕｓに送信します"));
  EXPECT_EQ(window.karaokeButton()->toolTip(),
            QStringLiteral("Lyrics Plug-in の カラオケモードで再生を開始"));
#endif
  EXPECT_FALSE(window.sendToPlayerButton()->icon().isNull());
  EXPECT_FALSE(window.karaokeButton()->icon().isNull());
  EXPECT_EQ(window.addToPlaylistButton()->text(), QStringLiteral("プレイリストに追加"));
  EXPECT_EQ(window.addToPlaylistButton()->toolTip(),
            QStringLiteral("選択したファイルをプレイリストエディタに追加します"));
  EXPECT_EQ(window.keywordLabel()->text(), QStringLiteral("キーワード"));
  EXPECT_TRUE(window.keywordBox()->isEditable());
  EXPECT_EQ(window.keywordBox()->count(), 0);
  EXPECT_EQ(window.searchButton()->text(), QStringLiteral("検索"));
  EXPECT_TRUE(window.searchButton()->isDefault());
  EXPECT_EQ(window.narrowButton()->text(), QStringLiteral("絞り込み"));
  EXPECT_FALSE(window.narrowButton()->isVisible());
  EXPECT_TRUE(window.searchButton()->isVisible());
  // The keyword backdrop lies behind the keyword row.
  const QObjectList order = window.ClientArea()->children();
  EXPECT_LT(order.indexOf(window.keywordBackdrop()), order.indexOf(window.keywordBox()));
  EXPECT_LT(order.indexOf(window.keywordBackdrop()), order.indexOf(window.keywordLabel()));
  EXPECT_EQ(window.resultView()->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(window.playlistView()->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_TRUE(window.resultView()->uniformRowHeights());
  EXPECT_TRUE(window.RebuildPending());  // no settings, no database
}

// Every control, menu and menu item carries its code name as its object name, once.
TEST_F(MainWindowTest, ControlsAreFoundByTheirNames) {
  MainWindow& window = *window_;
  struct Case {
    const char* name;
    QObject* object;
  };
  const Case cases[] = {
      {"MainWindow", &window},
      {"driveList", window.driveList()},
      {"folderTree", window.folderTree()},
      {"subfoldersCheck", window.subfoldersCheck()},
      {"foldingCheck", window.foldingCheck()},
      {"fieldFrame", window.fieldFrame()},
      {"fieldChecks[Title]", window.fieldChecks(kDbTitle)},
      {"fieldChecks[Artist]", window.fieldChecks(kDbArtist)},
      {"fieldChecks[Album]", window.fieldChecks(kDbAlbum)},
      {"fieldChecks[Comment]", window.fieldChecks(kDbComment)},
      {"fieldChecks[File]", window.fieldChecks(kDbPath)},
      {"modeFrame", window.modeFrame()},
      {"modePanel", window.modePanel()},
      {"modeButtons[Exact]", window.modeButtons(MatchMode::Exact)},
      {"modeButtons[Prefix]", window.modeButtons(MatchMode::Prefix)},
      {"modeButtons[Suffix]", window.modeButtons(MatchMode::Suffix)},
      {"modeButtons[Partial]", window.modeButtons(MatchMode::Partial)},
      {"moveUpButton", window.moveUpButton()},
      {"moveDownButton", window.moveDownButton()},
      {"playlistView", window.playlistView()},
      {"closeButton", window.closeButton()},
      {"addToPlaylistButton", window.addToPlaylistButton()},
      {"searchButton", window.searchButton()},
      {"narrowButton", window.narrowButton()},
      {"sendToPlayerButton", window.sendToPlayerButton()},
      {"karaokeButton", window.karaokeButton()},
      {"keywordBackdrop", window.keywordBackdrop()},
      {"keywordLabel", window.keywordLabel()},
      {"keywordBox", window.keywordBox()},
      {"resultView", window.resultView()},
      {"applicationMenu", window.applicationMenu()},
      {"playerMenu", window.playerMenu()},
      {"otherMenu", window.otherMenu()},
      {"resultMenu", window.resultMenu()},
      {"playlistMenu", window.playlistMenu()},
      {"buildDatabaseAction", window.buildDatabaseAction()},
      {"rebuildDatabaseAction", window.rebuildDatabaseAction()},
      {"csvExportAction", window.csvExportAction()},
      {"csvImportAction", window.csvImportAction()},
      {"choosePlayerAction", window.choosePlayerAction()},
      {"quitAction", window.quitAction()},
      {"testAction", window.testAction()},
      {"helpAction", window.helpAction()},
      {"aboutAction", window.aboutAction()},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.name);
    ASSERT_NE(c.object, nullptr) << c.name;
    EXPECT_EQ(c.object->objectName(), name);
    if (c.object != &window) {
      EXPECT_EQ(window.findChildren<QObject*>(name).size(), 1) << c.name;
      EXPECT_EQ(window.findChild<QObject*>(name), c.object) << c.name;
    }
  }
  // The items without an accessor of their own: found by name, with their captions.
  const struct {
    QMenu* menu;
    const char* name;
    QString text;
  } items[] = {
      {window.playerMenu(), "playAction", QStringLiteral("PLAY")},
      {window.playerMenu(), "stopAction", QStringLiteral("STOP")},
      {window.playerMenu(), "pauseAction", QStringLiteral("PAUSE")},
      {window.playerMenu(), "previousTrackAction", QStringLiteral("Prev Track")},
      {window.playerMenu(), "nextTrackAction", QStringLiteral("Next Track")},
      {window.resultMenu(), "resultAddAction", QStringLiteral("ADD")},
      {window.resultMenu(), "resultNewAction", QStringLiteral("NEW")},
      {window.resultMenu(), "resultAddKaraokeAction", QStringLiteral("ADD+カラオケ再生")},
      {window.resultMenu(), "resultNewKaraokeAction", QStringLiteral("NEW+カラオケ再生")},
      {window.resultMenu(), "resultToPlaylistAction", QStringLiteral("プレイリストに追加")},
      {window.playlistMenu(), "playlistAddAction", QStringLiteral("ADD")},
      {window.playlistMenu(), "playlistNewAction", QStringLiteral("NEW")},
      {window.playlistMenu(), "playlistClearAction", QStringLiteral("プレイリストをクリア")},
      {window.playlistMenu(), "playlistAddKaraokeAction", QStringLiteral("ADD+カラオケ再生")},
      {window.playlistMenu(), "playlistNewKaraokeAction", QStringLiteral("NEW+カラオケ再生")},
  };
  for (const auto& item : items) {
    const QString name = QString::fromLatin1(item.name);
    EXPECT_EQ(window.findChildren<QAction*>(name).size(), 1) << item.name;
    const QAction* action = window.findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << item.name;
    EXPECT_EQ(action->text(), item.text);
    EXPECT_TRUE(item.menu->actions().contains(action)) << item.name;
  }
}

TEST_F(MainWindowTest, DesignPositionsInTwips) {
  MainWindow& window = *window_;
  window_->SetOuterGeometryTwips(0, 0, kMinOuterWidth, kMinOuterHeight);
  struct Case {
    QWidget* widget;
    TwipsRect rect;
  };
  const Case cases[] = {
      {window.driveList(), kDriveList},
      {window.folderTree(), kFolderTree},
      {window.subfoldersCheck(), kSubfoldersCheck},
      {window.foldingCheck(), kFoldingCheck},
      {window.fieldFrame(), kFieldFrame},
      {window.modeFrame(), kModeFrame},
      {window.modePanel(), kModePanel},
      {window.moveUpButton(), kMoveUpButton},
      {window.moveDownButton(), kMoveDownButton},
      {window.playlistView(), kPlaylistView},
      {window.closeButton(), kCloseButton},
      {window.sendToPlayerButton(), kSendToPlayerButton},
      {window.karaokeButton(), kKaraokeButton},
      {window.addToPlaylistButton(), kAddToPlaylistButton},
      {window.keywordBackdrop(), kKeywordBackdrop},
      {window.keywordLabel(), kKeywordLabel},
      {window.keywordBox(), kKeywordBox},
      {window.searchButton(), kSearchButton},
      {window.narrowButton(), kNarrowButton},
      {window.fieldChecks(kDbAlbum), FieldCheckRect(kDbAlbum)},
      {window.modeButtons(MatchMode::Prefix), ModeButtonRect(MatchMode::Prefix)},
  };
  for (const Case& c : cases) {
    const std::string name = c.widget->objectName().toStdString();
    const QRect designed = Px(c.rect);
    if (qobject_cast<QCheckBox*>(c.widget) != nullptr ||
        qobject_cast<QRadioButton*>(c.widget) != nullptr) {
      // A check box or option button keeps its place; it is wider only where its text
      // needs the room at the chosen font.
      EXPECT_EQ(c.widget->pos(), designed.topLeft()) << name;
      EXPECT_EQ(c.widget->height(), designed.height()) << name;
      EXPECT_GE(c.widget->width(), designed.width()) << name;
      if (c.widget->width() > designed.width()) {
        EXPECT_LE(c.widget->width(), c.widget->sizeHint().width()) << name;
      }
    } else if (c.widget == window.playlistView()) {
      // The playlist is as high as the whole rows its design height holds
      // (PlaylistShowsOnlyWholeRows).
      EXPECT_EQ(c.widget->pos(), designed.topLeft()) << name;
      EXPECT_EQ(c.widget->width(), designed.width()) << name;
      EXPECT_LE(c.widget->height(), designed.height()) << name;
    } else {
      EXPECT_EQ(c.widget->geometry(), designed) << name;
    }
  }
  // The result list follows the resize rule even at the minimum size.
  EXPECT_EQ(window.resultView()->geometry().topLeft(), Px(kResultView).topLeft());
  EXPECT_EQ(window.resultView()->width(), Px(kResultView).width());
}

// The playlist's last row in sight is whole: the rows area between the header and the
// horizontal scroll bar holds a whole number of rows, at every window size, within the
// pane's design height (less than one row shorter).
TEST_F(MainWindowTest, PlaylistShowsOnlyWholeRows) {
  MainWindow& window = *window_;
  for (int i = 0; i < 12; ++i) {
    const QString n = QStringLiteral("曲 %1 Song.mp3").arg(i);
    window.Pane().Model().AppendRow(DbFields{n, QStringLiteral("Artist アーティスト"), QString(),
                                        QString(), QStringLiteral("/m/") + n});
  }
  window.show();
  ASSERT_TRUE(WaitFor([&] { return window.playlistView()->isVisible(); }));
  QTreeView* view = window.playlistView();
  const int designHeight = Px(kPlaylistView).height();
  for (const int wider : {0, 300, 1200}) {
    window.resize(Px(kResultView).width() + wider, window.height());
    QCoreApplication::processEvents();
    const QWidget* rows = view->viewport();
    const int rowHeight = view->visualRect(window.Pane().Model().index(0, 0)).height();
    ASSERT_GT(rowHeight, 0);
    ASSERT_TRUE(view->horizontalScrollBar()->isVisible()) << wider;
    // The rows area ends where the scroll bar begins, and holds whole rows.
    EXPECT_LE(rows->mapTo(view, QPoint(0, rows->height())).y(),
              view->horizontalScrollBar()->mapTo(view, QPoint(0, 0)).y())
        << wider;
    EXPECT_GE(rows->height(), rowHeight) << wider;
    EXPECT_EQ(rows->height() % rowHeight, 0) << rows->height() << " / " << rowHeight;
    // The last row in sight lies wholly inside the rows area.
    int lastInSight = -1;
    for (int r = 0; r < window.Pane().RowCount(); ++r)
      if (view->visualRect(window.Pane().Model().index(r, 0)).intersects(rows->rect())) lastInSight = r;
    ASSERT_GE(lastInSight, 0);
    ASSERT_LT(lastInSight, window.Pane().RowCount() - 1) << "more rows than the pane shows";
    const QRect last = view->visualRect(window.Pane().Model().index(lastInSight, 0));
    EXPECT_GE(last.top(), 0) << wider;
    EXPECT_LE(last.bottom(), rows->rect().bottom())
        << wider << ": row " << lastInSight << " at " << last.top() << "+" << last.height()
        << " in " << rows->height();
    EXPECT_LE(view->height(), designHeight) << wider;
    EXPECT_GT(view->height(), designHeight - rowHeight) << wider;
  }
}

TEST_F(MainWindowTest, MenusWithSeparatorsAndHiddenItems) {
  MainWindow& window = *window_;
  EXPECT_EQ(window.applicationMenu()->title(), QStringLiteral("アプリケーション"));
#ifdef Q_OS_WIN
  const QString choosePlayer = QStringLiteral("WINAMPの指定");
  const QString playerMenu = QStringLiteral("WinAMP");
#else
  const QString choosePlayer = QStringLiteral("Audaciousの指定");
  const QString playerMenu = QStringLiteral("Audacious");
#endif
  EXPECT_EQ(ItemTexts(window.applicationMenu()),
            (QStringList{QStringLiteral("データベース作成"),
                         QStringLiteral("データベース再作成(全ファイル読み直し)"),
                         QStringLiteral("CSV書き出し"),
                         QStringLiteral("CSV読み込み"), QStringLiteral("-"),
                         choosePlayer, QStringLiteral("-"),
                         QStringLiteral("終了(&Q)")}));
  EXPECT_FALSE(window.csvImportAction()->isVisible());
  EXPECT_EQ(window.playerMenu()->title(), playerMenu);
  EXPECT_EQ(ItemTexts(window.playerMenu()),
            (QStringList{QStringLiteral("PLAY"), QStringLiteral("STOP"), QStringLiteral("PAUSE"),
                         QStringLiteral("Prev Track"), QStringLiteral("Next Track")}));
  EXPECT_EQ(window.otherMenu()->title(), QStringLiteral("その他"));
  EXPECT_EQ(ItemTexts(window.otherMenu()), (QStringList{QStringLiteral("test"), QStringLiteral("ヘルプ"),
                                                   QStringLiteral("About..")}));
  EXPECT_FALSE(window.testAction()->isVisible());
  EXPECT_EQ(window.helpAction()->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(window.resultMenu()->title(), QStringLiteral("ポップアップ"));
  EXPECT_EQ(ItemTexts(window.resultMenu()),
            (QStringList{QStringLiteral("ADD"), QStringLiteral("NEW"), QStringLiteral("-"),
                         QStringLiteral("ADD+カラオケ再生"), QStringLiteral("NEW+カラオケ再生"),
                         QStringLiteral("-"), QStringLiteral("プレイリストに追加")}));
  EXPECT_EQ(window.playlistMenu()->title(), QStringLiteral("ポップアップ２"));
  EXPECT_EQ(ItemTexts(window.playlistMenu()),
            (QStringList{QStringLiteral("ADD"), QStringLiteral("NEW"),
                         QStringLiteral("プレイリストをクリア"), QStringLiteral("-"),
                         QStringLiteral("ADD+カラオケ再生"), QStringLiteral("NEW+カラオケ再生"),
                         QStringLiteral("-"), QStringLiteral("プレイリストを保存..."),
                         QStringLiteral("プレイリストを開く...")}));
  // The pop-ups are menus of the bar, hidden.
  QStringList visibleMenus;
  for (const QAction* a : window.menuBar()->actions())
    if (a->isVisible()) visibleMenus.append(a->text());
  EXPECT_EQ(visibleMenus, (QStringList{QStringLiteral("アプリケーション"), playerMenu,
                                       QStringLiteral("その他")}));
  EXPECT_FALSE(window.resultMenu()->menuAction()->isVisible());
  EXPECT_FALSE(window.playlistMenu()->menuAction()->isVisible());
}

TEST_F(MainWindowTest, ListColumnsCreatedAtStart) {
  MainWindow& window = *window_;
  const TwipsScale& s = window.Scale();
  const QHeaderView* h1 = window.resultView()->header();
  const QHeaderView* h2 = window.playlistView()->header();
  ASSERT_EQ(h1->count(), 6);
  ASSERT_EQ(h2->count(), 6);
  const QStringList headers{QStringLiteral("File"),     QStringLiteral("Title"),
                            QStringLiteral("Artist"),   QStringLiteral("Album"),
                            QStringLiteral("Commment"), QStringLiteral("Path")};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(window.Results()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    EXPECT_EQ(window.Playlist()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    EXPECT_EQ(h2->sectionSize(c), s.ToPixelsX(2800)) << c;
  }
  EXPECT_EQ(h1->sectionSize(0), s.ToPixelsX(kDefaultColumnWidth));
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(h1->sectionSize(c), s.ToPixelsX(2115)) << c;
  EXPECT_EQ(h1->sectionSize(4), s.ToPixelsX(kDefaultColumnWidth));
  EXPECT_EQ(h1->sectionSize(5), s.ToPixelsX(10575));
  // Resizing the window leaves the columns alone.
  window.resize(window.width() + 300, window.height());
  EXPECT_EQ(h1->sectionSize(1), s.ToPixelsX(2115));
}

TEST_F(MainWindowTest, ResizeRules) {
  MainWindow& window = *window_;
  const TwipsScale& s = window.Scale();
  // Smaller than the minimum snaps back to it.
  window.resize(50, 50);
  EXPECT_EQ(window.OuterSizeTwips(), QSize(kMinOuterWidth, kMinOuterHeight));
  EXPECT_EQ(window.resultView()->width(), s.ToPixelsX(10575));
  EXPECT_EQ(window.playlistView()->width(), s.ToPixelsX(2895));
  EXPECT_EQ(window.closeButton()->x(), s.ToPixelsX(9720));
  EXPECT_EQ(window.sendToPlayerButton()->x(), s.ToPixelsX(9720));
  EXPECT_EQ(window.ClientArea()->height(), s.ToPixelsY(kDesignClientHeight));

  const QRect list1 = window.resultView()->geometry();
  const QRect list2 = window.playlistView()->geometry();
  const QRect c1 = window.closeButton()->geometry();
  const QRect c5 = window.sendToPlayerButton()->geometry();
  const QRect c6 = window.karaokeButton()->geometry();
  const QRect c2 = window.addToPlaylistButton()->geometry();
  const QRect combo = window.keywordBox()->geometry();
  const int wider = s.ToPixelsX(1000);
  const int taller = s.ToPixelsY(600);
  window.resize(window.width() + wider, window.height() + taller);
  // Edges are rounded to whole pixels: allow one pixel.
  EXPECT_NEAR(window.resultView()->width() - list1.width(), wider, 1);
  EXPECT_NEAR(window.resultView()->height() - list1.height(), taller, 1);
  EXPECT_EQ(window.resultView()->pos(), list1.topLeft());
  EXPECT_NEAR(window.playlistView()->width() - list2.width(), wider, 1);
  EXPECT_EQ(window.playlistView()->height(), list2.height());
  EXPECT_NEAR(window.closeButton()->x() - c1.x(), wider, 1);
  EXPECT_NEAR(window.sendToPlayerButton()->x() - c5.x(), wider, 1);
  EXPECT_EQ(window.closeButton()->size(), c1.size());
  EXPECT_EQ(window.karaokeButton()->geometry(), c6);  // the karaoke button stays
  EXPECT_EQ(window.addToPlaylistButton()->geometry(), c2);
  EXPECT_EQ(window.keywordBox()->geometry(), combo);
  EXPECT_NEAR(window.OuterSizeTwips().width(), kMinOuterWidth + 1000, 15);
}

TEST_F(MainWindowTest, OuterGeometryRoundTrips) {
  window_->SetOuterGeometryTwips(1500, 900, 12345, 7005);
  const QSize outer = window_->OuterSizeTwips();
  EXPECT_NEAR(outer.width(), 12345, 15);
  EXPECT_NEAR(outer.height(), 7005, 15);
  EXPECT_EQ(window_->PositionTwips(), QPoint(1500, 900));
}

TEST_F(MainWindowTest, SubfoldersClickAndFolderChangeTurnRebuildOn) {
  MainWindow& window = *window_;
  window.SetRebuildPending(false);
  QTest::mouseClick(window.subfoldersCheck(), Qt::LeftButton);
  EXPECT_FALSE(window.subfoldersCheck()->isChecked());
  EXPECT_TRUE(window.RebuildPending());
  window.SetRebuildPending(false);
  QTest::mouseClick(window.subfoldersCheck(), Qt::LeftButton);  // back to on: still a change
  EXPECT_TRUE(window.RebuildPending());

  // A folder chosen in the tree, as a click does it: pending again, 絞り込み hidden.
  window.SetRebuildPending(false);
  window.narrowButton()->show();
  const QModelIndex rock = window.folderModel()->index(tmp_.filePath(QStringLiteral("music/rock")));
  ASSERT_TRUE(rock.isValid());
  window.folderTree()->setCurrentIndex(rock);
  EXPECT_EQ(window.SearchFolder(), Music(QStringLiteral("rock")));
  EXPECT_TRUE(window.RebuildPending());
  EXPECT_FALSE(window.narrowButton()->isVisible());
  // A click on サブフォルダも検索 does not hide 絞り込み.
  window.narrowButton()->show();
  QTest::mouseClick(window.subfoldersCheck(), Qt::LeftButton);
  EXPECT_TRUE(window.narrowButton()->isVisible());
}

TEST_F(MainWindowTest, FolderTreeShowsFoldersOnlyWithoutHiddenOnes) {
  MainWindow& window = *window_;
  QDir(tmp_.path()).mkpath(QStringLiteral("music/.hidden"));
  QFile file(tmp_.filePath(QStringLiteral("music/song.mp3")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(window.SetSearchFolder(Music()));
  EXPECT_EQ(window.SearchFolder(), Music());
  EXPECT_TRUE(window.folderTree()->isHeaderHidden());
  const QModelIndex music = window.folderModel()->index(tmp_.filePath(QStringLiteral("music")));
  EXPECT_EQ(window.folderTree()->currentIndex(), music);
  window.folderModel()->fetchMore(music);
  EXPECT_TRUE(WaitFor([&] { return window.folderModel()->rowCount(music) == 1; }));
  EXPECT_EQ(window.folderModel()->fileName(window.folderModel()->index(0, 0, music)), QStringLiteral("rock"));
  for (int c = 1; c < window.folderModel()->columnCount(); ++c)
    EXPECT_TRUE(window.folderTree()->isColumnHidden(c));
  EXPECT_FALSE(window.SetSearchFolder(tmp_.filePath(QStringLiteral("no such folder"))));
  EXPECT_EQ(window.SearchFolder(), Music());
}

TEST_F(MainWindowTest, DriveChangeMovesTheFolderTreeOrSaysWhy) {
  MainWindow& window = *window_;
  ASSERT_TRUE(window.SetSearchFolder(Music(QStringLiteral("rock"))));
  const QString root = window.Drives().value(0).Root;
  QList<DriveEntry> drives = window.Drives();
  const QString missing =
      QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("gone"))) + QDir::separator();
  drives.append(DriveEntry{missing, QStringLiteral("x:")});
  window.SetDrivesForTesting(drives);
  // A drive that is not there: the message, the folder tree stays, the drive list shows the
  // drive chosen.
  window.driveList()->setCurrentIndex(static_cast<int>(drives.size()) - 1);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, QStringLiteral("x:ドライブが準備されていません"));
  EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::Ok);
  EXPECT_EQ(window.SearchFolder(), Music(QStringLiteral("rock")));
  EXPECT_EQ(window.driveList()->currentIndex(), drives.size() - 1);
  // Back to the real drive: its last folder comes back.
  window.driveList()->setCurrentIndex(0);
  EXPECT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(window.SearchFolder(), Music(QStringLiteral("rock")));
  EXPECT_EQ(root, window.Drives().value(0).Root);
}

TEST_F(MainWindowTest, SavedFolderOnADriveThatIsNotReadyStopsLoadingSilently) {
  MainWindow& window = *window_;
  ASSERT_TRUE(window.SetSearchFolder(Music(QStringLiteral("rock"))));
  QList<DriveEntry> drives = window.Drives();
  const QString missing =
      QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("gone"))) + QDir::separator();
  drives.append(DriveEntry{missing, QStringLiteral("x:")});
  window.SetDrivesForTesting(drives);
  const int driveBefore = window.driveList()->currentIndex();
  QFile ini(SettingsFilePath());
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(ToFileText(QString(QStringLiteral("<Application>/a\r\n<SerchPath>") + missing +
                               QStringLiteral("music\r\n<KeyWd>kept\t\r\n"))));
  ini.close();
  window.SetRebuildPending(true);
  prompt_.messages.clear();

  window.LoadSettings();
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(window.KeywordHistory(), QStringList{QStringLiteral("kept")});  // read before it
  EXPECT_EQ(window.driveList()->currentIndex(), driveBefore);
  EXPECT_EQ(window.SearchFolder(), Music(QStringLiteral("rock")));
  EXPECT_TRUE(window.RebuildPending());
}

// The lists take one row height from their first row: it must not depend on whether that
// row holds Japanese text (drawn from a taller fallback font where the UI font has none).
TEST_F(MainWindowTest, RowHeightDoesNotDependOnTheFirstRowsText) {
  MainWindow& window = *window_;
  window.show();
  const auto firstRowHeight = [&](QTreeView* list, ResultListModel* model, const char* title) {
    model->Clear();
    model->AppendRow(DbFields{QString::fromUtf8(title), QStringLiteral("Artist"), QString(),
                              QString(), QStringLiteral("/m/a.mp3")});
    model->AppendRow(DbFields{QStringLiteral("second"), QString(), QString(), QString(),
                              QStringLiteral("/m/b.mp3")});
    list->doItemsLayout();
    return list->visualRect(model->index(0, 0)).height();
  };
  for (auto [list, model] :
       {std::pair{window.resultView(), window.Results()}, std::pair{window.playlistView(), window.Playlist()}}) {
    const int latin = firstRowHeight(list, model, "plain title");
    const int japanese =
        firstRowHeight(list, model, "\xE5\x90\x8D\xE5\x89\x8D\xEF\xBD\xB6\xEF\xBE\x9E");
    EXPECT_EQ(latin, japanese) << list->objectName().toStdString();
    EXPECT_GT(latin, 0);
  }
}

TEST_F(MainWindowTest, ColumnClicksSortAscendingThenAlternate) {
  MainWindow& window = *window_;
  const auto add = [&](const char* title, const char* path) {
    window.Results()->AppendRow(DbFields{QString::fromUtf8(title), QString(), QString(), QString(),
                                    QString::fromUtf8(path)});
  };
  add("b", "/m/2.mp3");
  add("c", "/m/1.mp3");
  add("a", "/m/3.mp3");
  const auto titles = [&] {
    QStringList t;
    for (int r = 0; r < window.Results()->RowCount(); ++r) t.append(window.Results()->Text(r, kColumnTitle));
    return t;
  };
  QHeaderView* header = window.resultView()->header();
  const auto click = [&](int section) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
  };
  window.show();
  click(kColumnTitle);
  EXPECT_TRUE(window.SortingOn());
  EXPECT_EQ(window.SortColumn(), kColumnTitle);
  EXPECT_EQ(titles(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  click(kColumnTitle);
  EXPECT_EQ(window.SortOrder(), Qt::DescendingOrder);
  EXPECT_EQ(titles(), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
  click(kColumnTitle);
  EXPECT_EQ(window.SortOrder(), Qt::AscendingOrder);
  click(kColumnTitle);
  // Another column starts ascending.
  click(kColumnFile);
  EXPECT_EQ(window.SortColumn(), kColumnFile);
  EXPECT_EQ(window.SortOrder(), Qt::AscendingOrder);
  EXPECT_EQ(titles(), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
}

TEST_F(MainWindowTest, CommandsThatOpenTheDatabaseWaitForABuild) {
  MainWindow& window = *window_;
  emit BuildActivity::Instance().RunningChanged(true);
  EXPECT_FALSE(window.searchButton()->isEnabled());
  EXPECT_FALSE(window.narrowButton()->isEnabled());
  EXPECT_FALSE(window.buildDatabaseAction()->isEnabled());
  EXPECT_FALSE(window.rebuildDatabaseAction()->isEnabled());
  EXPECT_FALSE(window.csvExportAction()->isEnabled());
  EXPECT_TRUE(window.keywordBox()->isEnabled());
  emit BuildActivity::Instance().RunningChanged(false);
  EXPECT_TRUE(window.searchButton()->isEnabled());
  EXPECT_TRUE(window.narrowButton()->isEnabled());
  EXPECT_TRUE(window.buildDatabaseAction()->isEnabled());
  EXPECT_TRUE(window.rebuildDatabaseAction()->isEnabled());
  EXPECT_TRUE(window.csvExportAction()->isEnabled());
}

TEST_F(MainWindowTest, BuildCommandAsksFirstAndCancelDoesNothing) {
  MainWindow& window = *window_;
  prompt_.answers.push_back(PromptAnswer::Cancel);
  window.buildDatabaseAction()->trigger();
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, dbtexts::BuildCommandQuestion());
  EXPECT_FALSE(QFile::exists(QDir(ProgramFolder()).filePath(QStringLiteral("mp3db.txt"))));
  EXPECT_TRUE(window.RebuildPending());
}

TEST_F(MainWindowTest, TheRebuildCommandSitsBelowTheBuildAndAsksItsOwnQuestion) {
  MainWindow& window = *window_;
  const QList<QAction*> items = window.applicationMenu()->actions();
  ASSERT_GE(items.size(), 2);
  EXPECT_EQ(items[0], window.buildDatabaseAction());
  EXPECT_EQ(items[1], window.rebuildDatabaseAction());
  EXPECT_EQ(window.rebuildDatabaseAction()->text(), dbtexts::RebuildCommandTitle());
  prompt_.answers.push_back(PromptAnswer::Cancel);
  window.rebuildDatabaseAction()->trigger();
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, dbtexts::RebuildCommandQuestion());
  EXPECT_EQ(prompt_.messages[0].title, dbtexts::RebuildCommandTitle());
  EXPECT_FALSE(QFile::exists(QDir(ProgramFolder()).filePath(QStringLiteral("mp3db.txt"))));
  EXPECT_TRUE(window.RebuildPending());
}

TEST_F(MainWindowTest, HelpOpensTheManualBesideTheProgram) {
  QStringList opened;
  window_->SetOpenDocumentForTesting([&opened](const QString& path) {
    opened.append(path);
    return true;
  });
  window_->helpAction()->trigger();
  EXPECT_EQ(opened, QStringList{ManualPath()});
}

TEST_F(MainWindowTest, AboutShowsTheSplashWindow) {
  window_->aboutAction()->trigger();
  SplashWindow* about = SplashWindow::Current();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  about->close();
  EXPECT_TRUE(WaitFor([] { return SplashWindow::Current() == nullptr; }));
}

TEST_F(MainWindowTest, PlayerLocatorKeepsThePathWhenCancelled) {
  MainWindow& window = *window_;
  const QString before = QDir::toNativeSeparators(PlatformPlayer());
  EXPECT_EQ(window.PlayerPath(), before);
  window.choosePlayerAction()->trigger();  // the script has no file left: cancelled
  EXPECT_EQ(window.PlayerPath(), before);
  EXPECT_TRUE(prompt_.messages.empty());  // a path is set: no not-set message
#ifdef Q_OS_WIN
  EXPECT_EQ(prompt_.fileDialogTitles.last(), QStringLiteral("WINAMP.exeのある場所を設定してください"));
  EXPECT_EQ(prompt_.fileDialogFilters.last(), QStringLiteral("プログラム (*.exe)"));
  const QString program = tmp_.filePath(QStringLiteral("foobar2000.exe"));
  const QString name = QStringLiteral("foobar2000");
#else
  EXPECT_EQ(prompt_.fileDialogTitles.last(), QStringLiteral("Audaciousのある場所を設定してください"));
  EXPECT_TRUE(prompt_.fileDialogFilters.last().endsWith(QStringLiteral("プログラム (*)")));
  const QString program = tmp_.filePath(QStringLiteral("strawberry"));
  const QString name = QStringLiteral("Strawberry");
#endif
  // A file that is no program is refused and the path stays (Windows: the filter offers
  // programs only; a folder is refused there too).
#ifdef Q_OS_WIN
  const QString notes = tmp_.path();
#else
  const QString notes = tmp_.filePath(QStringLiteral("notes.txt"));
#endif
  if (!QFileInfo(notes).isDir()) {
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  prompt_.files.push_back(notes);
  window.choosePlayerAction()->trigger();
  EXPECT_EQ(window.PlayerPath(), before);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, playertexts::NotAProgramMessage());
  // Any program is taken, and the texts that name the player follow it.
  {
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  prompt_.files.push_back(program);
  window.choosePlayerAction()->trigger();
  EXPECT_EQ(window.PlayerPath(), QDir::toNativeSeparators(program));
  EXPECT_EQ(window.sendToPlayerButton()->text(), name + QStringLiteral("へ"));
  EXPECT_EQ(window.playerMenu()->title(), name);
  EXPECT_EQ(window.choosePlayerAction()->text(), name + QStringLiteral("の指定"));
  EXPECT_EQ(window.karaokeButton()->toolTip(), name + QStringLiteral("にはカラオケモードがありません"));
  // And back: the platform's own player's texts are the ones it always had.
  window.SetPlayerPath(QString());
#ifdef Q_OS_WIN
  EXPECT_EQ(window.sendToPlayerButton()->text(), QStringLiteral("WINAMPへ"));
  EXPECT_EQ(window.playerMenu()->title(), QStringLiteral("WinAMP"));
#else
  EXPECT_EQ(window.sendToPlayerButton()->text(), QStringLiteral("Audaciousへ"));
  EXPECT_EQ(window.karaokeButton()->toolTip(), QStringLiteral("Lyrics Plug-in の カラオケモードで再生を開始"));
#endif
}

TEST_F(MainWindowTest, ClosingSavesEmptiesTheListsAndEnds) {
  MainWindow& window = *window_;
  window.Results()->AppendRow(
      DbFields{QStringLiteral("t"), QString(), QString(), QString(), QStringLiteral("/m/t.mp3")});
  window.Playlist()->AppendRow(
      DbFields{QStringLiteral("t"), QString(), QString(), QString(), QStringLiteral("/m/t.mp3")});
  const QString ini = SettingsFilePath();
  ASSERT_FALSE(QFile::exists(ini));
  QTest::mouseClick(window.closeButton(), Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(ini));
  EXPECT_EQ(window.Results()->RowCount(), 0);
  EXPECT_EQ(window.Playlist()->RowCount(), 0);
  EXPECT_EQ(ended_, 1);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, QuitMenuClosesTheSameWay) {
  window_->quitAction()->trigger();
  EXPECT_EQ(ended_, 1);
  EXPECT_TRUE(QFile::exists(SettingsFilePath()));
}

TEST_F(MainWindowTest, FailedSaveShowsNumberAndDescription) {
  // A program folder that is a file: the settings file cannot be created in it.
  const QString notAFolder = tmp_.filePath(QStringLiteral("plain-file"));
  QFile plain(notAFolder);
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  SetProgramFolderForTesting(notAFolder);
  EXPECT_FALSE(window_->SaveSettings());
  ASSERT_EQ(prompt_.messages.size(), 1u);
  const QString text = prompt_.messages[0].text;
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  ASSERT_GT(comma, 0) << text.toStdString();
  bool numeric = false;
  text.left(comma).toInt(&numeric);
  EXPECT_TRUE(numeric) << text.toStdString();
  EXPECT_GT(text.size(), comma + 1);
  // Closing still ends the program.
  window_->close();
  EXPECT_EQ(ended_, 1);
}

}  // namespace
}  // namespace norvik
