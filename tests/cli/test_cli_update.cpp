// norvik-cli build as an update: the summary's files read and lines kept, --full, and a
// folder that the user running the build cannot list (through setpriv, as a user without
// root's rights), then can again; each update is compared with a full build.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "db/filestat.h"
#include "support/clirun.h"
#include "support/fileclock.h"
#include "support/files.h"
#include "support/tagbuilder.h"
#include "support/testpaths.h"

namespace norvik {
namespace {

using testing::CliPath;
using testing::CliRun;
using testing::ReadWholeFile;
using testing::TitledTrack;
using testing::WriteWholeFile;

void WaitForTheClockToPass(const QString& folder) { testing::WaitForTheFileClockToPass(folder); }

// "(R read, K kept)" of the summary line, or nothing.
QString ReadKept(const QByteArray& err) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("norvik-cli build: \\d+ files? in \\d+\\.\\d\\d s \\((\\d+ read, \\d+ kept)\\)\n$"))
          .match(QString::fromUtf8(err));
  return m.hasMatch() ? m.captured(1) : QStringLiteral("<no summary: ") + QString::fromUtf8(err) + u'>';
}

TEST(CliUpdate, TheSummarySaysWhatWasReadAndWhatKeptAndFullReadsEverything) {
  QTemporaryDir music, out;
  QDir(music.path()).mkpath(QStringLiteral("sub"));
  WriteWholeFile(music.filePath(QStringLiteral("one.mp3")), TitledTrack("One"));
  WriteWholeFile(music.filePath(QStringLiteral("sub/two.mp3")), TitledTrack("Two"));
  WriteWholeFile(music.filePath(QStringLiteral("sub/three.mp3")), TitledTrack("Three"));
  const QString db = out.filePath(QStringLiteral("mp3db.txt"));
  const QStringList build{QStringLiteral("build"), music.path(), QStringLiteral("--db"), db};
  WaitForTheClockToPass(music.path());
  CliRun r = testing::RunCli(build);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(ReadKept(r.err), QStringLiteral("3 read, 0 kept"));
  EXPECT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("mp3db.idx"))));
  const QByteArray first = ReadWholeFile(db);

  r = testing::RunCli(build);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(ReadKept(r.err), QStringLiteral("0 read, 3 kept"));
  EXPECT_TRUE(r.err.contains("norvik-cli build: 3 files in ")) << r.err.constData();
  EXPECT_EQ(ReadWholeFile(db), first);

  WriteWholeFile(music.filePath(QStringLiteral("sub/two.mp3")), TitledTrack("Two again"));
  WaitForTheClockToPass(music.path());
  r = testing::RunCli(build);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(ReadKept(r.err), QStringLiteral("1 read, 2 kept"));
  EXPECT_TRUE(ReadWholeFile(db).contains("Two again\t"));
  const QByteArray updated = ReadWholeFile(db);

  r = testing::RunCli(build + QStringList{QStringLiteral("--full")});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(ReadKept(r.err), QStringLiteral("3 read, 0 kept"));
  EXPECT_EQ(ReadWholeFile(db), updated);
}

#ifdef Q_OS_LINUX
// norvik-cli run as nobody, with a HOME of its own.
CliRun RunAsNobody(const QStringList& args, const QString& home) {
  const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
  qputenv("HOME", QFile::encodeName(home));
  return testing::RunCli(QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                     QStringLiteral("--clear-groups"), QStringLiteral("--"), CliPath()} +
                             args,
                         QString(), setpriv);
}

TEST(CliUpdate, AFolderThatCannotBeListedThenCanIsUpdatedAsAFullBuildWouldBe) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the build as another user (setpriv)";
  if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
    GTEST_SKIP() << "setpriv is not installed";
  QTemporaryDir music, out;
  for (const QString& dir : {music.path(), out.path()}) ::chmod(QFile::encodeName(dir).constData(), 0777);
  const QByteArray home = QFile::encodeName(out.filePath(QStringLiteral("home")));
  QDir().mkpath(QString::fromUtf8(home));
  ::chmod(home.constData(), 0777);
  QDir(music.path()).mkpath(QStringLiteral("locked/inner"));
  QDir(music.path()).mkpath(QStringLiteral("open"));
  for (const char* name : {"a.mp3", "locked/b.mp3", "locked/inner/c.mp3", "open/d.mp3", "open/e.mp3"})
    WriteWholeFile(music.filePath(QString::fromLatin1(name)), TitledTrack(name));
  const QString db = out.filePath(QStringLiteral("mp3db.txt"));
  const QString fullDb = out.filePath(QStringLiteral("full.txt"));
  // With h16db's stop on an unlistable folder, --keep-going goes on past it; a build
  // without that option goes on anyway.
  const CliRun help = testing::RunCli({QStringLiteral("build"), QStringLiteral("--help")});
  QStringList options{QStringLiteral("--db")};
  const bool keepGoing = help.out.contains("--keep-going") || help.err.contains("--keep-going");
  const auto build = [&](const QString& database, bool full) {
    QStringList args{QStringLiteral("build"), music.path(), QStringLiteral("--db"), database};
    if (keepGoing) args << QStringLiteral("--keep-going");
    if (full) args << QStringLiteral("--full");
    return RunAsNobody(args, QString::fromUtf8(home));
  };
  // Each update against a full build of the tree as it is, by the same user.
  const auto compare = [&](const char* what) {
    WaitForTheClockToPass(music.path());
    const CliRun update = build(db, false);
    const CliRun full = build(fullDb, true);
    EXPECT_EQ(update.exitCode, full.exitCode) << what << update.err.constData();
    EXPECT_TRUE(ReadWholeFile(db) == ReadWholeFile(fullDb)) << what << "\n"
                                                 << ReadWholeFile(db).constData() << "\n"
                                                 << ReadWholeFile(fullDb).constData();
    return ReadKept(update.err);
  };
  WaitForTheClockToPass(music.path());
  const CliRun first = build(db, false);
  ASSERT_EQ(first.exitCode, 0) << first.err.constData();
  EXPECT_EQ(ReadKept(first.err), QStringLiteral("5 read, 0 kept"));

  const QByteArray locked = QFile::encodeName(music.filePath(QStringLiteral("locked")));
  ASSERT_EQ(::chmod(locked.constData(), 0), 0);
  EXPECT_EQ(compare("locked"), QStringLiteral("0 read, 3 kept"));
  EXPECT_FALSE(ReadWholeFile(db).contains("locked"));
  ASSERT_EQ(::chmod(locked.constData(), 0755), 0);
  EXPECT_EQ(compare("readable again"), QStringLiteral("2 read, 3 kept"));
  EXPECT_TRUE(ReadWholeFile(db).contains("inner/c.mp3"));
}
#endif

}  // namespace
}  // namespace norvik
