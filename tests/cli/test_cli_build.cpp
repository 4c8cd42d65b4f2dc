// norvik-cli build, run as a user would: the database it writes, its options, a missing
// folder, quiet standard error when it is no terminal, and Ctrl+C.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/types.h>
#endif

#include "common/codepage.h"
#include "support/clirun.h"
#include "support/testpaths.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace norvik {
namespace {

using testing::CliPath;
using testing::CliRun;

CliRun RunCli(const QStringList& args, const QString& program = CliPath()) {
  return testing::RunCli(QStringList{QStringLiteral("build")} + args, QString(), program);
}

// A track with an ID3v2.3 title.
QByteArray Track(const QByteArray& title) {
  QByteArray frame = "TIT2";
  const int body = int(title.size()) + 1;
  frame.append(char(0)).append(char(0)).append(char(body >> 8)).append(char(body & 0xFF));
  frame.append(2, '\0').append('\0').append(title);
  QByteArray tag = "ID3\x03";
  tag.append(2, '\0').append(char(0)).append(char(0)).append(char(frame.size() >> 7));
  tag.append(char(frame.size() & 0x7F));
  return tag + frame + QByteArray(64, '\xFF');
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

QList<QByteArray> Lines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {QByteArray("<missing>")};
  QByteArray all = f.readAll();
  if (all.isEmpty()) return {};
  EXPECT_TRUE(all.endsWith("\r\n"));
  all.chop(2);
  return all.replace("\r\n", "\n").split('\n');
}

class CliBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(music_.isValid() && out_.isValid());
    QDir d(music_.path());
    d.mkpath(QStringLiteral("sub"));
    Write(d.filePath(QStringLiteral("one.mp3")), Track("One"));
    Write(d.filePath(QStringLiteral("sub/two.MP3")), Track("Two"));
    Write(d.filePath(QStringLiteral("readme.txt")), "text");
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
  EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();  // standard error is no terminal here
  EXPECT_EQ(Lines(db_), (QList<QByteArray>{"One\t\t\t\t" + M(QStringLiteral("one.mp3")).toUtf8(),
                                           "Two\t\t\t\t" + M(QStringLiteral("sub/two.MP3")).toUtf8()}));
}

TEST_F(CliBuild, NoSubFoldersAndARelativeFolder) {
  QProcess p;
  p.setWorkingDirectory(music_.path());
  p.start(CliPath(), {QStringLiteral("build"), QStringLiteral("."), QStringLiteral("--no-subfolders"),
                      QStringLiteral("--db"), db_});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  // The paths are absolute, so the player can find the files from anywhere.
  EXPECT_EQ(Lines(db_), (QList<QByteArray>{"One\t\t\t\t" + M(QStringLiteral("one.mp3")).toUtf8()}));
}

TEST_F(CliBuild, AMissingFolderIsOneLineAndStatusTwo) {
  Write(db_, "kept\r\n");
  const CliRun r = RunCli({music_.filePath(QStringLiteral("nope")), QStringLiteral("--db"), db_});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
  EXPECT_TRUE(r.err.contains("nope"));
  EXPECT_EQ(Lines(db_), (QList<QByteArray>{"kept"}));
}

TEST_F(CliBuild, BadArgumentsAreStatusTwo) {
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
// Whether the process has its own SIGINT handler in place yet (SigCgt of /proc/PID/status).
bool CatchesInterrupt(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("SigCgt:")) continue;
    bool ok = false;
    const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
    return ok && (mask & (1ULL << (SIGINT - 1))) != 0;
  }
  return false;
}

TEST_F(CliBuild, CtrlCCancelsAndKeepsTheBatchesWritten) {
  constexpr int kFiles = 20000;
  const QByteArray bytes = Track("x");
  for (int f = 0; f < 100; ++f) {
    QDir(music_.path()).mkpath(QStringLiteral("big/%1").arg(f));
    for (int i = 0; i < kFiles / 100; ++i)
      Write(music_.filePath(QStringLiteral("big/%1/%2.mp3").arg(f).arg(i)), bytes);
  }
  QProcess p;
  p.start(CliPath(), {QStringLiteral("build"), music_.filePath(QStringLiteral("big")),
                      QStringLiteral("--db"), db_});
  ASSERT_TRUE(p.waitForStarted());
  QElapsedTimer clock;
  clock.start();
  while (!CatchesInterrupt(p.processId()) && clock.elapsed() < 30000) QThread::msleep(1);
  ASSERT_TRUE(CatchesInterrupt(p.processId()));
  // Wait for the tag phase (the database is created when it begins), then press Ctrl+C.
  while (!QFile::exists(db_) && p.state() == QProcess::Running && clock.elapsed() < 30000)
    QThread::msleep(1);
  ::kill(pid_t(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  const QByteArray err = p.readAllStandardError();
  const QList<QByteArray> lines = Lines(db_);
  {
    // Cancelled in the tag phase: whole batches only, every line complete. (A machine fast
    // enough to finish first gives every file.)
    EXPECT_EQ(lines.size() % 10 == 0 || lines.size() == kFiles, true) << lines.size();
    if (lines.size() < kFiles) {
      EXPECT_TRUE(err.contains("cancelled")) << err.constData();
    }
    for (const QByteArray& l : lines) ASSERT_EQ(l.count('\t'), 4) << l.constData();
  }
}
#endif

}  // namespace
}  // namespace norvik
