// TagFile: reads at an offset through the window and the trailer cache, zero bytes past the
// end, files that cannot be opened, files opened through a folder handle.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/tagbuilder.h"
#include "tags/tagfile.h"

namespace norvik {
namespace {

QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, '\0');
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class TagFileTest : public ::testing::Test {
 protected:
  QString Write(const QByteArray& bytes) {
    return testing::WriteTestFile(dir_.path(), QStringLiteral("f%1.mp3").arg(count_++), bytes);
  }
  QTemporaryDir dir_;
  int count_ = 0;
};

TEST_F(TagFileTest, ReadsGiveTheFileBytesWhereverTheyLie) {
  // Sizes around the window and the trailer cache, reads that cross their edges; windows
  // read a whole window ahead, or no further than an end given (before, inside and beyond
  // the reads, and at the file's end), which changes what is read, never what reads give.
  for (const qsizetype size : {0, 1, 127, 128, 129, 8191, 8192, 8193, 40000})
  for (const qint64 readAheadEnd : {qint64(-1), qint64(0), qint64(5), qint64(8195), qint64(size)}) {
    const QByteArray content = Pattern(size);
    TagFile file;
    ASSERT_TRUE(file.Open(Write(content)));
    file.SetReadAheadEnd(readAheadEnd);
    EXPECT_EQ(file.Size(), size);
    struct Read { qint64 offset; qint64 count; };
    const Read reads[] = {{0, 3},        {size - 128, 3}, {size - 128, 128}, {0, 10},
                          {size - 3, 10}, {8190, 4},      {8192, 8192},      {100, 20000},
                          {size + 5, 7},  {0, size + 16}, {4000, 4000},      {size - 1, 1}};
    for (const Read& r : reads) {
      if (r.offset < 0) continue;
      QByteArray got(static_cast<qsizetype>(r.count), '\x55');
      ASSERT_TRUE(file.ReadAt(r.offset, got.data(), r.count));
      QByteArray expected = r.offset < size ? content.mid(r.offset, r.count) : QByteArray();
      expected.append(QByteArray(r.count - expected.size(), '\0'));  // zero bytes past the end
      EXPECT_EQ(got, expected) << "size " << size << " offset " << r.offset << " count " << r.count
                               << " read ahead to " << readAheadEnd;
    }
  }
}

TEST_F(TagFileTest, ViewsMatchReads) {
  const QByteArray content = Pattern(30000);
  TagFile file;
  ASSERT_TRUE(file.Open(Write(content)));
  QByteArrayView view;
  ASSERT_TRUE(file.View(8000, 500, view));
  EXPECT_EQ(view.toByteArray(), content.mid(8000, 500));
  ASSERT_TRUE(file.View(29990, 20, view));  // the last 10 bytes, then zeros
  EXPECT_EQ(view.toByteArray(), content.mid(29990).append(QByteArray(10, '\0')));
  EXPECT_FALSE(file.View(0, TagFile::kWindowSize + 1, view));
  ASSERT_TRUE(file.ViewSome(8000, 1000000, view));  // what the window holds from there
  EXPECT_GE(view.size(), 1);
  EXPECT_LE(view.size(), TagFile::kWindowSize);
  EXPECT_EQ(view.toByteArray(), content.mid(8000, view.size()));
  // With an end given, a new window holds what is asked and up to that end, and views past
  // the end still hold the file's bytes.
  file.SetReadAheadEnd(20100);
  ASSERT_TRUE(file.View(20000, 10, view));
  EXPECT_EQ(view.toByteArray(), content.mid(20000, 10));
  ASSERT_TRUE(file.ViewSome(20000, 1000000, view));
  EXPECT_EQ(view.toByteArray(), content.mid(20000, 100));
  ASSERT_TRUE(file.View(20050, 200, view));
  EXPECT_EQ(view.toByteArray(), content.mid(20050, 200));
  ASSERT_TRUE(file.ViewSome(25000, 1000000, view));  // beyond the end: whole windows again
  EXPECT_EQ(view.size(), TagFile::kWindowSize);
  EXPECT_EQ(view.toByteArray().left(5000), content.mid(25000));
}

TEST_F(TagFileTest, MissingFilesAndFoldersDoNotOpen) {
  TagFile file;
  EXPECT_FALSE(file.Open(dir_.path() + QStringLiteral("/missing.mp3")));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Open(dir_.path()));
  char byte = 0;
  EXPECT_FALSE(file.ReadAt(0, &byte, 1));
  ASSERT_TRUE(file.Open(Write("abc")));
  EXPECT_TRUE(file.IsOpen());
  file.Close();
  EXPECT_FALSE(file.IsOpen());
}

QByteArray Contents(TagFile& file) {
  QByteArray bytes(static_cast<qsizetype>(file.Size()), '\0');
  return file.ReadAt(0, bytes.data(), file.Size()) ? bytes : QByteArray("(read failed)");
}

TEST_F(TagFileTest, AFolderHandleOpensTheFileThePathNamesInAnyFolder) {
  // Files of several folders in turn, as a build's threads meet them: each open through
  // the handle gives what the full path gives, also where the folder changed since.
  const QDir dir(dir_.path());
  ASSERT_TRUE(dir.mkpath(QStringLiteral("A/sub")));
  ASSERT_TRUE(dir.mkpath(QStringLiteral("B/日本語 フォルダ")));
  const auto write = [&](const QString& relative, const QByteArray& bytes) {
    const QString path = QDir::toNativeSeparators(dir.filePath(relative));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    return path;
  };
  const auto at = [&](const QString& relative) {
    return QDir::toNativeSeparators(dir.filePath(relative));
  };
  const QString a1 = write(QStringLiteral("A/1.mp3"), "a one");
  const QString a2 = write(QStringLiteral("A/2.mp3"), "a two");
  const QString b1 = write(QStringLiteral("B/日本語 フォルダ/曲.mp3"), "b one");
  // A name much longer than the one before it, then a short one again: each name is spelled
  // for the system in the handle's one buffer, which must end where the name ends.
  const QString along = write(QStringLiteral("A/") + QString(80, u'長') + QStringLiteral(".mp3"), "a long");
  FolderHandle folder;
  struct Case {
    QString path;
    QByteArray expected;  // empty: the path does not open
  };
  const Case cases[] = {
      {a1, "a one"},
      {a2, "a two"},  // the folder held
      {along, "a long"},
      {a2, "a two"},
      {at(QStringLiteral("A/missing.mp3")), {}},
      {a1, "a one"},                       // still held after a miss
      {at(QStringLiteral("A/sub")), {}},   // a folder is no file
      {b1, "b one"},                       // another folder
      {a2, "a two"},                       // and back
      {at(QStringLiteral("A/")), {}},      // a name ending in the separator
      {at(QStringLiteral("C/1.mp3")), {}}, // a folder that is not there
      {a1, "a one"},
  };
  for (const Case& c : cases) {
    TagFile file;
    const bool opened = file.Open(c.path, &folder);
    EXPECT_EQ(opened, !c.expected.isEmpty()) << c.path.toStdString();
    if (opened) {
      EXPECT_EQ(Contents(file), c.expected) << c.path.toStdString();
    }
  }
  // The held folder removed and made again with another file of the same name: the file
  // now at the path is read, not the one of the folder that was held.
  ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("A"))).removeRecursively());
  ASSERT_TRUE(dir.mkpath(QStringLiteral("A")));
  write(QStringLiteral("A/1.mp3"), "new a one");
  TagFile file;
  ASSERT_TRUE(file.Open(a1, &folder));
  EXPECT_EQ(Contents(file), "new a one");
#ifndef Q_OS_WIN
  // A name with a lone surrogate, which the system's spelling cannot hold, is spelled as
  // QFile spells it (it made the file so).
  const QString lone = write(QStringLiteral("A/x") + QChar(0xD800) + QStringLiteral(".mp3"), "a lone");
  ASSERT_TRUE(file.Open(lone, &folder));
  EXPECT_EQ(Contents(file), "a lone");
#endif
}

}  // namespace
}  // namespace norvik
