// Playlist files: the M3U8 writer and the .m3u8/.m3u reader, round trips with Japanese
// names, a CP932 .m3u, relative entries, CR LF and LF, a byte order mark, comments and
// URLs; a write that fails leaves the previous file whole.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/codepage.h"
#include "player/m3u8.h"
#include "support/files.h"
#include "support/filesizelimit.h"

namespace norvik {
namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

class M3u8Test : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = testing::WriteTestFile(dir_.path(), name, bytes);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString();
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(M3u8Test, WrittenFilesReadBackWithJapaneseNames) {
  const QList<PlaylistFileEntry> entries{
      {Native(dir_.filePath(QStringLiteral("曲/雨の日 #1.mp3"))), PlaylistEntryTitle(QStringLiteral("歌手"), QStringLiteral("雨"))},
      {Native(dir_.filePath(QStringLiteral("a b/100%.mp3"))), QString()},
      {Native(dir_.filePath(QStringLiteral("a b/100%.mp3"))), QStringLiteral("line\nbreak")}};
  const QString path = dir_.filePath(QStringLiteral("list.m3u8"));
  ASSERT_TRUE(WriteM3u8File(path, entries).Ok);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.startsWith("#EXTM3U\n#EXTINF:-1,歌手 - 雨\n"));
  EXPECT_TRUE(text.contains("#EXTINF:-1,100%\n"));        // no title: the file's name
  EXPECT_TRUE(text.contains("#EXTINF:-1,line break\n"));  // one line each
  const PlaylistReadResult read = ReadPlaylistFile(path);
  ASSERT_TRUE(read.Ok);
  EXPECT_EQ(read.Paths, (QStringList{entries[0].path, entries[1].path, entries[2].path}));
  EXPECT_EQ(PlaylistEntryTitle(QString(), QStringLiteral("t")), QStringLiteral("t"));
  EXPECT_EQ(PlaylistEntryTitle(QStringLiteral("a"), QString()), QStringLiteral("a"));
}

TEST_F(M3u8Test, TheReaderTakesWhatPlayersWrite) {
  const QString folder = dir_.path();
#ifdef Q_OS_WIN
  const QByteArray absolute = "C:\\Music\\x.mp3";
  const QString absolutePath = QStringLiteral("C:\\Music\\x.mp3");
  const QByteArray url = "file:///C:/Music/a%20b.mp3";
  const QString urlPath = QStringLiteral("C:\\Music\\a b.mp3");
#else
  const QByteArray absolute = "/music/x.mp3";
  const QString absolutePath = QStringLiteral("/music/x.mp3");
  const QByteArray url = "file:///music/a%20b.mp3";
  const QString urlPath = QStringLiteral("/music/a b.mp3");
#endif
  struct Case {
    const char* what;
    const char* name;
    QByteArray bytes;
    QStringList paths;
  };
  const QString sub = Native(folder + QStringLiteral("/sub/曲.mp3"));
  const QString up = Native(folder + QStringLiteral("/../上.mp3"));
  const Case cases[] = {
      {"LF, comments, relative entries", "a.m3u8",
       "#EXTM3U\n#EXTINF:-1,x\nsub/曲.mp3\n\n# note\n../上.mp3\n" + absolute + "\n",
       {sub, up, absolutePath}},
      {"CR LF and a byte order mark", "b.m3u8",
       "\xEF\xBB\xBF#EXTM3U\r\nsub/曲.mp3\r\n" + absolute + "\r\n", {sub, absolutePath}},
      {"no line break at the end", "c.m3u", "sub/曲.mp3", {sub}},
      {"file URLs taken, streams skipped", "d.m3u8",
       url + "\nhttp://radio.example/stream\n", {urlPath}},
      {"UTF-8 .m3u", "e.m3u", "sub/曲.mp3\n", {sub}},
      {"an empty file", "f.m3u8", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PlaylistReadResult read = ReadPlaylistFile(Write(QString::fromLatin1(c.name), c.bytes));
    ASSERT_TRUE(read.Ok);
    EXPECT_EQ(read.Paths, c.paths);
  }
}

// A .m3u that is not UTF-8 is in the program's code page (CP932 on Windows).
TEST_F(M3u8Test, AnM3uInTheProgramsCodePage) {
  if (FileTextIsUtf8()) {
    // The program's code page is UTF-8 here: bytes that are not UTF-8 still read, as
    // replacement characters, and nothing is lost around them.
    const PlaylistReadResult read =
        ReadPlaylistFile(Write(QStringLiteral("sjis.m3u"), QByteArray("\x89\x4A.mp3\nok.mp3\n")));
    ASSERT_TRUE(read.Ok);
    ASSERT_EQ(read.Paths.size(), 2);
    EXPECT_TRUE(read.Paths[1].endsWith(QStringLiteral("ok.mp3")));
    return;
  }
  const QByteArray line = ToFileText(QStringLiteral("雨の日.mp3"));
  ASSERT_FALSE(IsValidUtf8(line));
  const PlaylistReadResult read = ReadPlaylistFile(Write(QStringLiteral("sjis.m3u"), line + "\r\n"));
  ASSERT_TRUE(read.Ok);
  EXPECT_EQ(read.Paths, QStringList{Native(dir_.filePath(QStringLiteral("雨の日.mp3")))});
  // The same bytes in a .m3u8 are UTF-8 by name: not read as the code page.
  const PlaylistReadResult utf8 = ReadPlaylistFile(Write(QStringLiteral("sjis.m3u8"), line + "\r\n"));
  ASSERT_TRUE(utf8.Ok);
  EXPECT_NE(utf8.Paths, read.Paths);
}

TEST_F(M3u8Test, WhatCannotBeReadIsReportedNotRead) {
  EXPECT_FALSE(ReadPlaylistFile(dir_.filePath(QStringLiteral("missing.m3u8"))).Ok);
  EXPECT_FALSE(ReadPlaylistFile(dir_.path()).Ok);  // a folder
  EXPECT_TRUE(IsPlaylistFile(QStringLiteral("a.M3U8")));
  EXPECT_TRUE(IsPlaylistFile(QStringLiteral("a.m3u")));
  EXPECT_FALSE(IsPlaylistFile(QStringLiteral("a.mp3")));
  EXPECT_FALSE(WriteM3u8File(dir_.path(), {}).Ok);  // never replaces a folder
}

#ifndef Q_OS_WIN
// A write that runs out of room (RLIMIT_FSIZE) fails and leaves the previous file whole.
TEST_F(M3u8Test, AFailedWriteLeavesThePreviousFileWhole) {
  const QString path = dir_.filePath(QStringLiteral("keep.m3u8"));
  ASSERT_TRUE(WriteM3u8File(path, {{QStringLiteral("/m/a.mp3"), QStringLiteral("A")}}).Ok);
  const QByteArray old = testing::ReadWholeFile(path);
  QList<PlaylistFileEntry> many;
  for (int i = 0; i < 2000; ++i) many.append({QStringLiteral("/m/%1.mp3").arg(i), QString()});
  // The child reports whether the write succeeded and the error it gave.
  const QByteArray report = testing::RunWithFileSizeLimit(4096, [&]() -> QByteArray {
    const PlaylistWriteResult r = WriteM3u8File(path, many);
    return QByteArray(r.Ok ? "written:" : "failed:") + r.Error.toUtf8();
  });
  EXPECT_TRUE(report.startsWith("failed:")) << report.constData();
  EXPECT_GT(report.size(), qsizetype(sizeof "failed:" - 1)) << "the failure says why";
  EXPECT_EQ(testing::ReadWholeFile(path), old);
}
#endif

}  // namespace
}  // namespace norvik
