// Where norvik-cli keeps the database when its own folder is not writable: a user (not root,
// whom no folder refuses) runs a copy of norvik-cli from a folder only root may write to.
// The build lands in the user's ~/.local/share/norvik and the search reads it there; nothing
// is written beside the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "support/clirun.h"
#include "support/testpaths.h"

namespace norvik {
namespace {

#ifndef Q_OS_WIN
constexpr int kUser = 65534;  // nobody

// norvik-cli as the user, with a home folder of its own and no XDG overrides.
testing::CliRun RunAsUser(const QString& program, const QString& home, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
    env.remove(QString::fromLatin1(v));
  env.insert(QStringLiteral("HOME"), home);
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(home);
  QStringList all{QStringLiteral("--reuid=%1").arg(kUser), QStringLiteral("--regid=%1").arg(kUser),
                  QStringLiteral("--clear-groups"), program};
  all += args;
  p.start(QStringLiteral("setpriv"), all);
  testing::CliRun run;
  if (!p.waitForStarted(30000) || !p.waitForFinished(120000)) return run;
  run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.out = p.readAllStandardOutput();
  run.err = p.readAllStandardError();
  return run;
}
#endif

TEST(CliFolders, ReadOnlyProgramFolderKeepsTheDatabaseInTheUsersDataFolder) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "the folder rule on Windows is checked by common_test_programfolder";
#else
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run norvik-cli as another user (setpriv)";
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  // Everyone may enter the tree; only root may write into prog/.
  ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther));
  QDir root(tmp.path());
  for (const char* sub : {"prog", "home", "music/日本の歌"})
    ASSERT_TRUE(root.mkpath(QString::fromUtf8(sub)));
  const QString program = tmp.filePath(QStringLiteral("prog/norvik-cli"));
  ASSERT_TRUE(QFile::copy(testing::CliPath(), program));
  const QString song = tmp.filePath(QStringLiteral("music/日本の歌/さくら.mp3"));
  ASSERT_TRUE(QFile::copy(
      testing::Id3TestDataDir() + QStringLiteral("/jpsonic-v2.4-Mp3tag2.9.7.mp3"), song));
  const QString home = tmp.filePath(QStringLiteral("home"));
  ASSERT_EQ(chown(QFile::encodeName(home).constData(), kUser, kUser), 0);

  const testing::CliRun build =
      RunAsUser(program, home, {QStringLiteral("build"), tmp.filePath(QStringLiteral("music"))});
  ASSERT_EQ(build.exitCode, 0) << build.err.constData();
  const QString db = home + QStringLiteral("/.local/share/norvik/mp3db.txt");
  EXPECT_TRUE(QFileInfo(db).isFile()) << "the database is not in ~/.local/share/norvik";
  EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("prog/mp3db.txt"))));
  const QDir prog(tmp.filePath(QStringLiteral("prog")));
  EXPECT_EQ(prog.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("norvik-cli")})
      << "nothing is written beside the program";
  EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.config/norvik/mp3db.txt")));

  const testing::CliRun search = RunAsUser(program, home,
                                           {QStringLiteral("search"), QStringLiteral("さくら"),
                                            QStringLiteral("--fields"), QStringLiteral("file")});
  ASSERT_EQ(search.exitCode, 0) << search.err.constData();
  EXPECT_TRUE(search.out.trimmed().endsWith(QFile::encodeName(song))) << search.out.constData();
#endif
}

}  // namespace
}  // namespace norvik
