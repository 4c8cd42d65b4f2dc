// norvik-cli build, run as a user would: the database it writes, its options, a missing
// folder, quiet standard error when it is no terminal, and Ctrl+C.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#ifndef Q_OS_WIN
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include "common/codepage.h"
#include "support/buildpause.h"
#include "support/clirun.h"
#include "support/files.h"
#include "support/tagbuilder.h"
#include "support/testpaths.h"

namespace norvik {
namespace {

using testing::BuildPause;
using testing::CliPath;
using testing::CliRun;
using testing::ReadWholeFile;
using testing::TitledTrack;
using testing::WriteWholeFile;

// Runs the real norvik-cli with "build" as a separate process over temporary folders of tiny
// tagged tracks, then checks its exit status, its standard error and the database file it wrote.
// The fixture keeps the music and the database in two folders, so what a build leaves behind can
// be listed on its own. The Linux tests act on a build that is still running: they make a large
// tree, wait through /proc until the process handles SIGINT and has its new database open, and
// then interrupt it, start a rival or kill it. They skip themselves when the build ends before
// that point.
CliRun RunCli(const QStringList& args, const QString& program = CliPath()) {
  return testing::RunCli(QStringList{QStringLiteral("build")} + args, QString(), program);
}

// Gives the database's lines without their CR LF. A file that cannot be opened gives one
// "<missing>" entry, so it can't be mistaken for an empty database, which gives no entries.
QList<QByteArray> Lines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {QByteArray("<missing>")};
  QByteArray all = f.readAll();
  if (all.isEmpty()) return {};
  EXPECT_TRUE(all.endsWith("\r\n"));
  // Without dropping the last CR LF the split would add an empty entry: "a\r\nb\r\n" must give two
  // lines, not three.
  all.chop(2);
  return all.replace("\r\n", "\n").split('\n');
}

class CliBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(music_.isValid() && out_.isValid());
    QDir d(music_.path());
    d.mkpath(QStringLiteral("sub"));
    WriteWholeFile(d.filePath(QStringLiteral("one.mp3")), TitledTrack("One"));
    WriteWholeFile(d.filePath(QStringLiteral("sub/two.MP3")), TitledTrack("Two"));
    WriteWholeFile(d.filePath(QStringLiteral("readme.txt")), "text");
    db_ = out_.filePath(QStringLiteral("mp3db.txt"));
  }
  QString M(const QString& relative) const {
    return QDir::toNativeSeparators(music_.filePath(relative));
  }
  QTemporaryDir music_;
  QTemporaryDir out_;
  QString db_;
};

TEST_F(CliBuild, WritesTheDatabaseQuietly) {
  const CliRun r = RunCli({music_.path(), QStringLiteral("--db"), db_});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(r.out.isEmpty());
  // Standard error is no terminal here: no progress, only the summary line at the end.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^norvik-cli build: 2 files in \\d+\\.\\d\\d s \\(2 read, 0 kept\\)\n$"))
                  .match(QString::fromUtf8(r.err))
                  .hasMatch())
      << r.err.constData();
  EXPECT_EQ(Lines(db_), (QList<QByteArray>{"One\t\t\t\t" + M(QStringLiteral("one.mp3")).toUtf8(),
                                           "Two\t\t\t\t" + M(QStringLiteral("sub/two.MP3")).toUtf8()}));
}

TEST_F(CliBuild, TheSummaryCountsTheFilesAndTheSeconds) {
  // One file, and an empty folder.
  QTemporaryDir one, empty;
  WriteWholeFile(one.filePath(QStringLiteral("a.mp3")), TitledTrack("A"));
  const CliRun single = RunCli({one.path(), QStringLiteral("--db"), db_});
  ASSERT_EQ(single.exitCode, 0) << single.err.constData();
  EXPECT_TRUE(single.err.startsWith("norvik-cli build: 1 file in ")) << single.err.constData();
  EXPECT_EQ(single.err.count('\n'), 1);
  const CliRun none = RunCli({empty.path(), QStringLiteral("--db"), db_});
  ASSERT_EQ(none.exitCode, 0) << none.err.constData();
  EXPECT_TRUE(none.err.startsWith("norvik-cli build: 0 files in ")) << none.err.constData();
  // The seconds: a plain number with two decimals, well under the test's own time.
  const QRegularExpression seconds(QStringLiteral("in (\\d+\\.\\d\\d) s \\(0 read, 0 kept\\)\n$"));
  const QRegularExpressionMatch m = seconds.match(QString::fromUtf8(none.err));
  ASSERT_TRUE(m.hasMatch()) << none.err.constData();
  EXPECT_LT(m.captured(1).toDouble(), 60.0);
}

TEST_F(CliBuild, NoSubFoldersAndARelativeFolder) {
  QProcess p;
  // The wrapper above passes no working directory, so the process is started directly here: "."
  // has to mean the music folder.
  p.setWorkingDirectory(music_.path());
  p.start(CliPath(), {QStringLiteral("build"), QStringLiteral("."), QStringLiteral("--no-subfolders"),
                      QStringLiteral("--db"), db_});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  // The paths are absolute, so the player can find the files from anywhere.
  EXPECT_EQ(Lines(db_), (QList<QByteArray>{"One\t\t\t\t" + M(QStringLiteral("one.mp3")).toUtf8()}));
}

TEST_F(CliBuild, AMissingFolderIsOneLineAndStatusTwo) {
  WriteWholeFile(db_, "kept\r\n");
  const CliRun r = RunCli({music_.filePath(QStringLiteral("nope")), QStringLiteral("--db"), db_});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
  EXPECT_TRUE(r.err.contains("nope"));
  EXPECT_EQ(Lines(db_), (QList<QByteArray>{"kept"}));
}

TEST_F(CliBuild, AFileGivenAsTheFolderIsSaidToBeNoFolder) {
  WriteWholeFile(db_, "kept\r\n");
  const CliRun r = RunCli({M(QStringLiteral("one.mp3")), QStringLiteral("--db"), db_});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "norvik-cli build: not a folder: " + M(QStringLiteral("one.mp3")).toUtf8() + '\n');
  EXPECT_EQ(Lines(db_), (QList<QByteArray>{"kept"}));
}

TEST_F(CliBuild, BadArgumentsAreStatusTwo) {
  // In turn: no folder, an unknown option, --db without its value, and two folders.
  for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("--bogus"), music_.path()},
                                  QStringList{music_.path(), QStringLiteral("--db")},
                                  QStringList{music_.path(), music_.path()}}) {
    const CliRun r = RunCli(args);
    EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
    EXPECT_TRUE(r.err.contains("Usage:")) << r.err.constData();
  }
}

TEST_F(CliBuild, ADatabaseThatCannotBeOpenedIsReported) {
  const CliRun r = RunCli({music_.path(), QStringLiteral("--db"), out_.filePath(QStringLiteral("no/db.txt"))});
  EXPECT_EQ(r.exitCode, 1);
  // Messages come in the program's code page (the ANSI code page on Windows).
  EXPECT_TRUE(FromFileText(r.err).contains(QStringLiteral("データーベースファイルをオープンできません")))
      << r.err.constData();
  // And why: the folder is checked before the tree is walked.
  EXPECT_TRUE(FromFileText(r.err).endsWith(QStringLiteral("norvik-cli build: the database's folder does not exist: ") +
                                           QDir::toNativeSeparators(out_.filePath(QStringLiteral("no"))) +
                                           QLatin1Char('\n')))
      << r.err.constData();
  EXPECT_EQ(r.err.count('\n'), 2) << r.err.constData();
  const CliRun folder = RunCli({music_.path(), QStringLiteral("--db"), out_.path()});
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_TRUE(folder.err.contains("the database path is a directory, not a file")) << folder.err.constData();
  EXPECT_FALSE(QFileInfo::exists(out_.filePath(QStringLiteral("no"))));
}

TEST_F(CliBuild, DefaultDatabaseIsBesideTheProgram) {
  // A copy of the program in a folder of its own keeps its database there.
  const QString program = out_.filePath(QStringLiteral("norvik-cli") + testing::ExecutableSuffix());
  ASSERT_TRUE(QFile::copy(CliPath(), program));
  const CliRun r = RunCli({music_.path()}, program);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(Lines(out_.filePath(QStringLiteral("mp3db.txt"))).size(), 2);
}

#ifdef Q_OS_LINUX
TEST_F(CliBuild, NamesThatAreNotUtf8AreListedOnStandardErrorAndTheRestIsIndexed) {
  const QByteArray root = QFile::encodeName(music_.path());
  // A Shift-JIS folder with a track in it, and a Latin-1 track name.
  // Made by their bytes: as text the names would change.
  ASSERT_EQ(::mkdir(QByteArray(root + "/\x89\xB9\x8A\x79").constData(), 0700), 0);
  for (const QByteArray& name : {QByteArray(root + "/\x89\xB9\x8A\x79/a.mp3"), QByteArray(root + "/caf\xE9.mp3")}) {
    FILE* raw = std::fopen(name.constData(), "wb");
    ASSERT_NE(raw, nullptr);
    const QByteArray bytes = TitledTrack("Lost");
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), raw);
    std::fclose(raw);
  }
  const CliRun r = RunCli({music_.path(), QStringLiteral("--db"), db_});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(Lines(db_).size(), 2);
  const QList<QByteArray> err = r.err.trimmed().split('\n');
  ASSERT_EQ(err.size(), 4) << r.err.constData();
  const QByteArray base = QDir::toNativeSeparators(music_.path()).toUtf8() + '/';
  EXPECT_TRUE(err.contains("norvik-cli: skipped (name is not valid UTF-8): " + base + "\\x89\\xB9\\x8Ay"))
      << r.err.constData();
  EXPECT_TRUE(err.contains("norvik-cli: skipped (name is not valid UTF-8): " + base + "caf\\xE9.mp3"))
      << r.err.constData();
  EXPECT_TRUE(err[2].contains("2 file(s) or folder(s) not indexed")) << r.err.constData();
  EXPECT_TRUE(err[3].startsWith("norvik-cli build: 2 files in ")) << r.err.constData();
  EXPECT_EQ(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), music_.path()}), 0);
}

// A tree of kFiles tracks in 5 folders under music/tree.
constexpr int kFiles = 50;
void MakeTree(const QTemporaryDir& music) {
  const QByteArray bytes = TitledTrack("x");
  for (int f = 0; f < 5; ++f) {
    QDir(music.path()).mkpath(QStringLiteral("tree/%1").arg(f));
    for (int i = 0; i < kFiles / 5; ++i)
      WriteWholeFile(music.filePath(QStringLiteral("tree/%1/%2.mp3").arg(f).arg(i)), bytes);
  }
}

// Starts a build of music/tree into db that stops at the pause's step; whether it did.
bool StartPausedBuild(QProcess& p, const BuildPause& pause, const QTemporaryDir& music,
                      const QString& db) {
  pause.Start(p, CliPath(), {QStringLiteral("build"), music.filePath(QStringLiteral("tree")),
                             QStringLiteral("--db"), db});
  return pause.WaitUntilPaused(p);
}

TEST_F(CliBuild, CtrlCInTheTagPhaseExits130AndKeepsTheOldDatabase) {
  if (!BuildPause::Built()) GTEST_SKIP() << BuildPause::kNotBuilt;
  MakeTree(music_);
  QByteArray before;
  for (int i = 0; i < 500; ++i) before += "Old\t\t\t\t/old/" + QByteArray::number(i) + ".mp3\r\n";
  WriteWholeFile(db_, before);
  QProcess p;
  // Stopped with the lock held and the new database open, before the first tag is read.
  const BuildPause pause(QStringLiteral("tags"));
  ASSERT_TRUE(StartPausedBuild(p, pause, music_, db_)) << p.readAllStandardError().constData();
  ASSERT_TRUE(QFileInfo::exists(db_ + QStringLiteral(".lock")));
  ::kill(pid_t(p.processId()), SIGINT);
  pause.Release();
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 130);
  EXPECT_TRUE(p.readAllStandardError().contains("cancelled"));
  EXPECT_EQ(ReadWholeFile(db_), before);
  EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList{QStringLiteral("mp3db.txt")})
      << "no temporary file or lock is left";
}

TEST_F(CliBuild, ASecondBuildIntoTheSameDatabaseIsRefusedWhileTheFirstCompletes) {
  if (!BuildPause::Built()) GTEST_SKIP() << BuildPause::kNotBuilt;
  MakeTree(music_);
  QProcess first;
  const BuildPause pause(QStringLiteral("tags"));
  ASSERT_TRUE(StartPausedBuild(first, pause, music_, db_))
      << first.readAllStandardError().constData();
  const CliRun second = RunCli({music_.path(), QStringLiteral("--db"), db_});
  EXPECT_EQ(first.state(), QProcess::Running) << "the first build waits at its pause point";
  pause.Release();
  ASSERT_TRUE(first.waitForFinished(120000));
  EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().constData();
  EXPECT_EQ(second.exitCode, 4) << second.err.constData();
  EXPECT_EQ(second.err.count('\n'), 1) << second.err.constData();
  EXPECT_TRUE(QString::fromUtf8(second.err).contains(
      QStringLiteral("データベースを作成中です。しばらくしてからもう一度お試しください")))
      << second.err.constData();
  // The first build's database, whole: every file once, nothing of the second's tree.
  const QList<QByteArray> lines = Lines(db_);
  EXPECT_EQ(lines.size(), kFiles);
  for (const QByteArray& l : lines) ASSERT_TRUE(l.startsWith("x\t\t\t\t")) << l.constData();
}

TEST_F(CliBuild, ALockLeftByAKilledBuildIsTakenOver) {
  if (!BuildPause::Built()) GTEST_SKIP() << BuildPause::kNotBuilt;
  MakeTree(music_);
  QProcess killed;
  const BuildPause pause(QStringLiteral("tags"));
  ASSERT_TRUE(StartPausedBuild(killed, pause, music_, db_))
      << killed.readAllStandardError().constData();
  killed.kill();  // SIGKILL: nothing is cleaned up
  ASSERT_TRUE(killed.waitForFinished(60000));
  ASSERT_TRUE(QFileInfo::exists(db_ + QStringLiteral(".lock")));
  EXPECT_FALSE(QFileInfo::exists(db_));
  // Where the system has no unnamed temporary files the killed build leaves its own too,
  // of the database and of its index.
  WriteWholeFile(db_ + QStringLiteral(".kLmNoP"), "x\t\t\t\t/half/written.mp3\r\n");
  WriteWholeFile(out_.filePath(QStringLiteral("mp3db.idx.QrStUv")), "NRVKIDX1");
  const CliRun r = RunCli({music_.path(), QStringLiteral("--no-subfolders"), QStringLiteral("--db"), db_});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(Lines(db_).size(), 1);
  EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList{QStringLiteral("mp3db.idx"), QStringLiteral("mp3db.txt")}))
      << "the lock and the leftovers are gone; the database and its index stay";
}

TEST_F(CliBuild, CtrlCAsSoonAsTheLockIsTakenIsNotLost) {
  // The build clears no request made after the command started: a Ctrl+C the moment the
  // lock is taken, before the walk, cancels it.
  if (!BuildPause::Built()) GTEST_SKIP() << BuildPause::kNotBuilt;
  MakeTree(music_);
  const QByteArray before = "Old\t\t\t\t/old/0.mp3\r\n";
  WriteWholeFile(db_, before);
  QProcess p;
  const BuildPause pause(QStringLiteral("locked"));
  ASSERT_TRUE(StartPausedBuild(p, pause, music_, db_)) << p.readAllStandardError().constData();
  ASSERT_TRUE(QFileInfo::exists(db_ + QStringLiteral(".lock")));
  ::kill(pid_t(p.processId()), SIGINT);
  pause.Release();
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 130) << p.readAllStandardError().constData();
  EXPECT_EQ(ReadWholeFile(db_), before);
}

TEST_F(CliBuild, AFileThatCannotBeOpenedIsLeftOutAndReported) {
  // A link whose file is gone: listed, but nothing to read. No row of empty fields.
  ASSERT_TRUE(QFile::link(music_.filePath(QStringLiteral("gone.mp3")), music_.filePath(QStringLiteral("dangling.mp3"))));
  // A name with a line break would be stored as another name ("a b.mp3").
  WriteWholeFile(music_.filePath(QStringLiteral("a\nb.mp3")), TitledTrack("Lost"));
  const CliRun r = RunCli({music_.path(), QStringLiteral("--db"), db_});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(Lines(db_), (QList<QByteArray>{"One\t\t\t\t" + M(QStringLiteral("one.mp3")).toUtf8(),
                                           "Two\t\t\t\t" + M(QStringLiteral("sub/two.MP3")).toUtf8()}));
  const QList<QByteArray> err = r.err.trimmed().split('\n');
  ASSERT_EQ(err.size(), 4) << r.err.constData();
  EXPECT_EQ(err[0], "norvik-cli: skipped (name holds a line break or TAB, which the database cannot store): " +
                        M(QStringLiteral("a")).toUtf8() + "\\x0Ab.mp3");
  EXPECT_EQ(err[1], "norvik-cli: skipped (vanished or could not be opened or read after it was listed): " +
                        M(QStringLiteral("dangling.mp3")).toUtf8());
  EXPECT_EQ(err[2], "norvik-cli: 2 file(s) or folder(s) not indexed");
  EXPECT_TRUE(err[3].startsWith("norvik-cli build: 2 files in ")) << r.err.constData();
  // A start folder with a line break: refused, the database kept.
  ASSERT_TRUE(QDir(music_.path()).mkdir(QStringLiteral("x\ny")));
  const QByteArray before = ReadWholeFile(db_);
  const CliRun refused = RunCli({music_.filePath(QStringLiteral("x\ny")), QStringLiteral("--db"), db_});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(refused.err.contains("holds a line break or TAB")) << refused.err.constData();
  EXPECT_EQ(ReadWholeFile(db_), before);
}

// Permission faults: as root the permission bits stop nothing, so the build runs as
// nobody through setpriv.
constexpr uid_t kNobody = 65534;

class CliBuildAsNobody : public CliBuild {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the build as another user (setpriv)";
    CliBuild::SetUp();
    // Nobody may read the tree and write beside the database.
    for (const QString& path : {music_.path(), music_.filePath(QStringLiteral("sub")), out_.path()})
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), path == out_.path() ? 0777 : 0755), 0);
    for (const QString& file : {music_.filePath(QStringLiteral("one.mp3")), music_.filePath(QStringLiteral("sub/two.MP3"))})
      ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    QDir(music_.path()).mkpath(QStringLiteral("closed/inner"));
    WriteWholeFile(music_.filePath(QStringLiteral("closed/inner/three.mp3")), TitledTrack("Three"));
    WriteWholeFile(music_.filePath(QStringLiteral("closed/four.mp3")), TitledTrack("Four"));
    closed_ = music_.filePath(QStringLiteral("closed"));
    ASSERT_EQ(::chmod(QFile::encodeName(closed_).constData(), 0), 0);
    for (int i = 0; i < 40; ++i) before_ += "Good " + QByteArray::number(i) + "\t\t\t\t/m/" + QByteArray::number(i) + ".mp3\r\n";
    WriteWholeFile(db_, before_);
    ASSERT_EQ(::chmod(QFile::encodeName(db_).constData(), 0666), 0);
  }
  void TearDown() override {
    if (!closed_.isEmpty()) ::chmod(QFile::encodeName(closed_).constData(), 0755);
  }
  static CliRun RunAsNobody(const QStringList& args) {
    return testing::RunCli(QStringList{QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                                       QStringLiteral("--clear-groups"), QStringLiteral("--"), CliPath(),
                                       QStringLiteral("build")} + args,
                           QString(), QStringLiteral("setpriv"));
  }
  QByteArray DatabaseBytes() const { return ReadWholeFile(db_); }
  QStringList BesideTheDatabase() const {
    return QDir(out_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }
  QString closed_;
  QByteArray before_;
};

TEST_F(CliBuildAsNobody, AFolderThatCannotBeListedStopsTheBuildAndKeepsTheDatabase) {
  const QByteArray cause = qt_error_string(EACCES).toUtf8() + " (" + QByteArray::number(EACCES) + ")";
  // A sub-folder, and the start folder itself.
  struct Case { QString start; QByteArray failed; };
  const Case cases[] = {{music_.path(), M(QStringLiteral("closed")).toUtf8() + '/'},
                        {closed_, QDir::toNativeSeparators(closed_).toUtf8() + '/'}};
  for (const Case& c : cases) {
    const CliRun r = RunAsNobody({c.start, QStringLiteral("--db"), db_});
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    EXPECT_EQ(DatabaseBytes(), before_) << "byte for byte";
    EXPECT_EQ(r.err, "norvik-cli build: cannot list folder " + c.failed + ": " + cause + "\n" +
                         "norvik-cli build: stopped; the database was not changed (--keep-going builds "
                         "from what can be read)\n");
    EXPECT_EQ(BesideTheDatabase(), QStringList{QStringLiteral("mp3db.txt")}) << "no temporary file or lock";
  }
}

TEST_F(CliBuildAsNobody, KeepGoingBuildsFromWhatCouldBeReadAndCountsTheFolders) {
  const CliRun r = RunAsNobody({music_.path(), QStringLiteral("--keep-going"), QStringLiteral("--db"), db_});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(Lines(db_), (QList<QByteArray>{"One\t\t\t\t" + M(QStringLiteral("one.mp3")).toUtf8(),
                                           "Two\t\t\t\t" + M(QStringLiteral("sub/two.MP3")).toUtf8()}));
  const QList<QByteArray> err = r.err.trimmed().split('\n');
  ASSERT_EQ(err.size(), 3) << r.err.constData();
  EXPECT_EQ(err[0], "norvik-cli build: cannot list folder " + M(QStringLiteral("closed")).toUtf8() + "/: " +
                        qt_error_string(EACCES).toUtf8() + " (" + QByteArray::number(EACCES) + "); left out");
  EXPECT_EQ(err[1], "norvik-cli build: 1 folder(s) could not be listed");
  EXPECT_TRUE(err[2].startsWith("norvik-cli build: 2 files in ")) << r.err.constData();
}

TEST_F(CliBuildAsNobody, AFileThatCannotBeReadIsLeftOutAndReported) {
  ::chmod(QFile::encodeName(closed_).constData(), 0755);
  closed_.clear();
  ASSERT_TRUE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), music_.filePath(QStringLiteral("closed"))}) == 0);
  const QString locked = music_.filePath(QStringLiteral("sub/locked.mp3"));
  WriteWholeFile(locked, TitledTrack("Locked"));
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
  const CliRun r = RunAsNobody({music_.path(), QStringLiteral("--db"), db_});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(Lines(db_).size(), 2);
  EXPECT_TRUE(r.err.startsWith(QByteArray("norvik-cli: skipped (vanished or could not be opened or read after it was listed): " +
                                          QDir::toNativeSeparators(locked).toUtf8() + '\n')))
      << r.err.constData();
}

TEST_F(CliBuildAsNobody, ADatabaseFolderThatIsNotWritableIsSaidBeforeTheWalk) {
  // The unlistable folder would stop a walk with its own message: none comes.
  ASSERT_EQ(::chmod(QFile::encodeName(out_.path()).constData(), 0755), 0);
  const CliRun r = RunAsNobody({music_.path(), QStringLiteral("--db"), db_});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.err.contains("cannot list")) << r.err.constData();
  EXPECT_TRUE(r.err.endsWith(QByteArray("norvik-cli build: the database's folder is not writable: " +
                                        QDir::toNativeSeparators(out_.path()).toUtf8() + '\n')))
      << r.err.constData();
  EXPECT_EQ(DatabaseBytes(), before_);
  // A database the user may not write, in a folder they may write.
  ASSERT_EQ(::chmod(QFile::encodeName(out_.path()).constData(), 0777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(db_).constData(), 0644), 0);
  const CliRun file = RunAsNobody({music_.path(), QStringLiteral("--db"), db_});
  EXPECT_EQ(file.exitCode, 1);
  EXPECT_FALSE(file.err.contains("cannot list")) << file.err.constData();
  EXPECT_TRUE(file.err.endsWith(QByteArray("norvik-cli build: the database is not writable: " + db_.toUtf8() + '\n')))
      << file.err.constData();
  EXPECT_EQ(DatabaseBytes(), before_);
}
#endif

}  // namespace
}  // namespace norvik
