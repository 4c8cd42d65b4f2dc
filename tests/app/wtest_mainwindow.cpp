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

  QRect Px(const TwipsRect& r) const { return form_->Scale().ToPixels(r); }
  static QStringList ItemTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
      texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
  }

  int ended_ = 0;
};

TEST_F(MainWindowTest, ControlsCaptionsAndDefaults) {
  MainWindow& f = *form_;
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Norvik"));
  EXPECT_EQ(f.subfoldersCheck()->text(), QStringLiteral("サブフォルダも検索"));
  EXPECT_TRUE(f.subfoldersCheck()->isChecked());
  EXPECT_EQ(f.foldingCheck()->text(), QStringLiteral("全半同一視"));
  EXPECT_EQ(f.foldingCheck()->toolTip(), QStringLiteral("全角半角を同一視して検索します"));
  EXPECT_TRUE(f.foldingCheck()->isChecked());
  EXPECT_EQ(f.fieldFrame()->title(), QStringLiteral("選択項目"));
  const QStringList fields{QStringLiteral("Title"), QStringLiteral("Artist"),
                           QStringLiteral("Album"), QStringLiteral("Comment"),
                           QStringLiteral("File")};
  for (int i = 0; i < kDbFieldCount; ++i) {
    const auto field = static_cast<DbField>(i);
    EXPECT_EQ(f.fieldChecks(field)->text(), fields[i]);
    EXPECT_EQ(f.fieldChecks(field)->isChecked(), field != kDbPath) << i;
    EXPECT_EQ(f.fieldChecks(field)->parentWidget(), f.fieldFrame());
  }
  EXPECT_EQ(f.modeFrame()->title(), QStringLiteral("検索条件"));
  const QStringList modes{QStringLiteral("完全一致"), QStringLiteral("前方一致"),
                          QStringLiteral("後方一致"), QStringLiteral("部分一致")};
  for (int i = kMatchExact; i <= kMatchPartial; ++i) {
    const auto mode = static_cast<MatchModeValue>(i);
    EXPECT_EQ(f.modeButtons(mode)->text(), modes[i - 1]);
    EXPECT_EQ(f.modeButtons(mode)->isChecked(), mode == kMatchPartial) << i;
    EXPECT_EQ(f.modeButtons(mode)->parentWidget(), f.modePanel());
  }
  EXPECT_EQ(f.modePanel()->parentWidget(), f.modeFrame());
  EXPECT_EQ(f.moveUpButton()->text(), QStringLiteral("▲"));
  EXPECT_EQ(f.moveDownButton()->text(), QStringLiteral("▼"));
  EXPECT_EQ(f.closeButton()->text(), QStringLiteral("閉"));
  EXPECT_EQ(f.closeButton()->toolTip(), QStringLiteral("終了します"));
  // The player's texts name the platform's player and lyrics plug-in.
#ifdef Q_OS_WIN
  EXPECT_EQ(f.sendToPlayerButton()->text(), QStringLiteral("WINAMPへ"));
  EXPECT_EQ(f.sendToPlayerButton()->toolTip(),
            QStringLiteral("プレイリストの内容をＷｉｎａｍｐに送信します"));
  EXPECT_EQ(f.karaokeButton()->toolTip(),
            QStringLiteral("Quillo's Plug-in の カラオケモードで再生を開始"));
#else
  EXPECT_EQ(f.sendToPlayerButton()->text(), QStringLiteral("Audaciousへ"));
  EXPECT_EQ(f.sendToPlayerButton()->toolTip(),
            QStringLiteral("プレイリストの内容をＡｕｄａｃｉｏｕｓに送信します"));
  EXPECT_EQ(f.karaokeButton()->toolTip(),
            QStringLiteral("Lyrics Plug-in の カラオケモードで再生を開始"));
#endif
  EXPECT_FALSE(f.sendToPlayerButton()->icon().isNull());
  EXPECT_FALSE(f.karaokeButton()->icon().isNull());
  EXPECT_EQ(f.addToPlaylistButton()->text(), QStringLiteral("プレイリストに追加"));
  EXPECT_EQ(f.addToPlaylistButton()->toolTip(),
            QStringLiteral("選択したファイルをプレイリストエディタに追加します"));
  EXPECT_EQ(f.keywordLabel()->text(), QStringLiteral("キーワード"));
  EXPECT_TRUE(f.keywordBox()->isEditable());
  EXPECT_EQ(f.keywordBox()->count(), 0);
  EXPECT_EQ(f.searchButton()->text(), QStringLiteral("検索"));
  EXPECT_TRUE(f.searchButton()->isDefault());
  EXPECT_EQ(f.narrowButton()->text(), QStringLiteral("絞り込み"));
  EXPECT_FALSE(f.narrowButton()->isVisible());
  EXPECT_TRUE(f.searchButton()->isVisible());
  // The keyword backdrop lies behind the keyword row.
  const QObjectList order = f.ClientArea()->children();
  EXPECT_LT(order.indexOf(f.keywordBackdrop()), order.indexOf(f.keywordBox()));
  EXPECT_LT(order.indexOf(f.keywordBackdrop()), order.indexOf(f.keywordLabel()));
  EXPECT_EQ(f.resultView()->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(f.playlistView()->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_TRUE(f.resultView()->uniformRowHeights());
  EXPECT_TRUE(f.RebuildPending());  // no settings, no database
}

// Every control, menu and menu item carries its code name as its object name, once.
TEST_F(MainWindowTest, ControlsAreFoundByTheirNames) {
  MainWindow& f = *form_;
  struct Case {
    const char* name;
    QObject* object;
  };
  const Case cases[] = {
      {"MainWindow", &f},
      {"driveList", f.driveList()},
      {"folderTree", f.folderTree()},
      {"subfoldersCheck", f.subfoldersCheck()},
      {"foldingCheck", f.foldingCheck()},
      {"fieldFrame", f.fieldFrame()},
      {"fieldChecks[Title]", f.fieldChecks(kDbTitle)},
      {"fieldChecks[Artist]", f.fieldChecks(kDbArtist)},
      {"fieldChecks[Album]", f.fieldChecks(kDbAlbum)},
      {"fieldChecks[Comment]", f.fieldChecks(kDbComment)},
      {"fieldChecks[File]", f.fieldChecks(kDbPath)},
      {"modeFrame", f.modeFrame()},
      {"modePanel", f.modePanel()},
      {"modeButtons[Exact]", f.modeButtons(kMatchExact)},
      {"modeButtons[Prefix]", f.modeButtons(kMatchPrefix)},
      {"modeButtons[Suffix]", f.modeButtons(kMatchSuffix)},
      {"modeButtons[Partial]", f.modeButtons(kMatchPartial)},
      {"moveUpButton", f.moveUpButton()},
      {"moveDownButton", f.moveDownButton()},
      {"playlistView", f.playlistView()},
      {"closeButton", f.closeButton()},
      {"addToPlaylistButton", f.addToPlaylistButton()},
      {"searchButton", f.searchButton()},
      {"narrowButton", f.narrowButton()},
      {"sendToPlayerButton", f.sendToPlayerButton()},
      {"karaokeButton", f.karaokeButton()},
      {"keywordBackdrop", f.keywordBackdrop()},
      {"keywordLabel", f.keywordLabel()},
      {"keywordBox", f.keywordBox()},
      {"resultView", f.resultView()},
      {"applicationMenu", f.applicationMenu()},
      {"playerMenu", f.playerMenu()},
      {"otherMenu", f.otherMenu()},
      {"resultMenu", f.resultMenu()},
      {"playlistMenu", f.playlistMenu()},
      {"buildDatabaseAction", f.buildDatabaseAction()},
      {"rebuildDatabaseAction", f.rebuildDatabaseAction()},
      {"csvExportAction", f.csvExportAction()},
      {"csvImportAction", f.csvImportAction()},
      {"choosePlayerAction", f.choosePlayerAction()},
      {"quitAction", f.quitAction()},
      {"testAction", f.testAction()},
      {"helpAction", f.helpAction()},
      {"aboutAction", f.aboutAction()},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.name);
    ASSERT_NE(c.object, nullptr) << c.name;
    EXPECT_EQ(c.object->objectName(), name);
    if (c.object != &f) {
      EXPECT_EQ(f.findChildren<QObject*>(name).size(), 1) << c.name;
      EXPECT_EQ(f.findChild<QObject*>(name), c.object) << c.name;
    }
  }
  // The items without an accessor of their own: found by name, with their captions.
  const struct {
    QMenu* menu;
    const char* name;
    QString text;
  } items[] = {
      {f.playerMenu(), "playAction", QStringLiteral("PLAY")},
      {f.playerMenu(), "stopAction", QStringLiteral("STOP")},
      {f.playerMenu(), "pauseAction", QStringLiteral("PAUSE")},
      {f.playerMenu(), "previousTrackAction", QStringLiteral("Prev Track")},
      {f.playerMenu(), "nextTrackAction", QStringLiteral("Next Track")},
      {f.resultMenu(), "resultAddAction", QStringLiteral("ADD")},
      {f.resultMenu(), "resultNewAction", QStringLiteral("NEW")},
      {f.resultMenu(), "resultAddKaraokeAction", QStringLiteral("ADD+カラオケ再生")},
      {f.resultMenu(), "resultNewKaraokeAction", QStringLiteral("NEW+カラオケ再生")},
      {f.resultMenu(), "resultToPlaylistAction", QStringLiteral("プレイリストに追加")},
      {f.playlistMenu(), "playlistAddAction", QStringLiteral("ADD")},
      {f.playlistMenu(), "playlistNewAction", QStringLiteral("NEW")},
      {f.playlistMenu(), "playlistClearAction", QStringLiteral("プレイリストをクリア")},
      {f.playlistMenu(), "playlistAddKaraokeAction", QStringLiteral("ADD+カラオケ再生")},
      {f.playlistMenu(), "playlistNewKaraokeAction", QStringLiteral("NEW+カラオケ再生")},
  };
  for (const auto& item : items) {
    const QString name = QString::fromLatin1(item.name);
    EXPECT_EQ(f.findChildren<QAction*>(name).size(), 1) << item.name;
    const QAction* action = f.findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << item.name;
    EXPECT_EQ(action->text(), item.text);
    EXPECT_TRUE(item.menu->actions().contains(action)) << item.name;
  }
}

TEST_F(MainWindowTest, DesignPositionsInTwips) {
  MainWindow& f = *form_;
  form_->SetOuterGeometryTwips(0, 0, kMinOuterWidth, kMinOuterHeight);
  struct Case {
    QWidget* widget;
    TwipsRect rect;
  };
  const Case cases[] = {
      {f.driveList(), kDriveList},
      {f.folderTree(), kFolderTree},
      {f.subfoldersCheck(), kSubfoldersCheck},
      {f.foldingCheck(), kFoldingCheck},
      {f.fieldFrame(), kFieldFrame},
      {f.modeFrame(), kModeFrame},
      {f.modePanel(), kModePanel},
      {f.moveUpButton(), kMoveUpButton},
      {f.moveDownButton(), kMoveDownButton},
      {f.playlistView(), kPlaylistView},
      {f.closeButton(), kCloseButton},
      {f.sendToPlayerButton(), kSendToPlayerButton},
      {f.karaokeButton(), kKaraokeButton},
      {f.addToPlaylistButton(), kAddToPlaylistButton},
      {f.keywordBackdrop(), kKeywordBackdrop},
      {f.keywordLabel(), kKeywordLabel},
      {f.keywordBox(), kKeywordBox},
      {f.searchButton(), kSearchButton},
      {f.narrowButton(), kNarrowButton},
      {f.fieldChecks(kDbAlbum), FieldCheckRect(kDbAlbum)},
      {f.modeButtons(kMatchPrefix), ModeButtonRect(kMatchPrefix)},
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
    } else if (c.widget == f.playlistView()) {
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
  EXPECT_EQ(f.resultView()->geometry().topLeft(), Px(kResultView).topLeft());
  EXPECT_EQ(f.resultView()->width(), Px(kResultView).width());
}

// The playlist's last row in sight is whole: the rows area between the header and the
// horizontal scroll bar holds a whole number of rows, at every window size, within the
// pane's design height (less than one row shorter).
TEST_F(MainWindowTest, PlaylistShowsOnlyWholeRows) {
  MainWindow& f = *form_;
  for (int i = 0; i < 12; ++i) {
    const QString n = QStringLiteral("曲 %1 Song.mp3").arg(i);
    f.Pane().Model().AppendRow(DbFields{n, QStringLiteral("Artist アーティスト"), QString(),
                                        QString(), QStringLiteral("/m/") + n});
  }
  f.show();
  ASSERT_TRUE(WaitFor([&] { return f.playlistView()->isVisible(); }));
  QTreeView* view = f.playlistView();
  const int designHeight = Px(kPlaylistView).height();
  for (const int wider : {0, 300, 1200}) {
    f.resize(Px(kResultView).width() + wider, f.height());
    QCoreApplication::processEvents();
    const QWidget* rows = view->viewport();
    const int rowHeight = view->visualRect(f.Pane().Model().index(0, 0)).height();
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
    for (int r = 0; r < f.Pane().RowCount(); ++r)
      if (view->visualRect(f.Pane().Model().index(r, 0)).intersects(rows->rect())) lastInSight = r;
    ASSERT_GE(lastInSight, 0);
    ASSERT_LT(lastInSight, f.Pane().RowCount() - 1) << "more rows than the pane shows";
    const QRect last = view->visualRect(f.Pane().Model().index(lastInSight, 0));
    EXPECT_GE(last.top(), 0) << wider;
    EXPECT_LE(last.bottom(), rows->rect().bottom())
        << wider << ": row " << lastInSight << " at " << last.top() << "+" << last.height()
        << " in " << rows->height();
    EXPECT_LE(view->height(), designHeight) << wider;
    EXPECT_GT(view->height(), designHeight - rowHeight) << wider;
  }
}

TEST_F(MainWindowTest, MenusWithSeparatorsAndHiddenItems) {
  MainWindow& f = *form_;
  EXPECT_EQ(f.applicationMenu()->title(), QStringLiteral("アプリケーション"));
#ifdef Q_OS_WIN
  const QString choosePlayer = QStringLiteral("WINAMPの指定");
  const QString playerMenu = QStringLiteral("WinAMP");
#else
  const QString choosePlayer = QStringLiteral("Audaciousの指定");
  const QString playerMenu = QStringLiteral("Audacious");
#endif
  EXPECT_EQ(ItemTexts(f.applicationMenu()),
            (QStringList{QStringLiteral("データベース作成"),
                         QStringLiteral("データベース再作成(全ファイル読み直し)"),
                         QStringLiteral("CSV書き出し"),
                         QStringLiteral("CSV読み込み"), QStringLiteral("-"),
                         choosePlayer, QStringLiteral("-"),
                         QStringLiteral("終了(&Q)")}));
  EXPECT_FALSE(f.csvImportAction()->isVisible());
  EXPECT_EQ(f.playerMenu()->title(), playerMenu);
  EXPECT_EQ(ItemTexts(f.playerMenu()),
            (QStringList{QStringLiteral("PLAY"), QStringLiteral("STOP"), QStringLiteral("PAUSE"),
                         QStringLiteral("Prev Track"), QStringLiteral("Next Track")}));
  EXPECT_EQ(f.otherMenu()->title(), QStringLiteral("その他"));
  EXPECT_EQ(ItemTexts(f.otherMenu()), (QStringList{QStringLiteral("test"), QStringLiteral("ヘルプ"),
                                                   QStringLiteral("About..")}));
  EXPECT_FALSE(f.testAction()->isVisible());
  EXPECT_EQ(f.helpAction()->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(f.resultMenu()->title(), QStringLiteral("ポップアップ"));
  EXPECT_EQ(ItemTexts(f.resultMenu()),
            (QStringList{QStringLiteral("ADD"), QStringLiteral("NEW"), QStringLiteral("-"),
                         QStringLiteral("ADD+カラオケ再生"), QStringLiteral("NEW+カラオケ再生"),
                         QStringLiteral("-"), QStringLiteral("プレイリストに追加")}));
  EXPECT_EQ(f.playlistMenu()->title(), QStringLiteral("ポップアップ２"));
  EXPECT_EQ(ItemTexts(f.playlistMenu()),
            (QStringList{QStringLiteral("ADD"), QStringLiteral("NEW"),
                         QStringLiteral("プレイリストをクリア"), QStringLiteral("-"),
                         QStringLiteral("ADD+カラオケ再生"), QStringLiteral("NEW+カラオケ再生"),
                         QStringLiteral("-"), QStringLiteral("プレイリストを保存..."),
                         QStringLiteral("プレイリストを開く...")}));
  // The pop-ups are menus of the bar, hidden.
  QStringList visibleMenus;
  for (const QAction* a : f.menuBar()->actions())
    if (a->isVisible()) visibleMenus.append(a->text());
  EXPECT_EQ(visibleMenus, (QStringList{QStringLiteral("アプリケーション"), playerMenu,
                                       QStringLiteral("その他")}));
  EXPECT_FALSE(f.resultMenu()->menuAction()->isVisible());
  EXPECT_FALSE(f.playlistMenu()->menuAction()->isVisible());
}

TEST_F(MainWindowTest, ListColumnsCreatedAtStart) {
  MainWindow& f = *form_;
  const TwipsScale& s = f.Scale();
  const QHeaderView* h1 = f.resultView()->header();
  const QHeaderView* h2 = f.playlistView()->header();
  ASSERT_EQ(h1->count(), 6);
  ASSERT_EQ(h2->count(), 6);
  const QStringList headers{QStringLiteral("File"),     QStringLiteral("Title"),
                            QStringLiteral("Artist"),   QStringLiteral("Album"),
                            QStringLiteral("Commment"), QStringLiteral("Path")};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(f.Results()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    EXPECT_EQ(f.Playlist()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    EXPECT_EQ(h2->sectionSize(c), s.ToPixelsX(2800)) << c;
  }
  EXPECT_EQ(h1->sectionSize(0), s.ToPixelsX(kDefaultColumnWidth));
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(h1->sectionSize(c), s.ToPixelsX(2115)) << c;
  EXPECT_EQ(h1->sectionSize(4), s.ToPixelsX(kDefaultColumnWidth));
  EXPECT_EQ(h1->sectionSize(5), s.ToPixelsX(10575));
  // Resizing the window leaves the columns alone.
  f.resize(f.width() + 300, f.height());
  EXPECT_EQ(h1->sectionSize(1), s.ToPixelsX(2115));
}

TEST_F(MainWindowTest, ResizeRules) {
  MainWindow& f = *form_;
  const TwipsScale& s = f.Scale();
  // Smaller than the minimum snaps back to it.
  f.resize(50, 50);
  EXPECT_EQ(f.OuterSizeTwips(), QSize(kMinOuterWidth, kMinOuterHeight));
  EXPECT_EQ(f.resultView()->width(), s.ToPixelsX(10575));
  EXPECT_EQ(f.playlistView()->width(), s.ToPixelsX(2895));
  EXPECT_EQ(f.closeButton()->x(), s.ToPixelsX(9720));
  EXPECT_EQ(f.sendToPlayerButton()->x(), s.ToPixelsX(9720));
  EXPECT_EQ(f.ClientArea()->height(), s.ToPixelsY(kDesignClientHeight));

  const QRect list1 = f.resultView()->geometry();
  const QRect list2 = f.playlistView()->geometry();
  const QRect c1 = f.closeButton()->geometry();
  const QRect c5 = f.sendToPlayerButton()->geometry();
  const QRect c6 = f.karaokeButton()->geometry();
  const QRect c2 = f.addToPlaylistButton()->geometry();
  const QRect combo = f.keywordBox()->geometry();
  const int wider = s.ToPixelsX(1000);
  const int taller = s.ToPixelsY(600);
  f.resize(f.width() + wider, f.height() + taller);
  // Edges are rounded to whole pixels: allow one pixel.
  EXPECT_NEAR(f.resultView()->width() - list1.width(), wider, 1);
  EXPECT_NEAR(f.resultView()->height() - list1.height(), taller, 1);
  EXPECT_EQ(f.resultView()->pos(), list1.topLeft());
  EXPECT_NEAR(f.playlistView()->width() - list2.width(), wider, 1);
  EXPECT_EQ(f.playlistView()->height(), list2.height());
  EXPECT_NEAR(f.closeButton()->x() - c1.x(), wider, 1);
  EXPECT_NEAR(f.sendToPlayerButton()->x() - c5.x(), wider, 1);
  EXPECT_EQ(f.closeButton()->size(), c1.size());
  EXPECT_EQ(f.karaokeButton()->geometry(), c6);  // the karaoke button stays
  EXPECT_EQ(f.addToPlaylistButton()->geometry(), c2);
  EXPECT_EQ(f.keywordBox()->geometry(), combo);
  EXPECT_NEAR(f.OuterSizeTwips().width(), kMinOuterWidth + 1000, 15);
}

TEST_F(MainWindowTest, OuterGeometryRoundTrips) {
  form_->SetOuterGeometryTwips(1500, 900, 12345, 7005);
  const QSize outer = form_->OuterSizeTwips();
  EXPECT_NEAR(outer.width(), 12345, 15);
  EXPECT_NEAR(outer.height(), 7005, 15);
  EXPECT_EQ(form_->PositionTwips(), QPoint(1500, 900));
}

TEST_F(MainWindowTest, SubfoldersClickAndFolderChangeTurnRebuildOn) {
  MainWindow& f = *form_;
  f.SetRebuildPending(false);
  QTest::mouseClick(f.subfoldersCheck(), Qt::LeftButton);
  EXPECT_FALSE(f.subfoldersCheck()->isChecked());
  EXPECT_TRUE(f.RebuildPending());
  f.SetRebuildPending(false);
  QTest::mouseClick(f.subfoldersCheck(), Qt::LeftButton);  // back to on: still a change
  EXPECT_TRUE(f.RebuildPending());

  // A folder chosen in the tree, as a click does it: pending again, 絞り込み hidden.
  f.SetRebuildPending(false);
  f.narrowButton()->show();
  const QModelIndex rock = f.folderModel()->index(tmp_.filePath(QStringLiteral("music/rock")));
  ASSERT_TRUE(rock.isValid());
  f.folderTree()->setCurrentIndex(rock);
  EXPECT_EQ(f.SearchFolder(), Music(QStringLiteral("rock")));
  EXPECT_TRUE(f.RebuildPending());
  EXPECT_FALSE(f.narrowButton()->isVisible());
  // A click on サブフォルダも検索 does not hide 絞り込み.
  f.narrowButton()->show();
  QTest::mouseClick(f.subfoldersCheck(), Qt::LeftButton);
  EXPECT_TRUE(f.narrowButton()->isVisible());
}

TEST_F(MainWindowTest, FolderTreeShowsFoldersOnlyWithoutHiddenOnes) {
  MainWindow& f = *form_;
  QDir(tmp_.path()).mkpath(QStringLiteral("music/.hidden"));
  QFile file(tmp_.filePath(QStringLiteral("music/song.mp3")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(f.SetSearchFolder(Music()));
  EXPECT_EQ(f.SearchFolder(), Music());
  EXPECT_TRUE(f.folderTree()->isHeaderHidden());
  const QModelIndex music = f.folderModel()->index(tmp_.filePath(QStringLiteral("music")));
  EXPECT_EQ(f.folderTree()->currentIndex(), music);
  f.folderModel()->fetchMore(music);
  EXPECT_TRUE(WaitFor([&] { return f.folderModel()->rowCount(music) == 1; }));
  EXPECT_EQ(f.folderModel()->fileName(f.folderModel()->index(0, 0, music)), QStringLiteral("rock"));
  for (int c = 1; c < f.folderModel()->columnCount(); ++c)
    EXPECT_TRUE(f.folderTree()->isColumnHidden(c));
  EXPECT_FALSE(f.SetSearchFolder(tmp_.filePath(QStringLiteral("no such folder"))));
  EXPECT_EQ(f.SearchFolder(), Music());
}

TEST_F(MainWindowTest, DriveChangeMovesTheFolderTreeOrSaysWhy) {
  MainWindow& f = *form_;
  ASSERT_TRUE(f.SetSearchFolder(Music(QStringLiteral("rock"))));
  const QString root = f.Drives().value(0).Root;
  QList<DriveEntry> drives = f.Drives();
  const QString missing =
      QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("gone"))) + QDir::separator();
  drives.append(DriveEntry{missing, QStringLiteral("x:")});
  f.SetDrivesForTesting(drives);
  // A drive that is not there: the message, the folder tree stays, the drive list shows the
  // drive chosen.
  f.driveList()->setCurrentIndex(static_cast<int>(drives.size()) - 1);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, QStringLiteral("x:ドライブが準備されていません"));
  EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::Ok);
  EXPECT_EQ(f.SearchFolder(), Music(QStringLiteral("rock")));
  EXPECT_EQ(f.driveList()->currentIndex(), drives.size() - 1);
  // Back to the real drive: its last folder comes back.
  f.driveList()->setCurrentIndex(0);
  EXPECT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(f.SearchFolder(), Music(QStringLiteral("rock")));
  EXPECT_EQ(root, f.Drives().value(0).Root);
}

TEST_F(MainWindowTest, SavedFolderOnADriveThatIsNotReadyStopsLoadingSilently) {
  MainWindow& f = *form_;
  ASSERT_TRUE(f.SetSearchFolder(Music(QStringLiteral("rock"))));
  QList<DriveEntry> drives = f.Drives();
  const QString missing =
      QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("gone"))) + QDir::separator();
  drives.append(DriveEntry{missing, QStringLiteral("x:")});
  f.SetDrivesForTesting(drives);
  const int driveBefore = f.driveList()->currentIndex();
  QFile ini(SettingsFilePath());
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(ToFileText(QString(QStringLiteral("<Application>/a\r\n<SerchPath>") + missing +
                               QStringLiteral("music\r\n<KeyWd>kept\t\r\n"))));
  ini.close();
  f.SetRebuildPending(true);
  prompt_.messages.clear();

  f.LoadSettings();
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(f.KeywordHistory(), QStringList{QStringLiteral("kept")});  // read before it
  EXPECT_EQ(f.driveList()->currentIndex(), driveBefore);
  EXPECT_EQ(f.SearchFolder(), Music(QStringLiteral("rock")));
  EXPECT_TRUE(f.RebuildPending());
}

// The lists take one row height from their first row: it must not depend on whether that
// row holds Japanese text (drawn from a taller fallback font where the UI font has none).
TEST_F(MainWindowTest, RowHeightDoesNotDependOnTheFirstRowsText) {
  MainWindow& f = *form_;
  f.show();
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
       {std::pair{f.resultView(), f.Results()}, std::pair{f.playlistView(), f.Playlist()}}) {
    const int latin = firstRowHeight(list, model, "plain title");
    const int japanese =
        firstRowHeight(list, model, "\xE5\x90\x8D\xE5\x89\x8D\xEF\xBD\xB6\xEF\xBE\x9E");
    EXPECT_EQ(latin, japanese) << list->objectName().toStdString();
    EXPECT_GT(latin, 0);
  }
}

TEST_F(MainWindowTest, ColumnClicksSortAscendingThenAlternate) {
  MainWindow& f = *form_;
  const auto add = [&](const char* title, const char* path) {
    f.Results()->AppendRow(DbFields{QString::fromUtf8(title), QString(), QString(), QString(),
                                    QString::fromUtf8(path)});
  };
  add("b", "/m/2.mp3");
  add("c", "/m/1.mp3");
  add("a", "/m/3.mp3");
  const auto titles = [&] {
    QStringList t;
    for (int r = 0; r < f.Results()->RowCount(); ++r) t.append(f.Results()->Text(r, kColumnTitle));
    return t;
  };
  QHeaderView* header = f.resultView()->header();
  const auto click = [&](int section) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
  };
  f.show();
  click(kColumnTitle);
  EXPECT_TRUE(f.SortingOn());
  EXPECT_EQ(f.SortColumn(), kColumnTitle);
  EXPECT_EQ(titles(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  click(kColumnTitle);
  EXPECT_EQ(f.SortOrder(), Qt::DescendingOrder);
  EXPECT_EQ(titles(), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
  click(kColumnTitle);
  EXPECT_EQ(f.SortOrder(), Qt::AscendingOrder);
  click(kColumnTitle);
  // Another column starts ascending.
  click(kColumnFile);
  EXPECT_EQ(f.SortColumn(), kColumnFile);
  EXPECT_EQ(f.SortOrder(), Qt::AscendingOrder);
  EXPECT_EQ(titles(), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
}

TEST_F(MainWindowTest, CommandsThatOpenTheDatabaseWaitForABuild) {
  MainWindow& f = *form_;
  emit BuildActivity::Instance().RunningChanged(true);
  EXPECT_FALSE(f.searchButton()->isEnabled());
  EXPECT_FALSE(f.narrowButton()->isEnabled());
  EXPECT_FALSE(f.buildDatabaseAction()->isEnabled());
  EXPECT_FALSE(f.rebuildDatabaseAction()->isEnabled());
  EXPECT_FALSE(f.csvExportAction()->isEnabled());
  EXPECT_TRUE(f.keywordBox()->isEnabled());
  emit BuildActivity::Instance().RunningChanged(false);
  EXPECT_TRUE(f.searchButton()->isEnabled());
  EXPECT_TRUE(f.narrowButton()->isEnabled());
  EXPECT_TRUE(f.buildDatabaseAction()->isEnabled());
  EXPECT_TRUE(f.rebuildDatabaseAction()->isEnabled());
  EXPECT_TRUE(f.csvExportAction()->isEnabled());
}

TEST_F(MainWindowTest, BuildCommandAsksFirstAndCancelDoesNothing) {
  MainWindow& f = *form_;
  prompt_.answers.push_back(PromptAnswer::Cancel);
  f.buildDatabaseAction()->trigger();
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, BuildCommandQuestion());
  EXPECT_FALSE(QFile::exists(QDir(ProgramFolder()).filePath(QStringLiteral("mp3db.txt"))));
  EXPECT_TRUE(f.RebuildPending());
}

TEST_F(MainWindowTest, TheRebuildCommandSitsBelowTheBuildAndAsksItsOwnQuestion) {
  MainWindow& f = *form_;
  const QList<QAction*> items = f.applicationMenu()->actions();
  ASSERT_GE(items.size(), 2);
  EXPECT_EQ(items[0], f.buildDatabaseAction());
  EXPECT_EQ(items[1], f.rebuildDatabaseAction());
  EXPECT_EQ(f.rebuildDatabaseAction()->text(), RebuildCommandTitle());
  prompt_.answers.push_back(PromptAnswer::Cancel);
  f.rebuildDatabaseAction()->trigger();
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, RebuildCommandQuestion());
  EXPECT_EQ(prompt_.messages[0].title, RebuildCommandTitle());
  EXPECT_FALSE(QFile::exists(QDir(ProgramFolder()).filePath(QStringLiteral("mp3db.txt"))));
  EXPECT_TRUE(f.RebuildPending());
}

TEST_F(MainWindowTest, HelpOpensTheManualBesideTheProgram) {
  QStringList opened;
  form_->SetOpenDocumentForTesting([&opened](const QString& path) {
    opened.append(path);
    return true;
  });
  form_->helpAction()->trigger();
  EXPECT_EQ(opened, QStringList{ManualPath()});
}

TEST_F(MainWindowTest, AboutShowsTheSplashWindow) {
  form_->aboutAction()->trigger();
  SplashWindow* about = SplashWindow::Current();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  about->close();
  EXPECT_TRUE(WaitFor([] { return SplashWindow::Current() == nullptr; }));
}

TEST_F(MainWindowTest, PlayerLocatorKeepsThePathWhenCancelled) {
  MainWindow& f = *form_;
  const QString before = QDir::toNativeSeparators(PlatformPlayer());
  EXPECT_EQ(f.PlayerPath(), before);
  f.choosePlayerAction()->trigger();  // the script has no file left: cancelled
  EXPECT_EQ(f.PlayerPath(), before);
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
  f.choosePlayerAction()->trigger();
  EXPECT_EQ(f.PlayerPath(), before);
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
  f.choosePlayerAction()->trigger();
  EXPECT_EQ(f.PlayerPath(), QDir::toNativeSeparators(program));
  EXPECT_EQ(f.sendToPlayerButton()->text(), name + QStringLiteral("へ"));
  EXPECT_EQ(f.playerMenu()->title(), name);
  EXPECT_EQ(f.choosePlayerAction()->text(), name + QStringLiteral("の指定"));
  EXPECT_EQ(f.karaokeButton()->toolTip(), name + QStringLiteral("にはカラオケモードがありません"));
  // And back: the platform's own player's texts are the ones it always had.
  f.SetPlayerPath(QString());
#ifdef Q_OS_WIN
  EXPECT_EQ(f.sendToPlayerButton()->text(), QStringLiteral("WINAMPへ"));
  EXPECT_EQ(f.playerMenu()->title(), QStringLiteral("WinAMP"));
#else
  EXPECT_EQ(f.sendToPlayerButton()->text(), QStringLiteral("Audaciousへ"));
  EXPECT_EQ(f.karaokeButton()->toolTip(), QStringLiteral("Lyrics Plug-in の カラオケモードで再生を開始"));
#endif
}

TEST_F(MainWindowTest, ClosingSavesEmptiesTheListsAndEnds) {
  MainWindow& f = *form_;
  f.Results()->AppendRow(
      DbFields{QStringLiteral("t"), QString(), QString(), QString(), QStringLiteral("/m/t.mp3")});
  f.Playlist()->AppendRow(
      DbFields{QStringLiteral("t"), QString(), QString(), QString(), QStringLiteral("/m/t.mp3")});
  const QString ini = SettingsFilePath();
  ASSERT_FALSE(QFile::exists(ini));
  QTest::mouseClick(f.closeButton(), Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(ini));
  EXPECT_EQ(f.Results()->RowCount(), 0);
  EXPECT_EQ(f.Playlist()->RowCount(), 0);
  EXPECT_EQ(ended_, 1);
  EXPECT_FALSE(f.isVisible());
}

TEST_F(MainWindowTest, QuitMenuClosesTheSameWay) {
  form_->quitAction()->trigger();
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
  EXPECT_FALSE(form_->SaveSettings());
  ASSERT_EQ(prompt_.messages.size(), 1u);
  const QString text = prompt_.messages[0].text;
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  ASSERT_GT(comma, 0) << text.toStdString();
  bool numeric = false;
  text.left(comma).toInt(&numeric);
  EXPECT_TRUE(numeric) << text.toStdString();
  EXPECT_GT(text.size(), comma + 1);
  // Closing still ends the program.
  form_->close();
  EXPECT_EQ(ended_, 1);
}

}  // namespace
}  // namespace norvik
