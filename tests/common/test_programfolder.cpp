// The program-folder rule: both files beside a writable executable; otherwise the database
// in the local application data and the settings in the per-user settings folder, always so
// in an installed build; a file an earlier version kept in the older folder is read from
// there until the next complete write, which removes the older copy.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "common/programfolder.h"
#include "common/settingsfolder.h"

namespace norvik {
namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

TEST(ProgramFolderRule, EachCaseOfTheExecutablesFolder) {
  struct Case {
    const char* what;
    bool writable;
    bool installed;
    bool besideExecutable;
  } cases[] = {
      {"writable folder", true, false, true},
      {"read-only folder", false, false, false},
      {"installed build, folder writable (root)", true, true, false},
      {"installed build, read-only folder", false, true, false},
  };
  for (const Case& c : cases) {
    FolderFacts facts;
    facts.ExecutableFolder = Native(QStringLiteral("/opt/norvik/bin"));
    facts.ExecutableFolderWritable = c.writable;
    facts.InstalledBuild = c.installed;
    facts.LocalData = QStringLiteral("/home/u/.local/share/norvik");
    facts.SettingsData = QStringLiteral("/home/u/.config/norvik");
    facts.OlderData = QStringLiteral("/home/u/.local/share/norvik-older");
    const FileFolders f = ChooseFileFolders(facts);
    if (c.besideExecutable) {
      EXPECT_EQ(f.Database, facts.ExecutableFolder) << c.what;
      EXPECT_EQ(f.Settings, facts.ExecutableFolder) << c.what;
      EXPECT_TRUE(f.Older.isEmpty()) << c.what << ": nothing moved, nothing to read elsewhere";
    } else {
      EXPECT_EQ(f.Database, Native(facts.LocalData)) << c.what;
      EXPECT_EQ(f.Settings, Native(facts.SettingsData)) << c.what;
      EXPECT_EQ(f.Older, Native(facts.OlderData)) << c.what;
    }
  }
}

// The per-user folders are the platform's own: Windows keeps the database in the local
// application data and the settings in the roaming one; Linux keeps them under the XDG data
// and configuration folders.
TEST(ProgramFolderRule, PerUserFoldersOfThisPlatform) {
  const QString app = QCoreApplication::applicationName();
  const QString local = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  const QString settings = PerUserSettingsLocation();
  const QString older = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#ifdef Q_OS_WIN
  const QString localAppData = qEnvironmentVariable("LOCALAPPDATA");
  const QString roaming = qEnvironmentVariable("APPDATA");
  ASSERT_FALSE(localAppData.isEmpty());
  ASSERT_FALSE(roaming.isEmpty());
  EXPECT_EQ(Native(local), Native(localAppData + QLatin1Char('/') + app));
  EXPECT_EQ(Native(settings), Native(roaming + QLatin1Char('/') + app));
  EXPECT_NE(Native(local), Native(settings));
  EXPECT_EQ(Native(older),
            Native(settings));  // the settings stay where they were; the database moves
#else
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QByteArray savedData = qgetenv("XDG_DATA_HOME");
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
  const QString xdgLocal = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  const QString xdgSettings = PerUserSettingsLocation();
  const QString xdgOlder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (savedData.isNull())
    qunsetenv("XDG_DATA_HOME");
  else
    qputenv("XDG_DATA_HOME", savedData);
  if (savedConfig.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", savedConfig);
  EXPECT_EQ(xdgLocal, home.filePath(QStringLiteral("data/")) + app);
  EXPECT_EQ(xdgSettings, home.filePath(QStringLiteral("config/")) + app);
  EXPECT_EQ(xdgOlder, xdgLocal);  // the database stays where it was; the settings move
  EXPECT_FALSE(local.isEmpty());
  EXPECT_FALSE(settings.isEmpty());
  EXPECT_FALSE(older.isEmpty());
#endif
}

// The executable's path comes from the system, without the application object, and names
// the same file Qt's application object names (both resolve every link), so the program
// folder, the settings file's name and the manual's folder are what they were.
TEST(ProgramFolderRule, ExecutablePathIsTheApplicationsFile) {
  const QString path = ExecutablePath();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(QFileInfo(path).isAbsolute()) << qPrintable(path);
  EXPECT_FALSE(path.contains(QLatin1Char('\\'))) << "names joined by /: " << qPrintable(path);
  const QFileInfo qt(QCoreApplication::applicationFilePath());
  EXPECT_EQ(QFileInfo(path).canonicalFilePath(), qt.canonicalFilePath());
  EXPECT_EQ(ExecutableBaseName(), qt.completeBaseName());
}

class OlderCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    for (const char* sub : {"local", "config", "older"})
      ASSERT_TRUE(QDir(tmp_.path()).mkpath(QString::fromLatin1(sub)));
    SetFileFoldersForTesting({Folder("local"), Folder("config"), Folder("older")});
  }
  void TearDown() override { SetProgramFolderForTesting(QString()); }

  QString Folder(const char* sub) const { return Native(tmp_.filePath(QString::fromLatin1(sub))); }
  QString In(const char* sub, const QString& name) const {
    return Native(tmp_.filePath(QString::fromLatin1(sub) + QLatin1Char('/') + name));
  }
  static void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }

  QTemporaryDir tmp_;
};

TEST_F(OlderCopies, ReadFromTheOlderFolderOnlyWhileTheNewPlaceHasNone) {
  const QString db = QStringLiteral("mp3db.txt");
  // Neither: the new place (what a first write creates).
  EXPECT_EQ(PathToRead(ProgramFolder(), db), In("local", db));
  // Only the older copy: read from there.
  Put(In("older", db), "old\r\n");
  EXPECT_EQ(PathToRead(ProgramFolder(), db), In("older", db));
  // A folder of that name is no file to read.
  ASSERT_TRUE(QDir().mkpath(In("older", QStringLiteral("x.ini"))));
  EXPECT_EQ(PathToRead(SettingsFolder(), QStringLiteral("x.ini")),
            In("config", QStringLiteral("x.ini")));
  // Both: the new one wins.
  Put(In("local", db), "new\r\n");
  EXPECT_EQ(PathToRead(ProgramFolder(), db), In("local", db));
}

TEST_F(OlderCopies, CompleteWriteRemovesTheOlderCopyAndItsCompanions) {
  const QString db = QStringLiteral("mp3db.txt");
  const QString idx = QStringLiteral("mp3db.idx");
  Put(In("older", db), "old\r\n");
  Put(In("older", idx), "index");
  Put(In("older", QStringLiteral("mp3db.txt.bak")), "the user's own copy");
  // No new file yet (a failed write): the older copy is all there is, so it stays.
  EXPECT_FALSE(RemoveOlderCopies(ProgramFolder(), {db, idx}));
  EXPECT_TRUE(QFileInfo::exists(In("older", db)));
  EXPECT_TRUE(QFileInfo::exists(In("older", idx)));

  Put(In("local", db), "new\r\n");
  EXPECT_TRUE(RemoveOlderCopies(ProgramFolder(), {db, idx}));
  EXPECT_FALSE(QFileInfo::exists(In("older", db)));
  EXPECT_FALSE(QFileInfo::exists(In("older", idx)));
  EXPECT_TRUE(QFileInfo::exists(In("older", QStringLiteral("mp3db.txt.bak"))))
      << "only the names that belong to the database go";
  EXPECT_TRUE(QFileInfo::exists(In("local", db)));
  EXPECT_EQ(PathToRead(ProgramFolder(), db), In("local", db));
}

TEST_F(OlderCopies, OlderFolderThatIsTheNewOneKeepsItsFile) {
  // Linux keeps the database where earlier versions did, Windows the settings: the file is
  // in its place already and must never be taken for an older copy.
  SetFileFoldersForTesting({Folder("local"), Folder("config"), Folder("local") + QLatin1Char('/')});
  const QString db = QStringLiteral("mp3db.txt");
  Put(In("local", db), "rows\r\n");
  EXPECT_EQ(PathToRead(ProgramFolder(), db), In("local", db));
  EXPECT_TRUE(RemoveOlderCopies(ProgramFolder(), {db}));
  EXPECT_TRUE(QFileInfo::exists(In("local", db)));
}

TEST_F(OlderCopies, WritableProgramFolderHasNoOlderFolder) {
  SetProgramFolderForTesting(Folder("local"));
  const QString db = QStringLiteral("mp3db.txt");
  Put(In("older", db), "old\r\n");
  EXPECT_EQ(ProgramFolder(), Folder("local"));
  EXPECT_EQ(SettingsFolder(), Folder("local"));
  EXPECT_EQ(PathToRead(ProgramFolder(), db), In("local", db));
  Put(In("local", db), "new\r\n");
  EXPECT_TRUE(RemoveOlderCopies(ProgramFolder(), {db}));
  EXPECT_TRUE(QFileInfo::exists(In("older", db))) << "a folder that is not the older one";
}

}  // namespace
}  // namespace norvik
