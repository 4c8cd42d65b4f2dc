// The main window's start: the first start without a settings file (question, locator,
// placement, defaults), the settings saved at closing and restored at the next start, the
// database reused or not, the saved window state, a settings file that stops loading, and a
// second start of the program while one runs.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/apptexts.h"
#include "app/mainlayout.h"
#include "app/mainwindow_ui.h"
#include "app/singleinstance.h"
#include "app/splashwindow_ui.h"
#include "common/codepage.h"
#include "common/programfolder.h"
#include "savedsettingsfixture.h"
#include "db/filecontrol.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "support/startedwindow.h"
#include "support/testpaths.h"

namespace norvik {
namespace {

using namespace mainlayout;
using testing::ScriptedPrompt;

class Startup : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test starts a window against the
  // real program folder. The "prog" folder has to exist before the tests write into it.
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    QDir root(tmp_.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("prog")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("music/rock")));
    SetProgramFolderForTesting(tmp_.filePath(QStringLiteral("prog")));
  }
  // Runs before tmp_ is destroyed. The override goes back to empty because it would otherwise
  // still name this test's folder after its removal.
  void TearDown() override {
    if (SplashWindow* splash = SplashWindow::Current()) splash->close();
    SetProgramFolderForTesting(QString());
  }

  // A new window started as the program starts it (without the splash unless asked).
  std::unique_ptr<MainWindow> StartWindow(ScriptedPrompt& prompt, bool splash = false) {
    testing::WindowStart how;
    how.splash = splash;
    return testing::StartMainWindow(prompt, how);
  }
  void WriteSettings(const QStringList& lines) const {
    QFile f(SettingsFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString& line : lines) f.write(ToFileText(line) + QByteArray("\r\n"));
  }
  void WriteDatabase(const QString& firstPath) const {
    QFile f(DatabasePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ToFileText(QString(QStringLiteral("t\ta\tb\tc\t") + firstPath)) + QByteArray("\r\n"));
  }
  QString Music(const QString& sub = QString()) const {
    return QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("music")) +
                                    (sub.isEmpty() ? QString() : QLatin1Char('/') + sub));
  }

  QTemporaryDir tmp_;
};

TEST_F(Startup, FirstStartAsksForThePlayerAndOpensAtTheTopLeft) {
  ScriptedPrompt prompt;  // the file dialog is cancelled
  auto window = StartWindow(prompt, /*splash=*/true);
  // The splash is up, in front of the window.
  ASSERT_NE(SplashWindow::Current(), nullptr);
  EXPECT_TRUE(SplashWindow::Current()->isVisible());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->PositionTwips(), QPoint(0, 0));
  EXPECT_EQ(window->OuterSizeTwips(), QSize(kMinOuterWidth, kMinOuterHeight));

  ASSERT_EQ(prompt.messages.size(), 2u);
  // The texts name the platform's player.
#ifdef Q_OS_WIN
  EXPECT_EQ(prompt.messages[0].text,
            QStringLiteral("初期設定をします。WINAMP の実行ファイルの場所を指定してください"));
#else
  EXPECT_EQ(prompt.messages[0].text,
            QStringLiteral("初期設定をします。Audacious の実行ファイルの場所を指定してください"));
#endif
  EXPECT_EQ(prompt.messages[0].title, QStringLiteral("初期設定"));
  EXPECT_EQ(prompt.messages[0].buttons, PromptButtons::Ok);
  ASSERT_EQ(prompt.fileDialogTitles.size(), 1);
#ifdef Q_OS_WIN
  EXPECT_EQ(prompt.fileDialogTitles[0], QStringLiteral("WINAMP.exeのある場所を設定してください"));
#else
  EXPECT_EQ(prompt.fileDialogTitles[0], QStringLiteral("Audaciousのある場所を設定してください"));
#endif
  // Any program: the table's players found on PATH first on Linux.
#ifdef Q_OS_WIN
  EXPECT_EQ(prompt.fileDialogFilters[0], QStringLiteral("プログラム (*.exe)"));
#else
  EXPECT_TRUE(prompt.fileDialogFilters[0].endsWith(QStringLiteral("プログラム (*)")))
      << prompt.fileDialogFilters[0].toStdString();
#endif
#ifdef Q_OS_WIN
  EXPECT_EQ(prompt.messages[1].text,
            QStringLiteral("WINAMPは設定されていません。後で設定するには設定メニューを利用してください"));
#else
  EXPECT_EQ(
      prompt.messages[1].text,
      QStringLiteral("Audaciousは設定されていません。後で設定するには設定メニューを利用してください"));
#endif
  EXPECT_TRUE(window->PlayerPath().isEmpty());

  // The defaults of a first start.
  EXPECT_TRUE(window->KeywordHistory().isEmpty());
  EXPECT_TRUE(window->modeButtons(MatchMode::Partial)->isChecked());
  EXPECT_TRUE(window->subfoldersCheck()->isChecked());
  EXPECT_TRUE(window->foldingCheck()->isChecked());
  EXPECT_TRUE(window->RebuildPending());
  EXPECT_FALSE(window->narrowButton()->isVisible());
  // Typing goes to the keyword box.
  const QWidget* focus = window->focusWidget();
  EXPECT_TRUE(focus == window->keywordBox() || focus == window->keywordBox()->lineEdit())
      << (focus ? focus->metaObject()->className() : "none");
  EXPECT_EQ(window->SearchFolder(), QDir::toNativeSeparators(QDir::currentPath()));
  EXPECT_TRUE(window->Csv().FileName.isEmpty());
  EXPECT_EQ(window->Csv().ItemNames, QStringList{QString()});

  // Closing saves; the next start asks again, since no player was chosen.
  window->close();
  ASSERT_TRUE(QFile::exists(SettingsFilePath()));
  ScriptedPrompt again;
  again.files.push_back(QStringLiteral("/usr/bin/audacious"));
  auto second = StartWindow(again);
  ASSERT_EQ(again.messages.size(), 1u);  // the question; a player was chosen this time
  EXPECT_EQ(again.messages[0].title, QStringLiteral("初期設定"));
  EXPECT_EQ(second->PlayerPath(), QDir::toNativeSeparators(QStringLiteral("/usr/bin/audacious")));
  second->close();
  ScriptedPrompt third;
  auto last = StartWindow(third);
  EXPECT_TRUE(third.messages.empty());
  EXPECT_TRUE(third.fileDialogTitles.isEmpty());
  EXPECT_EQ(last->PlayerPath(), QDir::toNativeSeparators(QStringLiteral("/usr/bin/audacious")));
}

TEST_F(Startup, EverySettingComesBackAtTheNextStart) {
  ScriptedPrompt prompt;
  prompt.files.push_back(QStringLiteral("/opt/player/audacious"));
  auto window = StartWindow(prompt);
  ASSERT_TRUE(window->SetSearchFolder(Music(QStringLiteral("rock"))));
  window->subfoldersCheck()->setChecked(false);
  window->foldingCheck()->setChecked(false);
  window->modeButtons(MatchMode::Prefix)->setChecked(true);
  window->fieldChecks(kDbTitle)->setChecked(false);
  window->fieldChecks(kDbAlbum)->setCheckState(Qt::PartiallyChecked);
  window->fieldChecks(kDbPath)->setChecked(true);
  QStringList history;
  for (int i = 1; i <= 50; ++i) history.append(QStringLiteral("word %1").arg(i));
  history[3] = QStringLiteral("a > b <KeyWd>c");
  for (int i = 49; i >= 0; --i) {
    window->keywordBox()->lineEdit()->setText(history[i]);
    window->RunSearch(SearchMode::Narrow);  // an empty list: only the history changes
  }
  ASSERT_EQ(window->KeywordHistory(), history);
  CsvSettings csv;
  csv.FileName = tmp_.filePath(QStringLiteral("out.csv"));
  csv.Separator = 1;
  csv.Quote = 1;
  csv.ItemNames = {QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Album"),
                   QStringLiteral("Comment"), QStringLiteral("File"), QStringLiteral("Path")};
  csv.ItemChecks = {1, 0, 1, 0, 1, 1};
  window->SetCsv(csv);
  // A size the test's screen holds (offscreen: 800 x 600 pixels); larger sizes are bounded
  // by the screen at the start (wtest_screenfit).
  window->SetOuterGeometryTwips(1500, 900, 11400, 6600);
  window->close();

  ScriptedPrompt next;
  auto restored = StartWindow(next);
  EXPECT_TRUE(next.messages.empty());
  EXPECT_EQ(restored->PlayerPath(),
            QDir::toNativeSeparators(QStringLiteral("/opt/player/audacious")));
  EXPECT_EQ(restored->SearchFolder(), Music(QStringLiteral("rock")));
  EXPECT_EQ(restored->driveList()->currentIndex(),
            DriveIndexForFolder(restored->Drives(), Music(QStringLiteral("rock"))));
  EXPECT_FALSE(restored->subfoldersCheck()->isChecked());
  EXPECT_FALSE(restored->foldingCheck()->isChecked());
  for (const MatchMode mode : kButtonModes)
    EXPECT_EQ(restored->modeButtons(mode)->isChecked(), mode == MatchMode::Prefix)
        << static_cast<int>(mode);
  EXPECT_EQ(restored->fieldChecks(kDbTitle)->checkState(), Qt::Unchecked);
  EXPECT_EQ(restored->fieldChecks(kDbArtist)->checkState(), Qt::Checked);
  EXPECT_EQ(restored->fieldChecks(kDbAlbum)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(restored->fieldChecks(kDbComment)->checkState(), Qt::Checked);
  EXPECT_EQ(restored->fieldChecks(kDbPath)->checkState(), Qt::Checked);
  EXPECT_EQ(restored->KeywordHistory(), history);
  EXPECT_TRUE(restored->keywordBox()->lineEdit()->text().isEmpty());
  EXPECT_EQ(restored->Csv(), csv);
  EXPECT_EQ(restored->PositionTwips(), QPoint(1500, 900));
  EXPECT_NEAR(restored->OuterSizeTwips().width(), 11400, 15);
  EXPECT_NEAR(restored->OuterSizeTwips().height(), 6600, 15);
  EXPECT_FALSE(restored->isMaximized());
  // The narrows above built an empty database: no first line ties it to the folder.
  EXPECT_TRUE(restored->RebuildPending());
}

// A settings file saved by the window of an earlier build: every control and value comes
// back from it, and closing saves the same file again.
TEST_F(Startup, SettingsSavedByAnEarlierBuildComeBack) {
  ASSERT_TRUE(testing::PlaceSavedSettingsFixture(SettingsFilePath()));
  const Settings saved = testing::SavedSettingsFixtureValues();
#ifdef Q_OS_WIN
  // The saved folder is a POSIX path, which names no folder here: the load stops at the
  // folder (the values before it stay applied) and the window keeps its start folder.
  const bool folderComesBack = false;
#else
  const QString folder = testing::SavedSettingsFixtureFolder();
  const bool madeFolder = !QFileInfo(folder).isDir();
  ASSERT_TRUE(QDir().mkpath(folder));
  const bool folderComesBack = true;
#endif
  ScriptedPrompt prompt;
  auto window = StartWindow(prompt);
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_TRUE(prompt.fileDialogTitles.isEmpty());  // the player is known
  EXPECT_EQ(window->PlayerPath(), saved.PlayerPath);
  if (folderComesBack) {
    EXPECT_EQ(window->SearchFolder(), saved.SearchFolder);
  }
  EXPECT_EQ(window->subfoldersCheck()->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(window->foldingCheck()->checkState(), Qt::Unchecked);
  const Qt::CheckState fields[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked,
                                   Qt::Checked};
  for (int i = 0; i < kDbFieldCount; ++i)
    EXPECT_EQ(window->fieldChecks(static_cast<DbField>(i))->checkState(), fields[i]) << i;
  for (const MatchMode mode : kButtonModes)
    EXPECT_EQ(window->modeButtons(mode)->isChecked(), mode == MatchMode::Prefix)
        << static_cast<int>(mode);
  EXPECT_EQ(window->KeywordHistory(), saved.KeywordHistory);
  EXPECT_EQ(window->Csv(), saved.Csv);
  EXPECT_EQ(window->PositionTwips(), QPoint(saved.X, saved.Y));
  EXPECT_NEAR(window->OuterSizeTwips().width(), saved.Width, 15);
  EXPECT_NEAR(window->OuterSizeTwips().height(), saved.Height, 15);
  EXPECT_FALSE(window->isMaximized());
  EXPECT_FALSE(window->isMinimized());
  const QString startFolder = window->SearchFolder();
  window->close();

  QFile written(SettingsFilePath());
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  QByteArray expected = testing::SavedSettingsFixtureBytes();
  if (!folderComesBack) {
    expected.replace(ToFileText(QString(QStringLiteral("<SerchPath>") + saved.SearchFolder)),
                     ToFileText(QString(QStringLiteral("<SerchPath>") + startFolder)));
  }
  EXPECT_EQ(written.readAll(), expected);
#ifndef Q_OS_WIN
  if (madeFolder) {
    QDir().rmdir(folder);
    QDir().rmdir(QFileInfo(folder).absolutePath());
  }
#endif
}

TEST_F(Startup, DatabaseOfTheSavedFolderIsReused) {
  WriteSettings({QStringLiteral("<Application>/usr/bin/audacious"),
                 QStringLiteral("<SerchPath>") + Music()});
  WriteDatabase(Music(QStringLiteral("rock")) + QDir::separator() + QStringLiteral("x.mp3"));
  ScriptedPrompt prompt;
  auto window = StartWindow(prompt);
  EXPECT_EQ(window->SearchFolder(), Music());
  EXPECT_FALSE(window->RebuildPending());
}

TEST_F(Startup, DatabaseOfAnotherFolderIsRebuilt) {
  WriteSettings({QStringLiteral("<Application>/usr/bin/audacious"),
                 QStringLiteral("<SerchPath>") + Music(QStringLiteral("rock"))});
  WriteDatabase(Music() + QDir::separator() + QStringLiteral("x.mp3"));
  ScriptedPrompt prompt;
  auto window = StartWindow(prompt);
  EXPECT_EQ(window->SearchFolder(), Music(QStringLiteral("rock")));
  EXPECT_TRUE(window->RebuildPending());
}

// A program folder that is not writable: files an earlier version kept in the older
// per-user folder are read from there (the settings, and the database the first search
// uses), until the next complete write puts each in its own folder and removes the copy.
TEST_F(Startup, FilesOfAnEarlierVersionAreReadUntilTheNextWriteMovesThem) {
  QDir root(tmp_.path());
  for (const char* sub : {"local", "config", "older"})
    ASSERT_TRUE(root.mkpath(QString::fromLatin1(sub)));
  const auto in = [this](const char* sub, const QString& name) {
    return QDir::toNativeSeparators(
        tmp_.filePath(QString::fromLatin1(sub) + QLatin1Char('/') + name));
  };
  SetFileFoldersForTesting({QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("local"))),
                            QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("config"))),
                            QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("older")))});
  const QString ini = QFileInfo(SettingsFilePath()).fileName();
  const QString db = QStringLiteral("mp3db.txt");
  const QString rock = Music(QStringLiteral("rock"));
  {
    QFile f(in("older", ini));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ToFileText(QString(QStringLiteral("<Application>/usr/bin/audacious\r\n<SerchPath>") +
                               rock + QStringLiteral("\r\n"))));
    QFile d(in("older", db));
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write(ToFileText(QString(QStringLiteral("古い曲\ta\tb\tc\t") + rock + QDir::separator() +
                               QStringLiteral("old.mp3"))) +
            QByteArray("\r\n"));
  }

  ScriptedPrompt prompt;
  auto window = StartWindow(prompt);
  EXPECT_TRUE(prompt.fileDialogTitles.isEmpty()) << "the older settings name the player";
  EXPECT_EQ(window->PlayerPath(), QStringLiteral("/usr/bin/audacious"));
  EXPECT_EQ(window->SearchFolder(), rock);
  EXPECT_FALSE(window->RebuildPending()) << "the older database belongs to the saved folder";
  window->keywordBox()->lineEdit()->setText(QStringLiteral("古い曲"));
  window->RunSearch(SearchMode::NewSearch);
  ASSERT_EQ(window->Results()->RowCount(), 1) << "the first search reads the older database";
  EXPECT_FALSE(QFileInfo::exists(in("local", db))) << "a search writes no database";
  window->close();
  // Closing wrote the settings into their own folder; the older copy is gone.
  EXPECT_TRUE(QFileInfo::exists(in("config", ini)));
  EXPECT_FALSE(QFileInfo::exists(in("older", ini)));
  EXPECT_FALSE(QFileInfo::exists(in("local", ini)));
  EXPECT_TRUE(QFileInfo::exists(in("older", db))) << "the database was not written yet";

  // The next build writes the database into the local folder and removes the older one
  // with its index.
  {
    QFile idx(in("older", QStringLiteral("mp3db.idx")));
    ASSERT_TRUE(idx.open(QIODevice::WriteOnly));
  }
  ScriptedPrompt next;
  auto again = StartWindow(next);
  EXPECT_EQ(again->SearchFolder(), rock);
  ASSERT_TRUE(again->SetSearchFolder(Music()));  // another folder: the search rebuilds
  again->keywordBox()->lineEdit()->setText(QStringLiteral("古い曲"));
  again->RunSearch(SearchMode::NewSearch);
  EXPECT_TRUE(QFileInfo::exists(in("local", db)));
  EXPECT_FALSE(QFileInfo::exists(in("older", db)));
  EXPECT_FALSE(QFileInfo::exists(in("older", QStringLiteral("mp3db.idx"))));
  EXPECT_TRUE(QFileInfo::exists(in("local", QStringLiteral("mp3db.idx")))) << "the index goes with it";
  EXPECT_EQ(again->Results()->RowCount(), 0) << "the new database holds the folder's files: none";
}

TEST_F(Startup, MissingSavedFolderStopsLoadingThere) {
  const QString start = QDir::toNativeSeparators(QDir::currentPath());
  WriteSettings({QStringLiteral("<Application>/usr/bin/audacious"),
                 QStringLiteral("<SerchPath>") + Music(QStringLiteral("gone")),
                 QStringLiteral("<KeyWd>kept\t")});
  WriteDatabase(start + QDir::separator() + QStringLiteral("x.mp3"));  // would fit the start folder
  ScriptedPrompt prompt;
  auto window = StartWindow(prompt);
  EXPECT_EQ(window->KeywordHistory(), QStringList{QStringLiteral("kept")});
  EXPECT_EQ(window->driveList()->currentIndex(),
            DriveIndexForFolder(window->Drives(), Music(QStringLiteral("gone"))));
  EXPECT_NE(window->SearchFolder(), Music(QStringLiteral("gone")));
  EXPECT_TRUE(window->RebuildPending());
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(Startup, ValueThatCannotBeReadStopsLoadingSilently) {
  WriteSettings({QStringLiteral("<Application>/usr/bin/audacious"),
                 QStringLiteral("<SerchPath>") + Music(),
                 QStringLiteral("<Recursive>0"),
                 QStringLiteral("<CkValue6>not a number"),
                 QStringLiteral("<KeyWd>lost\t")});
  WriteDatabase(Music() + QDir::separator() + QStringLiteral("x.mp3"));
  ScriptedPrompt prompt;
  auto window = StartWindow(prompt);
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_FALSE(window->subfoldersCheck()->isChecked());  // read before the bad line
  EXPECT_TRUE(window->KeywordHistory().isEmpty());  // after it
  EXPECT_NE(window->SearchFolder(), Music());       // the folder restore is skipped
  EXPECT_TRUE(window->RebuildPending());
}

TEST_F(Startup, SavedWindowState) {
  {
    WriteSettings({QStringLiteral("<Application>/a"), QStringLiteral("<Width>20000"),
                   QStringLiteral("<Height>9000"), QStringLiteral("<X>300"), QStringLiteral("<Y>300"),
                   QStringLiteral("<WState>2")});
    ScriptedPrompt prompt;
    auto window = StartWindow(prompt);
    EXPECT_TRUE(window->isMaximized());
  }
  {
    // Closed while minimized: the design size, not the saved one.
    WriteSettings({QStringLiteral("<Application>/a"), QStringLiteral("<Width>20000"),
                   QStringLiteral("<Height>9000"), QStringLiteral("<X>300"), QStringLiteral("<Y>300"),
                   QStringLiteral("<WState>1")});
    ScriptedPrompt prompt;
    auto window = StartWindow(prompt);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->OuterSizeTwips(), QSize(kMinOuterWidth, kMinOuterHeight));
  }
  {
    // A saved size below the minimum opens at the minimum.
    WriteSettings({QStringLiteral("<Application>/a"), QStringLiteral("<Width>2000"),
                   QStringLiteral("<Height>900"), QStringLiteral("<X>450"), QStringLiteral("<Y>150"),
                   QStringLiteral("<WState>0")});
    ScriptedPrompt prompt;
    auto window = StartWindow(prompt);
    EXPECT_EQ(window->OuterSizeTwips(), QSize(kMinOuterWidth, kMinOuterHeight));
    EXPECT_EQ(window->PositionTwips(), QPoint(450, 150));
  }
}

TEST_F(Startup, SecondStartEndsSilentlyAndTouchesNothing) {
  const QString exe = testing::ProgramPath(QStringLiteral("norvik"));
  // The test target depends on the program, so it is always there.
  ASSERT_TRUE(QFileInfo::exists(exe)) << qPrintable(exe);
  const QString canonical = QFileInfo(exe).canonicalFilePath();
  const QString ini = QFileInfo(canonical).absolutePath() + QStringLiteral("/norvik.ini");
  const auto stamp = [&ini] {
    const QFileInfo info(ini);
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
  };
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

  const qint64 before = stamp();
  {
    SingleInstance running(InstanceLockPath(canonical, QDir::homePath()));
    ASSERT_TRUE(running.TryAcquire());
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(exe, {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(stamp(), before);
  }
  // Without a running instance the program does start: it takes the lock (its process id
  // in the lock file) and keeps running until closed.
  QProcess first;
  first.setProcessEnvironment(env);
  first.start(exe, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  const QString lock = InstanceLockPath(canonical, QDir::homePath());
  const QByteArray pid = QByteArray::number(first.processId());
  EXPECT_TRUE(testing::WaitFor([&] {
    QFile f(lock);
    return first.state() != QProcess::Running ||
           (f.open(QIODevice::ReadOnly) && f.readLine().trimmed() == pid);
  }, 30000)) << "the lock holds the first start's process id";
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(10000);
}

}  // namespace
}  // namespace norvik
