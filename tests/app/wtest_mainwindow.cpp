// The main window: its controls, captions, defaults and menus, the geometry rules on resize,
// the drive list's failures, the folder and sub-folder handlers, sorting by a column,
// the commands refused while a build runs, help, and closing.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <utility>

#include "app/apptexts.h"
#include "app/splashwindow_ui.h"
#include "app/mainwindow_ui.h"
#include "app/mainlayout.h"
#include "app/shellservices.h"
#include "common/codepage.h"
#include "common/programfolder.h"
#include "db/build.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "search/resultlistmodel.h"

namespace norvik {
namespace {

using namespace mainlayout;
using testing::ScriptedPrompt;

using testing::WaitFor;

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    QDir(tmp_.path()).mkpath(QStringLiteral("prog"));
    QDir(tmp_.path()).mkpath(QStringLiteral("music/rock"));
    SetProgramFolderForTesting(tmp_.filePath(QStringLiteral("prog")));
    prompt_.files.push_back(QStringLiteral("/usr/bin/audacious"));  // the first-start locator
    form_ = std::make_unique<MainForm>(&prompt_);
    form_->SetShowSplash(false);
    form_->SetEndProgramForTesting([this] { ++ended_; });
    form_->Start();
    prompt_.messages.clear();
  }
  void TearDown() override {
    form_.reset();
    SetProgramFolderForTesting(QString());
  }

  QRect Px(const TwipsRect& r) const { return form_->Scale().ToPixels(r); }
  QString Music(const QString& sub = QString()) const {
    return QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("music")) +
                                    (sub.isEmpty() ? QString() : QLatin1Char('/') + sub));
  }
  static QStringList ItemTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
      texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
  }

  QTemporaryDir tmp_;
  ScriptedPrompt prompt_;
  std::unique_ptr<MainForm> form_;
  int ended_ = 0;
};

TEST_F(MainWindow, ControlsCaptionsAndDefaults) {
  MainForm& f = *form_;
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Norvik"));
  EXPECT_EQ(f.Check5()->text(), QStringLiteral("サブフォルダも検索"));
  EXPECT_TRUE(f.Check5()->isChecked());
  EXPECT_EQ(f.Check6()->text(), QStringLiteral("全半同一視"));
  EXPECT_EQ(f.Check6()->toolTip(), QStringLiteral("全角半角を同一視して検索します"));
  EXPECT_TRUE(f.Check6()->isChecked());
  EXPECT_EQ(f.FieldFrame()->title(), QStringLiteral("選択項目"));
  const QStringList fields{QStringLiteral("Title"), QStringLiteral("Artist"),
                           QStringLiteral("Album"), QStringLiteral("Comment"),
                           QStringLiteral("File")};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(f.Check1(i)->text(), fields[i - 1]);
    EXPECT_EQ(f.Check1(i)->isChecked(), i <= 4) << i;
    EXPECT_EQ(f.Check1(i)->parentWidget(), f.FieldFrame());
  }
  EXPECT_EQ(f.ModeFrame()->title(), QStringLiteral("検索条件"));
  const QStringList modes{QStringLiteral("完全一致"), QStringLiteral("前方一致"),
                          QStringLiteral("後方一致"), QStringLiteral("部分一致")};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(f.Option1(i)->text(), modes[i - 1]);
    EXPECT_EQ(f.Option1(i)->isChecked(), i == 4) << i;
    EXPECT_EQ(f.Option1(i)->parentWidget(), f.OptionPanel());
  }
  EXPECT_EQ(f.OptionPanel()->parentWidget(), f.ModeFrame());
  EXPECT_EQ(f.UP_button()->text(), QStringLiteral("▲"));
  EXPECT_EQ(f.DOWN_button()->text(), QStringLiteral("▼"));
  EXPECT_EQ(f.Command1()->text(), QStringLiteral("閉"));
  EXPECT_EQ(f.Command1()->toolTip(), QStringLiteral("終了します"));
  EXPECT_EQ(f.Command5()->text(), QStringLiteral("WINAMPへ"));
  EXPECT_EQ(f.Command5()->toolTip(),
            QStringLiteral("プレイリストの内容をＷｉｎａｍｐに送信します"));
  EXPECT_FALSE(f.Command5()->icon().isNull());
  EXPECT_EQ(f.Command6()->toolTip(), QStringLiteral("Quillo's Plug-in の カラオケモードで再生を開始"));
  EXPECT_FALSE(f.Command6()->icon().isNull());
  EXPECT_EQ(f.Command2()->text(), QStringLiteral("プレイリストに追加"));
  EXPECT_EQ(f.Command2()->toolTip(),
            QStringLiteral("選択したファイルをプレイリストエディタに追加します"));
  EXPECT_EQ(f.Label1()->text(), QStringLiteral("キーワード"));
  EXPECT_TRUE(f.Combo1()->isEditable());
  EXPECT_EQ(f.Combo1()->count(), 0);
  EXPECT_EQ(f.Command3()->text(), QStringLiteral("検索"));
  EXPECT_TRUE(f.Command3()->isDefault());
  EXPECT_EQ(f.Command4()->text(), QStringLiteral("絞り込み"));
  EXPECT_FALSE(f.Command4()->isVisible());
  EXPECT_TRUE(f.Command3()->isVisible());
  // Shape1 lies behind the keyword row.
  const QObjectList order = f.ClientArea()->children();
  EXPECT_LT(order.indexOf(f.Shape1()), order.indexOf(f.Combo1()));
  EXPECT_LT(order.indexOf(f.Shape1()), order.indexOf(f.Label1()));
  EXPECT_EQ(f.ListView1()->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(f.ListView2()->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_TRUE(f.ListView1()->uniformRowHeights());
  EXPECT_TRUE(f.RebuildPending());  // no settings, no database
}

TEST_F(MainWindow, DesignPositionsInTwips) {
  MainForm& f = *form_;
  form_->SetOuterGeometryTwips(0, 0, kMinOuterWidth, kMinOuterHeight);
  struct Case {
    QWidget* widget;
    TwipsRect rect;
  };
  const Case cases[] = {
      {f.Drive1(), kDrive1},        {f.Dir1(), kDir1},           {f.Check5(), kCheck5},
      {f.Check6(), kCheck6},        {f.FieldFrame(), kFieldFrame}, {f.ModeFrame(), kModeFrame},
      {f.OptionPanel(), kModePanel}, {f.UP_button(), kUpButton}, {f.DOWN_button(), kDownButton},
      {f.ListView2(), kListView2},  {f.Command1(), kCommand1},   {f.Command5(), kCommand5},
      {f.Command6(), kCommand6},    {f.Command2(), kCommand2},   {f.Shape1(), kShape1},
      {f.Label1(), kLabel1},        {f.Combo1(), kCombo1},       {f.Command3(), kCommand3},
      {f.Command4(), kCommand4},    {f.Check1(3), Check1Rect(3)}, {f.Option1(2), Option1Rect(2)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.widget->geometry(), Px(c.rect)) << c.widget->objectName().toStdString();
  // ListView1 follows the resize rule even at the minimum size.
  EXPECT_EQ(f.ListView1()->geometry().topLeft(), Px(kListView1).topLeft());
  EXPECT_EQ(f.ListView1()->width(), Px(kListView1).width());
}

TEST_F(MainWindow, MenusWithSeparatorsAndHiddenItems) {
  MainForm& f = *form_;
  EXPECT_EQ(f.ApplicationMenu()->title(), QStringLiteral("アプリケーション"));
  EXPECT_EQ(ItemTexts(f.ApplicationMenu()),
            (QStringList{QStringLiteral("データベース作成"), QStringLiteral("CSV書き出し"),
                         QStringLiteral("CSV読み込み"), QStringLiteral("-"),
                         QStringLiteral("WINAMPの指定"), QStringLiteral("-"),
                         QStringLiteral("終了(&Q)")}));
  EXPECT_FALSE(f.CsvImportAction()->isVisible());
  EXPECT_EQ(f.WinampMenu()->title(), QStringLiteral("WinAMP"));
  EXPECT_EQ(ItemTexts(f.WinampMenu()),
            (QStringList{QStringLiteral("PLAY"), QStringLiteral("STOP"), QStringLiteral("PAUSE"),
                         QStringLiteral("Prev Track"), QStringLiteral("Next Track")}));
  EXPECT_EQ(f.OtherMenu()->title(), QStringLiteral("その他"));
  EXPECT_EQ(ItemTexts(f.OtherMenu()), (QStringList{QStringLiteral("test"), QStringLiteral("ヘルプ"),
                                                   QStringLiteral("About..")}));
  EXPECT_FALSE(f.TestAction()->isVisible());
  EXPECT_EQ(f.M21()->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(f.Li1Popup()->title(), QStringLiteral("ポップアップ"));
  EXPECT_EQ(ItemTexts(f.Li1Popup()),
            (QStringList{QStringLiteral("ADD"), QStringLiteral("NEW"), QStringLiteral("-"),
                         QStringLiteral("ADD+カラオケ再生"), QStringLiteral("NEW+カラオケ再生"),
                         QStringLiteral("-"), QStringLiteral("プレイリストに追加")}));
  EXPECT_EQ(f.Li2Popup()->title(), QStringLiteral("ポップアップ２"));
  EXPECT_EQ(ItemTexts(f.Li2Popup()),
            (QStringList{QStringLiteral("ADD"), QStringLiteral("NEW"),
                         QStringLiteral("プレイリストをクリア"), QStringLiteral("-"),
                         QStringLiteral("ADD+カラオケ再生"), QStringLiteral("NEW+カラオケ再生")}));
  // The pop-ups are menus of the bar, hidden.
  QStringList visibleMenus;
  for (const QAction* a : f.menuBar()->actions())
    if (a->isVisible()) visibleMenus.append(a->text());
  EXPECT_EQ(visibleMenus, (QStringList{QStringLiteral("アプリケーション"), QStringLiteral("WinAMP"),
                                       QStringLiteral("その他")}));
  EXPECT_FALSE(f.Li1Popup()->menuAction()->isVisible());
  EXPECT_FALSE(f.Li2Popup()->menuAction()->isVisible());
}

TEST_F(MainWindow, ListColumnsCreatedAtStart) {
  MainForm& f = *form_;
  const TwipsScale& s = f.Scale();
  const QHeaderView* h1 = f.ListView1()->header();
  const QHeaderView* h2 = f.ListView2()->header();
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

TEST_F(MainWindow, ResizeRules) {
  MainForm& f = *form_;
  const TwipsScale& s = f.Scale();
  // Smaller than the minimum snaps back to it.
  f.resize(50, 50);
  EXPECT_EQ(f.OuterSizeTwips(), QSize(kMinOuterWidth, kMinOuterHeight));
  EXPECT_EQ(f.ListView1()->width(), s.ToPixelsX(10575));
  EXPECT_EQ(f.ListView2()->width(), s.ToPixelsX(2895));
  EXPECT_EQ(f.Command1()->x(), s.ToPixelsX(9720));
  EXPECT_EQ(f.Command5()->x(), s.ToPixelsX(9720));
  EXPECT_EQ(f.ClientArea()->height(), s.ToPixelsY(kDesignClientHeight));

  const QRect list1 = f.ListView1()->geometry();
  const QRect list2 = f.ListView2()->geometry();
  const QRect c1 = f.Command1()->geometry();
  const QRect c5 = f.Command5()->geometry();
  const QRect c6 = f.Command6()->geometry();
  const QRect c2 = f.Command2()->geometry();
  const QRect combo = f.Combo1()->geometry();
  const int wider = s.ToPixelsX(1000);
  const int taller = s.ToPixelsY(600);
  f.resize(f.width() + wider, f.height() + taller);
  // Edges are rounded to whole pixels: allow one pixel.
  EXPECT_NEAR(f.ListView1()->width() - list1.width(), wider, 1);
  EXPECT_NEAR(f.ListView1()->height() - list1.height(), taller, 1);
  EXPECT_EQ(f.ListView1()->pos(), list1.topLeft());
  EXPECT_NEAR(f.ListView2()->width() - list2.width(), wider, 1);
  EXPECT_EQ(f.ListView2()->height(), list2.height());
  EXPECT_NEAR(f.Command1()->x() - c1.x(), wider, 1);
  EXPECT_NEAR(f.Command5()->x() - c5.x(), wider, 1);
  EXPECT_EQ(f.Command1()->size(), c1.size());
  EXPECT_EQ(f.Command6()->geometry(), c6);  // the karaoke button stays
  EXPECT_EQ(f.Command2()->geometry(), c2);
  EXPECT_EQ(f.Combo1()->geometry(), combo);
  EXPECT_NEAR(f.OuterSizeTwips().width(), kMinOuterWidth + 1000, 15);
}

TEST_F(MainWindow, OuterGeometryRoundTrips) {
  form_->SetOuterGeometryTwips(1500, 900, 12345, 7005);
  const QSize outer = form_->OuterSizeTwips();
  EXPECT_NEAR(outer.width(), 12345, 15);
  EXPECT_NEAR(outer.height(), 7005, 15);
  EXPECT_EQ(form_->PositionTwips(), QPoint(1500, 900));
}

TEST_F(MainWindow, Check5ClickAndFolderChangeTurnRebuildOn) {
  MainForm& f = *form_;
  f.SetRebuildPending(false);
  QTest::mouseClick(f.Check5(), Qt::LeftButton);
  EXPECT_FALSE(f.Check5()->isChecked());
  EXPECT_TRUE(f.RebuildPending());
  f.SetRebuildPending(false);
  QTest::mouseClick(f.Check5(), Qt::LeftButton);  // back to on: still a change
  EXPECT_TRUE(f.RebuildPending());

  // A folder chosen in the tree, as a click does it: pending again, 絞り込み hidden.
  f.SetRebuildPending(false);
  f.Command4()->show();
  const QModelIndex rock = f.Dir1Model()->index(tmp_.filePath(QStringLiteral("music/rock")));
  ASSERT_TRUE(rock.isValid());
  f.Dir1()->setCurrentIndex(rock);
  EXPECT_EQ(f.Dir1Folder(), Music(QStringLiteral("rock")));
  EXPECT_TRUE(f.RebuildPending());
  EXPECT_FALSE(f.Command4()->isVisible());
  // A click on Check5 does not hide 絞り込み.
  f.Command4()->show();
  QTest::mouseClick(f.Check5(), Qt::LeftButton);
  EXPECT_TRUE(f.Command4()->isVisible());
}

TEST_F(MainWindow, Dir1ShowsFoldersOnlyWithoutHiddenOnes) {
  MainForm& f = *form_;
  QDir(tmp_.path()).mkpath(QStringLiteral("music/.hidden"));
  QFile file(tmp_.filePath(QStringLiteral("music/song.mp3")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(f.SetDir1Folder(Music()));
  EXPECT_EQ(f.Dir1Folder(), Music());
  EXPECT_TRUE(f.Dir1()->isHeaderHidden());
  const QModelIndex music = f.Dir1Model()->index(tmp_.filePath(QStringLiteral("music")));
  EXPECT_EQ(f.Dir1()->currentIndex(), music);
  f.Dir1Model()->fetchMore(music);
  EXPECT_TRUE(WaitFor([&] { return f.Dir1Model()->rowCount(music) == 1; }));
  EXPECT_EQ(f.Dir1Model()->fileName(f.Dir1Model()->index(0, 0, music)), QStringLiteral("rock"));
  for (int c = 1; c < f.Dir1Model()->columnCount(); ++c) EXPECT_TRUE(f.Dir1()->isColumnHidden(c));
  EXPECT_FALSE(f.SetDir1Folder(tmp_.filePath(QStringLiteral("no such folder"))));
  EXPECT_EQ(f.Dir1Folder(), Music());
}

TEST_F(MainWindow, DriveChangeMovesDir1OrSaysWhy) {
  MainForm& f = *form_;
  ASSERT_TRUE(f.SetDir1Folder(Music(QStringLiteral("rock"))));
  const QString root = f.Drives().value(0).Root;
  QList<DriveEntry> drives = f.Drives();
  const QString missing = QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("gone"))) +
                          QDir::separator();
  drives.append(DriveEntry{missing, QStringLiteral("x:")});
  f.SetDrivesForTesting(drives);
  // A drive that is not there: the message, Dir1 stays, Drive1 shows the drive chosen.
  f.Drive1()->setCurrentIndex(static_cast<int>(drives.size()) - 1);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, QStringLiteral("x:ドライブが準備されていません"));
  EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::Ok);
  EXPECT_EQ(f.Dir1Folder(), Music(QStringLiteral("rock")));
  EXPECT_EQ(f.Drive1()->currentIndex(), drives.size() - 1);
  // Back to the real drive: its last folder comes back.
  f.Drive1()->setCurrentIndex(0);
  EXPECT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(f.Dir1Folder(), Music(QStringLiteral("rock")));
  EXPECT_EQ(root, f.Drives().value(0).Root);
}

TEST_F(MainWindow, SavedFolderOnADriveThatIsNotReadyStopsLoadingSilently) {
  MainForm& f = *form_;
  ASSERT_TRUE(f.SetDir1Folder(Music(QStringLiteral("rock"))));
  QList<DriveEntry> drives = f.Drives();
  const QString missing = QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("gone"))) +
                          QDir::separator();
  drives.append(DriveEntry{missing, QStringLiteral("x:")});
  f.SetDrivesForTesting(drives);
  const int driveBefore = f.Drive1()->currentIndex();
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
  EXPECT_EQ(f.Drive1()->currentIndex(), driveBefore);
  EXPECT_EQ(f.Dir1Folder(), Music(QStringLiteral("rock")));
  EXPECT_TRUE(f.RebuildPending());
}

// The lists take one row height from their first row: it must not depend on whether that
// row holds Japanese text (drawn from a taller fallback font where the UI font has none).
TEST_F(MainWindow, RowHeightDoesNotDependOnTheFirstRowsText) {
  MainForm& f = *form_;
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
  for (auto [list, model] : {std::pair{f.ListView1(), f.Results()},
                             std::pair{f.ListView2(), f.Playlist()}}) {
    const int latin = firstRowHeight(list, model, "plain title");
    const int japanese = firstRowHeight(list, model, "\xE5\x90\x8D\xE5\x89\x8D\xEF\xBD\xB6\xEF\xBE\x9E");
    EXPECT_EQ(latin, japanese) << list->objectName().toStdString();
    EXPECT_GT(latin, 0);
  }
}

TEST_F(MainWindow, ColumnClicksSortAscendingThenAlternate) {
  MainForm& f = *form_;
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
  QHeaderView* header = f.ListView1()->header();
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

TEST_F(MainWindow, CommandsThatOpenTheDatabaseWaitForABuild) {
  MainForm& f = *form_;
  emit BuildActivity::Instance().RunningChanged(true);
  EXPECT_FALSE(f.Command3()->isEnabled());
  EXPECT_FALSE(f.Command4()->isEnabled());
  EXPECT_FALSE(f.BuildDatabaseAction()->isEnabled());
  EXPECT_FALSE(f.CsvExportAction()->isEnabled());
  EXPECT_TRUE(f.Combo1()->isEnabled());
  emit BuildActivity::Instance().RunningChanged(false);
  EXPECT_TRUE(f.Command3()->isEnabled());
  EXPECT_TRUE(f.Command4()->isEnabled());
  EXPECT_TRUE(f.BuildDatabaseAction()->isEnabled());
  EXPECT_TRUE(f.CsvExportAction()->isEnabled());
}

TEST_F(MainWindow, BuildCommandAsksFirstAndCancelDoesNothing) {
  MainForm& f = *form_;
  prompt_.answers.push_back(PromptAnswer::Cancel);
  f.BuildDatabaseAction()->trigger();
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, BuildCommandQuestion());
  EXPECT_FALSE(QFile::exists(QDir(ProgramFolder()).filePath(QStringLiteral("mp3db.txt"))));
  EXPECT_TRUE(f.RebuildPending());
}

TEST_F(MainWindow, HelpOpensTheManualBesideTheProgram) {
  QStringList opened;
  form_->SetOpenDocumentForTesting([&opened](const QString& path) {
    opened.append(path);
    return true;
  });
  form_->M21()->trigger();
  EXPECT_EQ(opened, QStringList{ManualPath()});
}

TEST_F(MainWindow, AboutShowsTheSplashWindow) {
  form_->M23()->trigger();
  Form1* about = Form1::Current();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  about->close();
  EXPECT_TRUE(WaitFor([] { return Form1::Current() == nullptr; }));
}

TEST_F(MainWindow, WinampLocatorKeepsThePathWhenCancelled) {
  MainForm& f = *form_;
  EXPECT_EQ(f.WinampPath(), QDir::toNativeSeparators(QStringLiteral("/usr/bin/audacious")));
  f.SetWinAmpAction()->trigger();  // the script has no file left: cancelled
  EXPECT_EQ(f.WinampPath(), QDir::toNativeSeparators(QStringLiteral("/usr/bin/audacious")));
  EXPECT_TRUE(prompt_.messages.empty());  // a path is set: no not-set message
  prompt_.files.push_back(QStringLiteral("/opt/player/audacious"));
  f.SetWinAmpAction()->trigger();
  EXPECT_EQ(f.WinampPath(), QDir::toNativeSeparators(QStringLiteral("/opt/player/audacious")));
  EXPECT_EQ(prompt_.fileDialogTitles.last(), apptexts::LocatorTitle());
}

TEST_F(MainWindow, ClosingSavesEmptiesTheListsAndEnds) {
  MainForm& f = *form_;
  f.Results()->AppendRow(DbFields{QStringLiteral("t"), QString(), QString(), QString(),
                                  QStringLiteral("/m/t.mp3")});
  f.Playlist()->AppendRow(DbFields{QStringLiteral("t"), QString(), QString(), QString(),
                                   QStringLiteral("/m/t.mp3")});
  const QString ini = SettingsFilePath();
  ASSERT_FALSE(QFile::exists(ini));
  QTest::mouseClick(f.Command1(), Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(ini));
  EXPECT_EQ(f.Results()->RowCount(), 0);
  EXPECT_EQ(f.Playlist()->RowCount(), 0);
  EXPECT_EQ(ended_, 1);
  EXPECT_FALSE(f.isVisible());
}

TEST_F(MainWindow, QuitMenuClosesTheSameWay) {
  form_->M100()->trigger();
  EXPECT_EQ(ended_, 1);
  EXPECT_TRUE(QFile::exists(SettingsFilePath()));
}

TEST_F(MainWindow, FailedSaveShowsNumberAndDescription) {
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
