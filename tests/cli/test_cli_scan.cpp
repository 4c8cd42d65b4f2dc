// norvik-cli scan, run as a user runs it: one database line per file in the order given,
// CR LF ended; a missing file is reported on standard error and makes the status 1.
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/tagbuilder.h"
#include "common/codepage.h"
#include "support/clirun.h"
#include "support/testpaths.h"

namespace norvik {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::CliRun;
using testing::Id3v2Builder;
using testing::RunCli;

class CliScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QByteArray comment = testing::CommentBody(0, "eng", QByteArray(1, '\0'),
                                                    "line one\r\nline two");
    tagged_ = testing::WriteTestFile(
        dir_.path(), u"tagged.mp3"_s,
        Id3v2Builder(3).Text("TIT2", "Ti\ttle").Text("TPE1", "Artist").Text("TALB", "Album")
                .Frame("COMM", comment).Build() +
            QByteArray(100, 'U'));
    testing::Id3v1Fields v1;
    v1.title = "v1 title";
    v1.artist = "v1 artist  ";
    untagged_ = testing::WriteTestFile(dir_.path(), u"v1.mp3"_s,
                                       QByteArray(300, 'U') + testing::Id3v1Trailer(v1));
  }
  QTemporaryDir dir_;
  QString tagged_;
  QString untagged_;
};

TEST_F(CliScanTest, PrintsTheDatabaseLineOfEachFileInOrder) {
  const CliRun run = RunCli({u"scan"_s, untagged_, tagged_});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
  // A TAB inside a field and the comment's CR LF each became one space.
  const QByteArray expected = "v1 title\tv1 artist\t\t\t" +
                              untagged_.toUtf8() + "\r\n" +
                              "Ti tle\tArtist\tAlbum\tline one line two\t" + tagged_.toUtf8() +
                              "\r\n";
  EXPECT_EQ(run.out, expected);
}

TEST_F(CliScanTest, AMissingFileIsReportedAndTheOthersStillPrinted) {
  const QString missing = dir_.path() + u"/missing.mp3"_s;
  const CliRun run = RunCli({u"scan"_s, tagged_, missing, untagged_});
  EXPECT_EQ(run.exitCode, 1);
  const QList<QByteArray> lines = run.out.split('\n');
  ASSERT_EQ(lines.size(), 3);  // two lines and what follows the last LF
  EXPECT_TRUE(lines[0].endsWith(QByteArray(tagged_.toUtf8() + '\r')));
  EXPECT_TRUE(lines[1].endsWith(QByteArray(untagged_.toUtf8() + '\r')));
  EXPECT_TRUE(lines[2].isEmpty());
  EXPECT_EQ(run.err.count('\n'), 1);
  EXPECT_TRUE(run.err.contains(missing.toUtf8())) << run.err.constData();
}

TEST_F(CliScanTest, ThePathIsTheArgumentAsGiven) {
  const CliRun run = RunCli({u"scan"_s, u"tagged.mp3"_s, u"./v1.mp3"_s}, dir_.path());
  EXPECT_EQ(run.exitCode, 0);
  const QList<QByteArray> lines = run.out.split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("Ti tle\t"));
  EXPECT_TRUE(lines[0].endsWith("\ttagged.mp3\r"));
  EXPECT_TRUE(lines[1].endsWith("\t./v1.mp3\r"));
}

TEST_F(CliScanTest, TextComesOutInTheProgramsCodePage) {
  // UTF-8 here, the ANSI code page (932 in the test runs) on Windows; the ID3v1 title is in
  // CP932, the ID3v2 artist in UTF-16.
  testing::Id3v1Fields v1;
  v1.title = "\x83\x5E\x83\x43\x83\x67\x83\x8B";  // タイトル
  const QString path = testing::WriteTestFile(
      dir_.path(), u"jp.mp3"_s,
      Id3v2Builder(3).Frame("TPE1", testing::TextBody(1, testing::Utf16Le(u"歌手", true))).Build() +
          QByteArray(10, 'U') + testing::Id3v1Trailer(v1));
  const CliRun run = RunCli({u"scan"_s, path});
  EXPECT_EQ(run.out, ToFileText(QString(u"タイトル\t歌手\t\t\t"_s + path)) + "\r\n");
}

TEST_F(CliScanTest, AnEmptyFileGivesEmptyFields) {
  const QString empty = testing::WriteTestFile(dir_.path(), u"empty.mp3"_s, QByteArray());
  const CliRun run = RunCli({u"scan"_s, empty});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "\t\t\t\t" + empty.toUtf8() + "\r\n");
}

#ifdef Q_OS_LINUX
TEST_F(CliScanTest, AFileWhoseNameIsNotUtf8IsReportedWithTheReason) {
  // The name's bytes as a shell passes them (QProcess would pass text).
  const QByteArray name = QFile::encodeName(dir_.path()) + "/\x8B\xC8.mp3";
  FILE* raw = std::fopen(name.constData(), "wb");  // by its bytes: as text it would change
  ASSERT_NE(raw, nullptr);
  std::fputs("UUUU", raw);
  std::fclose(raw);
  QProcess p;
  p.start(QStringLiteral("/bin/sh"),
          {QStringLiteral("-c"),
           QStringLiteral("exec \"$0\" scan \"$(printf '%1/\\213\\310.mp3')\"").arg(dir_.path()),
           testing::CliPath()});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  const QByteArray err = p.readAllStandardError();
  EXPECT_TRUE(err.contains("not valid UTF-8")) << err.constData();
  EXPECT_FALSE(err.contains("no such file")) << err.constData();
  EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
  std::remove(name.constData());
}
#endif

TEST_F(CliScanTest, WithoutFilesItSaysHowToUseIt) {
  const CliRun run = RunCli({u"scan"_s});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.out.isEmpty());
  EXPECT_TRUE(run.err.contains("FILE"));
  EXPECT_TRUE(RunCli({u"--help"_s}).out.contains("scan FILE"));
}

}  // namespace
}  // namespace norvik
