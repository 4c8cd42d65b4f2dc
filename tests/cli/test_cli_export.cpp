// norvik-cli export, run as a user would: the dialog's defaults, the options, the refusal to
// overwrite, a target that is not a file, a failing write, a missing database.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/codepage.h"
#include "support/files.h"
#include "support/filesizelimit.h"
#include "support/clirun.h"

namespace norvik {
namespace {

using testing::CliRun;
using testing::ReadFileText;
using testing::WriteFileBytes;

// Runs the real norvik-cli with "export" on a small database written by the fixture and compares
// the exported file as text. This helper puts the command in front, and the fixture's WithDb adds
// the database at the end, so a test states only what it is about. The tests of refusals and
// failures look at the target as well as the status: it must be absent, or still hold its old
// content.
CliRun Cli(const QStringList& args) {
  return testing::RunCli(QStringList{QStringLiteral("export")} + args);
}

class CliExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = dir_.filePath(QStringLiteral("mp3db.txt"));
    // In the program's code page, as the build writes it.
    const QString text = QStringLiteral("夜に駆ける\tYOASOBI\tTHE BOOK\tc, 1\t") + Native("/音楽/a.mp3") +
                         QStringLiteral("\r\nSay \"Hi\"\tB\t\t\t") + Native("/m/b.mp3") +
                         QStringLiteral("\r\nbroken line\r\n");
    QFile f(db_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray bytes = ToFileText(text);
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  static QString Native(const char* posixPath) {
    return QDir::toNativeSeparators(QString::fromUtf8(posixPath));
  }
  QString Out(const QString& name = QStringLiteral("out.csv")) const {
    return dir_.filePath(name);
  }
  QStringList WithDb(QStringList args) const { return args << QStringLiteral("--db") << db_; }

  QTemporaryDir dir_;
  QString db_;
};

TEST_F(CliExportTest, DefaultsAreTheDialogsLoadState) {
  const CliRun r = Cli(WithDb({Out()}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_TRUE(r.err.isEmpty());
  EXPECT_EQ(ReadFileText(Out()),
            QStringLiteral("\"ファイル名\"\t\"タイトル\"\t\"アーティスト名\"\t\"アルバム名\"\t\"コメント\"\t"
                           "\"フルパス\"\r\n\"a.mp3\"\t\"夜に駆ける\"\t\"YOASOBI\"\t\"THE BOOK\"\t\"c, 1\"\t\"") +
                Native("/音楽/a.mp3") +
                QStringLiteral("\"\r\n\"b.mp3\"\t\"Say \"\"Hi\"\"\"\t\"B\"\t\"\"\t\"\"\t\"") +
                Native("/m/b.mp3") + QStringLiteral("\""));
}

TEST_F(CliExportTest, OptionsChooseSeparatorQuotingHeaderAndFields) {
  struct Case {
    QStringList args;
    QString expected;
  };
  const Case cases[] = {
      {{QStringLiteral("--comma"), QStringLiteral("--no-quote"), QStringLiteral("--fields"),
        QStringLiteral("title,comment")},
       QStringLiteral("タイトル,コメント\r\n夜に駆ける,c, 1\r\nSay \"Hi\",")},
      {{QStringLiteral("--no-header"), QStringLiteral("--fields=path,filename")},
       QStringLiteral("\"") + Native("/音楽/a.mp3") + QStringLiteral("\"\t\"a.mp3\"\r\n\"") +
           Native("/m/b.mp3") + QStringLiteral("\"\t\"b.mp3\"")},
      {{QStringLiteral("--no-header"), QStringLiteral("--comma"), QStringLiteral("--fields"),
        QStringLiteral("artist,album")},
       QStringLiteral("\"YOASOBI\",\"THE BOOK\"\r\n\"B\",\"\"")},
  };
  for (const Case& c : cases) {
    QFile::remove(Out());
    const CliRun r = Cli(WithDb(QStringList{Out()} + c.args));
    ASSERT_EQ(r.exitCode, 0) << c.args.join(u' ').toStdString() << r.err.constData();
    EXPECT_EQ(ReadFileText(Out()), c.expected) << c.args.join(u' ').toStdString();
  }
}

TEST_F(CliExportTest, AnExistingFileIsReplacedOnlyWithForce) {
  ASSERT_TRUE(WriteFileBytes(Out(), "old\r\n"));
  const CliRun refused = Cli(WithDb({Out()}));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("--force")) << refused.err.constData();
  EXPECT_EQ(refused.err.count('\n'), 1);
  EXPECT_EQ(ReadFileText(Out()), QStringLiteral("old\r\n"));

  const CliRun forced = Cli(WithDb({Out(), QStringLiteral("--force"), QStringLiteral("--no-header"),
                                    QStringLiteral("--fields"), QStringLiteral("artist")}));
  ASSERT_EQ(forced.exitCode, 0) << forced.err.constData();
  EXPECT_EQ(ReadFileText(Out()), QStringLiteral("\"YOASOBI\"\r\n\"B\""));
}

TEST_F(CliExportTest, AFolderIsNeverReplaced) {
  // Named like a normal target, so only its being a folder can be the reason for the refusal, even
  // with --force.
  const QString folder = Out(QStringLiteral("folder.csv"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const CliRun r = Cli(WithDb({folder, QStringLiteral("--force")}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.err.isEmpty());
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(CliExportTest, AFileThatCannotBeCreatedExitsWithOne) {
  const QString missing = Out(QStringLiteral("no folder/out.csv"));
  const CliRun r = Cli(WithDb({missing}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.count('\n'), 1);
  EXPECT_FALSE(QFileInfo::exists(missing));
}

#ifndef Q_OS_WIN
// A real failing write: norvik-cli may write files of at most 64 KiB (support/filesizelimit.h).
TEST_F(CliExportTest, AFailingWriteLeavesTheOldFileAndExitsWithOne) {
  {
    QFile f(db_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 20000; ++i)
      f.write("title " + QByteArray::number(i) + "\tartist\talbum\tcomment\t/music/t" +
              QByteArray::number(i) + ".mp3\r\n");
  }
  ASSERT_TRUE(WriteFileBytes(Out(), "old\r\n"));
  const CliRun r = testing::RunCliWithFileSizeLimit(
      {QStringLiteral("export"), Out(), QStringLiteral("--force"), QStringLiteral("--db"), db_},
      128 * 512);
  EXPECT_EQ(r.exitCode, 1) << r.err.constData();
  EXPECT_TRUE(r.err.contains("cannot write")) << r.err.constData();
  EXPECT_EQ(ReadFileText(Out()), QStringLiteral("old\r\n"));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("mp3db.txt"), QStringLiteral("out.csv")}));
  // Without the limit the same export succeeds.
  const CliRun ok = Cli(WithDb({Out(), QStringLiteral("--force")}));
  EXPECT_EQ(ok.exitCode, 0) << ok.err.constData();
  EXPECT_GT(QFileInfo(Out()).size(), 128 * 512);
}
#else
TEST_F(CliExportTest, AFailingWriteLeavesTheOldFileAndExitsWithOne) {
  GTEST_SKIP() << "a file-size limit (setrlimit) exists on POSIX only";
}
#endif

TEST_F(CliExportTest, AMissingDatabaseExitsWithTwoAndWritesNothing) {
  const CliRun r = Cli({Out(), QStringLiteral("--db"), dir_.filePath(QStringLiteral("none.txt"))});
  // A missing input is status 2, while a target that can't be written is status 1.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err.count('\n'), 1);
  EXPECT_FALSE(QFileInfo::exists(Out()));
}

TEST_F(CliExportTest, BadArgumentsExitWithTwo) {
  const QStringList cases[] = {
      {},                                                              // no file
      {Out(), Out(QStringLiteral("second.csv"))},                      // two files
      {Out(), QStringLiteral("--fields"), QStringLiteral("title,file")},  // file is search's key
      {Out(), QStringLiteral("--fields"), QStringLiteral(",")},        // no field
      {Out(), QStringLiteral("--tab")},
      {Out(), QStringLiteral("--fields")},
  };
  for (const QStringList& args : cases) {
    // The database is valid in each case, so only the arguments can cause the refusal.
    const CliRun r = Cli(WithDb(args));
    EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
    EXPECT_FALSE(r.err.isEmpty());
    // Arguments are refused before the target is created.
    EXPECT_FALSE(QFileInfo::exists(Out())) << args.join(u' ').toStdString();
  }
}

}  // namespace
}  // namespace norvik
