// The record pipeline handed its files in pieces, as the walk takes folders, and taken from
// while it is still being handed more: every line in the order the files were added, the
// one each file gives alone, on every number of workers.
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "db/recordpipeline.h"
#include "support/testpaths.h"

namespace norvik {
namespace {

// 700 entries over the real test files (each many times, batches mixing them), and files
// that are not there, which give no line.
std::vector<FileEntry> Files() {
  const QDir data(testing::Id3TestDataDir());
  QStringList paths;
  for (const QString& name : data.entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name))
    paths << QDir::toNativeSeparators(data.filePath(name));
  paths << QDir::toNativeSeparators(data.filePath(QStringLiteral("not-there.mp3")));
  std::vector<FileEntry> files(700);
  for (std::size_t i = 0; i < files.size(); ++i) files[i].Path = paths[qsizetype(i % std::size_t(paths.size()))];
  return files;
}

TEST(RecordPipeline, LinesComeInTheOrderTheFilesWereAddedWhileMoreAreAdded) {
  const std::vector<FileEntry> files = Files();
  ASSERT_GT(files.size(), 2 * RecordPipeline::kBatch);
  std::vector<QByteArray> expected;
  int empty = 0;
  for (const FileEntry& f : files) {
    expected.push_back(RecordPipeline::LineOf(f));
    empty += expected.back().isEmpty() ? 1 : 0;
  }
  ASSERT_GT(empty, 0);
  ASSERT_LT(empty, int(files.size()) / 2);

  struct Case {
    int workers;
    std::size_t window;
    std::size_t piece;  // entries added at a time
    std::size_t lead;   // after each piece, lines taken until at most this many wait
  };
  const Case cases[] = {
      {0, 256, 1, 0},      // made on the caller's thread as they are taken
      {1, 256, 129, 5},
      {2, 256, 50, 0},     // the writer reaches the batch still being filled
      {2, 256, 128, 200},  // pieces of whole batches
      {3, 1, 1, 3},        // the smallest window: batches wait for the writer
      {8, 256, 300, 1000}, // nothing taken before the end
      {4, 0, 700, 0},      // one piece
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.workers << " workers, window " << c.window << ", pieces of "
                                    << c.piece << ", lead " << c.lead);
    std::vector<FileEntry> list = files;
    RecordPipeline records(c.workers, c.window);
    std::vector<QByteArray> lines;
    QStringList taken;
    const auto take = [&] {
      QByteArray out = "x";
      FileEntry& entry = records.TakeNext(out);
      lines.push_back(out.mid(1));
      taken << entry.Path;
    };
    for (std::size_t first = 0; first < list.size(); first += c.piece) {
      const std::size_t end = std::min(first + c.piece, list.size());
      records.Add(list, first, end);
      EXPECT_TRUE(list[first].Path.isEmpty()) << "moved out";
      EXPECT_EQ(records.Added(), end);
      while (records.Added() - records.Taken() > c.lead) take();
    }
    records.Close();
    while (records.Taken() < records.Added()) take();
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i] == expected[i]) << "line " << i;
      EXPECT_EQ(taken[qsizetype(i)], files[i].Path) << "entry " << i;
    }
  }
}

}  // namespace
}  // namespace norvik
