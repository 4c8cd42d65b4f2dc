// norvik-cli search --m3u8, run as a user would: the matches as an M3U8 playlist (UTF-8 on
// every platform) that the playlist reader and norvik-cli send take back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/codepage.h"
#include "player/m3u8.h"
#include "support/clirun.h"

namespace norvik {
namespace {

using namespace Qt::StringLiterals;

QString P(const char* path) { return QDir::toNativeSeparators(QString::fromUtf8(path)); }

TEST(CliM3u8Test, SearchPrintsTheMatchesAsAPlaylist) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString db = dir.filePath(QStringLiteral("mp3db.txt"));
  {
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The database is in the file code page; a TAB inside a field follows a backslash.
    f.write(ToFileText(QString(u"雨の日\t歌手\tアルバム\t\t"_s + P("/music/雨/雨の日.mp3") + u"\r\n"_s +
                       u"Rain\\\tDrops\t\t\tbest\t"_s + P("/music/r/rain drops.mp3") + u"\r\n"_s +
                       u"Sun\tOther\t\t\t"_s + P("/music/s/sun.mp3") + u"\r\n"_s +
                       u"\t\t\t雨\t"_s + P("/music/untitled 雨.mp3") + u"\r\n"_s)));
  }
  const testing::CliRun r = testing::RunCli(
      {QStringLiteral("search"), QStringLiteral("雨"), QStringLiteral("--fields"),
       QStringLiteral("title,comment,file"), QStringLiteral("--m3u8"), QStringLiteral("--db"), db});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out, QString(u"#EXTM3U\n#EXTINF:-1,歌手 - 雨の日\n"_s + P("/music/雨/雨の日.mp3") +
                    u"\n#EXTINF:-1,untitled 雨\n"_s + P("/music/untitled 雨.mp3") + u"\n"_s)
                       .toUtf8());
  const QString list = dir.filePath(QStringLiteral("out.m3u8"));
  QFile out(list);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(r.out);
  out.close();
  const PlaylistReadResult read = ReadPlaylistFile(list);
  ASSERT_TRUE(read.Ok);
  EXPECT_EQ(read.Paths.size(), 2);

  // A field with a TAB (stored after a backslash) gives its own text, on one line.
  const testing::CliRun tab = testing::RunCli(
      {QStringLiteral("search"), QStringLiteral("Drops"), QStringLiteral("--m3u8"),
       QStringLiteral("--db"), db});
  ASSERT_EQ(tab.exitCode, 0) << tab.err.constData();
  EXPECT_EQ(tab.out, QString(u"#EXTM3U\n#EXTINF:-1,Rain\tDrops\n"_s + P("/music/r/rain drops.mp3") + u"\n"_s)
                         .toUtf8());
}

}  // namespace
}  // namespace norvik
