// The result list model under QAbstractItemModelTester and in a view: columns and headers,
// appending table rows and owned rows, narrowing removals, sorting, swapping, drag data.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTreeView>
#include <QUrl>

#include "dbfixture.h"
#include "search/resultlistmodel.h"

namespace norvik {
namespace {

using testing::NativeText;
using testing::Row;
using testing::WithNativePaths;

// A table of rows whose "/" paths get the platform's separator, as the folder walk stores them.
std::shared_ptr<DbTable> TableOf(const std::vector<Row>& rows) {
  return testing::TableOf(WithNativePaths(rows));
}

// Every field of row i carries i, so any one cell tells which table row it came from: row 4 is
// "title4", "artist4", "album4", "c4" and "/m/d4/f4.mp3".
std::shared_ptr<const DbTable> Numbered(int n) {
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i) {
    const QByteArray s = QByteArray::number(i);
    rows.push_back(Row{"title" + s, "artist" + s, "album" + s, "c" + s, "/m/d" + s + "/f" + s + ".mp3"});
  }
  return TableOf(rows);
}

// The numbers 0 to n-1. As the row list of AppendTableRows this lists a table of n rows whole and
// in its own order.
std::vector<std::uint32_t> Range(std::uint32_t n) {
  std::vector<std::uint32_t> v(n);
  for (std::uint32_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

class ResultListModelTest : public ::testing::Test {
 protected:
  // Declared before tester_, which takes its address: members are built in this order and
  // destroyed in reverse, so the tester never outlives the model.
  ResultListModel model_;
  // Follows the model's signals through each test. In Fatal mode a broken model rule aborts the
  // run at the call that caused it, not at a later expectation.
  QAbstractItemModelTester tester_{&model_, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(ResultListModelTest, ColumnsHeadersAndCells) {
  EXPECT_EQ(model_.columnCount(), 6);
  QStringList headers;
  for (int c = 0; c < 6; ++c) headers << model_.headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, (QStringList{QStringLiteral("File"), QStringLiteral("Title"),
                                  QStringLiteral("Artist"), QStringLiteral("Album"),
                                  QStringLiteral("Commment"), QStringLiteral("Path")}));
  auto table = TableOf({Row{"T", "A", "B", "C", "/x/y/song.mp3"}, Row{"n", "", "", "", "bare.mp3"}});
  // The list gives table rows in display order, so {1, 0} puts "bare.mp3" in model row 0 and the
  // song in row 1. The bare path has no folder part, and its file cell must show the whole text.
  model_.AppendTableRows(table, {1, 0});
  ASSERT_EQ(model_.rowCount(), 2);
  EXPECT_EQ(model_.data(model_.index(0, kColumnFile)).toString(), QStringLiteral("bare.mp3"));
  EXPECT_EQ(model_.data(model_.index(1, kColumnFile)).toString(), QStringLiteral("song.mp3"));
  EXPECT_EQ(model_.data(model_.index(1, kColumnComment)).toString(), QStringLiteral("C"));
  EXPECT_EQ(model_.data(model_.index(1, kColumnPath)).toString(), NativeText("/x/y/song.mp3"));
  // The result is indexed by the kDb constants, not by the column constants used with data().
  const DbFields f = model_.Fields(1);
  EXPECT_EQ(f[kDbTitle], QStringLiteral("T"));
  EXPECT_EQ(f[kDbPath], NativeText("/x/y/song.mp3"));
}

TEST_F(ResultListModelTest, LargeAppendIsOneInsertion) {
  // The spy counts only what is emitted after it is made, so it has to come before the append. One
  // signal for the whole block spares a view 100000 separate updates.
  QSignalSpy inserted(&model_, &QAbstractItemModel::rowsInserted);
  model_.AppendTableRows(Numbered(100000), Range(100000));
  EXPECT_EQ(inserted.count(), 1);
  ASSERT_EQ(model_.rowCount(), 100000);
  EXPECT_EQ(model_.Text(99999, kColumnTitle), QStringLiteral("title99999"));
}

TEST_F(ResultListModelTest, KeepRowsRemovesInFewSignalsAndKeepsOrder) {
  model_.AppendTableRows(Numbered(10), Range(10));
  QSignalSpy removed(&model_, &QAbstractItemModel::rowsRemoved);
  // The mask has one entry per row, and false drops the row. Rows 1-2, 5 and 9 go, which makes
  // three runs, one signal each.
  model_.KeepRows({true, false, false, true, true, false, true, true, true, false});
  EXPECT_EQ(removed.count(), 3);  // three runs of removed rows
  QStringList titles;
  for (int r = 0; r < model_.rowCount(); ++r) titles << model_.Text(r, kColumnTitle);
  EXPECT_EQ(titles.join(u','), QStringLiteral("title0,title3,title4,title6,title7,title8"));

  // Thousands of scattered removals: one reset instead.
  model_.Clear();
  model_.AppendTableRows(Numbered(10000), Range(10000));
  std::vector<bool> keep(10000);
  // Dropping every odd row gives 5000 runs of one row. Row r that stays is table row 2r, so the
  // last one, 4999, shows "title9998".
  for (std::size_t i = 0; i < keep.size(); ++i) keep[i] = i % 2 == 0;
  QSignalSpy reset(&model_, &QAbstractItemModel::modelReset);
  // The spy still holds the signals of the first half and of Clear(), which would spoil the zero
  // expected below.
  removed.clear();
  model_.KeepRows(keep);
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(removed.count(), 0);
  ASSERT_EQ(model_.rowCount(), 5000);
  EXPECT_EQ(model_.Text(4999, kColumnTitle), QStringLiteral("title9998"));
}

TEST_F(ResultListModelTest, SortByColumnTextBothWaysAndSelectionFollows) {
  // The two "a" rows stand as y.mp3 before w.mp3, against the order of their file names. A sort
  // that broke ties by file name would put w.mp3 first and be noticed.
  auto table = TableOf({Row{"b", "", "", "", "/z.mp3"}, Row{"a", "", "", "", "/y.mp3"},
                        Row{"c", "", "", "", "/x.mp3"}, Row{"a", "2", "", "", "/w.mp3"}});
  model_.AppendTableRows(table, Range(4));
  ASSERT_EQ(model_.rowCount(), 4);
  QItemSelectionModel selection(&model_);
  // The Rows flag widens the selection to all columns, which selectedRows() needs, as it lists
  // only rows selected in full. The sort moves "c" from row 2 to row 3, and the selection has to
  // move with it.
  selection.select(model_.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  model_.sort(kColumnTitle, Qt::AscendingOrder);
  QStringList order;
  for (int r = 0; r < 4; ++r) order << model_.Text(r, kColumnFile);
  EXPECT_EQ(order.join(u','), QStringLiteral("y.mp3,w.mp3,z.mp3,x.mp3"));  // ties keep order
  ASSERT_EQ(selection.selectedRows().size(), 1);
  EXPECT_EQ(model_.Text(selection.selectedRows().first().row(), kColumnTitle), QStringLiteral("c"));
  model_.sort(kColumnFile, Qt::DescendingOrder);
  order.clear();
  for (int r = 0; r < 4; ++r) order << model_.Text(r, kColumnFile);
  EXPECT_EQ(order.join(u','), QStringLiteral("z.mp3,y.mp3,x.mp3,w.mp3"));
}

TEST_F(ResultListModelTest, EqualTextsKeepTheirOrderInBothDirections) {
  // Many ties among titles that differ in case and width: rows with the same title keep
  // the list's order (by path number) every time, whichever way the column is sorted.
  std::vector<Row> rows;
  const char* const titles[] = {"b", "a", "A", "b", "ａ"};
  for (int i = 0; i < 300; ++i) {
    // Starting at 1000 gives every name four digits, so comparing file names as text agrees with
    // the list's order.
    const QByteArray n = QByteArray::number(1000 + i);
    rows.push_back(Row{titles[i % 5], "", "", "", "/" + n + ".mp3"});
  }
  model_.AppendTableRows(TableOf(rows), Range(300));
  // The second pass sorts the list the first pass left. File names must still rise within a title,
  // so a descending sort made by reversing the ascending one would fail here.
  for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
    model_.sort(kColumnTitle, order);
    ASSERT_EQ(model_.rowCount(), 300);
    int ties = 0;
    for (int r = 1; r < 300; ++r) {
      // Only neighbours with exactly the same text count. Where the locale ranks "a" and "A" as
      // equal their rows may mix, and such pairs are passed over.
      if (model_.Text(r - 1, kColumnTitle) != model_.Text(r, kColumnTitle)) continue;
      ++ties;
      EXPECT_LT(model_.Text(r - 1, kColumnFile), model_.Text(r, kColumnFile))
          << "rows " << r - 1 << " and " << r << (order == Qt::AscendingOrder ? " ascending" : " descending");
    }
    // The 120 "b" rows at least stand together (whether "a" and "A" tie is the locale's call).
    EXPECT_GE(ties, 119);
  }
}

TEST_F(ResultListModelTest, OwnedRowsCopiesSwapAndRemoval) {
  auto table = Numbered(3);
  ResultListModel source;
  source.AppendTableRows(table, Range(3));
  // Watches the table without holding it. The holders are the local pointer, source and possibly
  // model_; once the first two let go, it expires only if the copied rows kept no reference.
  std::weak_ptr<const DbTable> weak = table;
  // A row may be asked for twice: the result is title2, title0, title2.
  model_.AppendRowsCopiedFrom(source, {2, 0, 2});
  source.Clear();
  table.reset();
  EXPECT_TRUE(weak.expired());  // copies do not keep the source table alive
  ASSERT_EQ(model_.rowCount(), 3);
  EXPECT_EQ(model_.Text(0, kColumnTitle), QStringLiteral("title2"));
  EXPECT_EQ(model_.Text(2, kColumnTitle), QStringLiteral("title2"));
  // Source and target are the same list here, so the row is read from the list that is growing.
  // Row 1 is title0.
  model_.AppendRowsCopiedFrom(model_, {1});  // from itself
  ASSERT_EQ(model_.rowCount(), 4);
  EXPECT_EQ(model_.Text(3, kColumnTitle), QStringLiteral("title0"));
  // The rows go from title2, title0, title2, title0 to title0, title2, title2, title0. Removing
  // row 0 then leaves three, so the appended row lands at index 3.
  model_.SwapRows(0, 1);
  EXPECT_EQ(model_.Text(0, kColumnTitle), QStringLiteral("title0"));
  EXPECT_EQ(model_.Text(1, kColumnPath), NativeText("/m/d2/f2.mp3"));
  model_.RemoveRowAt(0);
  EXPECT_EQ(model_.rowCount(), 3);
  model_.AppendRow(DbFields{QStringLiteral("own"), {}, {}, {}, NativeText("/o/own.mp3")});
  ASSERT_EQ(model_.rowCount(), 4);
  EXPECT_EQ(model_.Text(3, kColumnFile), QStringLiteral("own.mp3"));
  model_.Clear();
  EXPECT_EQ(model_.rowCount(), 0);
}

TEST_F(ResultListModelTest, RowsOutliveTheirTableInTheCache) {
  DbCache cache;
  // The table is handed straight to the cache and no local pointer keeps it. After Discard() the
  // artist can be read only if the model itself held on to what it needs.
  cache.Set(Numbered(5));
  model_.AppendTableRows(cache.Table(), {4});
  cache.Discard();
  ASSERT_EQ(model_.rowCount(), 1);
  EXPECT_EQ(model_.Text(0, kColumnArtist), QStringLiteral("artist4"));
}

TEST_F(ResultListModelTest, DragDataListsThePathsOfTheRowsInListOrder) {
  model_.AppendTableRows(Numbered(3), {2, 0, 1});
  // Three cells of two rows, with row 2 named twice and first. The drag data must give one URL per
  // row in list order: model row 0 is table row 2, model row 2 is table row 1.
  const QModelIndexList indexes{model_.index(2, 3), model_.index(0, 0), model_.index(2, 0)};
  // The caller owns the object mimeData() returns, hence the unique_ptr.
  std::unique_ptr<QMimeData> mime(model_.mimeData(indexes));
  ASSERT_TRUE(mime);
  const QList<QUrl> urls = mime->urls();
  ASSERT_EQ(urls.size(), 2);
  // toLocalFile() gives forward slashes on every platform, so these texts are not passed through
  // NativeText.
  EXPECT_EQ(urls[0].toLocalFile(), QStringLiteral("/m/d2/f2.mp3"));
  EXPECT_EQ(urls[1].toLocalFile(), QStringLiteral("/m/d1/f1.mp3"));
  EXPECT_TRUE(model_.supportedDragActions().testFlag(Qt::MoveAction));
}

TEST_F(ResultListModelTest, ViewShowsAndNarrowsRows) {
  QTreeView view;
  view.setUniformRowHeights(true);
  view.setRootIsDecorated(false);
  view.setModel(&model_);
  view.resize(400, 300);
  view.show();
  model_.AppendTableRows(Numbered(1000), Range(1000));
  // Row 10 is not a multiple of 3, so the narrowing below removes the selected row while the view
  // is showing.
  view.selectionModel()->select(model_.index(10, 0),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
  std::vector<bool> keep(1000, false);
  // Keeps 0, 3, ... 999, which is 334 rows; the new row 1 is table row 3.
  for (int i = 0; i < 1000; i += 3) keep[static_cast<std::size_t>(i)] = true;
  model_.KeepRows(keep);
  ASSERT_EQ(view.model()->rowCount(), 334);
  // Goes from a row to its place on screen and back, which gives row 1 again only if the view's
  // layout has followed the removal.
  EXPECT_EQ(view.indexAt(view.visualRect(model_.index(1, 1)).center()).row(), 1);
  EXPECT_EQ(model_.Text(1, kColumnTitle), QStringLiteral("title3"));
}

}  // namespace
}  // namespace norvik
