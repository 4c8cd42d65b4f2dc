// The playlist pane's content and commands without a window: copying result rows, moving
// the current row through MoveListItem on the pane's model, removing, clearing, the paths a
// hand-over takes, and the selected rows of the result list in display order.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>

#include "common/listmove.h"
#include "player/playlistpane.h"

namespace norvik {
namespace {

QString Track(const QString& name) {
  return QDir::toNativeSeparators(QStringLiteral("/music/") + name + QStringLiteral(".mp3"));
}

void Fill(ResultListModel& model, const QStringList& names) {
  for (const QString& n : names)
    model.AppendRow(DbFields{n + QStringLiteral(" title"), n + QStringLiteral(" artist"),
                             n + QStringLiteral(" album"), n + QStringLiteral(" comment"),
                             Track(n)});
}

QStringList Tracks(const QStringList& names) {
  QStringList t;
  for (const QString& n : names) t.append(Track(n));
  return t;
}

class PlaylistPaneTest : public ::testing::Test {
 protected:
  PlaylistPaneTest()
      : tester_(&pane_.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal) {}
  PlaylistPane pane_;
  QAbstractItemModelTester tester_;
};

TEST_F(PlaylistPaneTest, AddedRowsKeepTheirOrderAndEveryColumnAfterTheRowsHeld) {
  ResultListModel results;
  Fill(results, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  pane_.AddRows(results, {2, 0});
  pane_.AddRows(results, {2});  // the same row twice is two rows
  pane_.AddRows(results, {7, -1});  // rows that do not exist add nothing
  EXPECT_EQ(pane_.Paths(), Tracks({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("c")}));
  for (int column = 0; column < kResultColumnCount; ++column)
    EXPECT_EQ(pane_.Model().Text(0, column), results.Text(2, column)) << column;
  EXPECT_EQ(pane_.Model().Text(0, kColumnFile), QStringLiteral("c.mp3"));
  results.Clear();  // the pane holds copies
  EXPECT_EQ(pane_.Model().Text(1, kColumnArtist), QStringLiteral("a artist"));
}

TEST_F(PlaylistPaneTest, MovingCarriesTheWholeRowAndKeepsItCurrent) {
  Fill(pane_.Model(), {QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("r")});
  EXPECT_FALSE(pane_.MoveCurrent(+1));  // no current row: nothing happens
  pane_.SetCurrentRow(0);
  EXPECT_TRUE(pane_.MoveCurrent(+1));
  EXPECT_TRUE(pane_.MoveCurrent(+1));
  EXPECT_FALSE(pane_.MoveCurrent(+1));  // the last row goes no further
  EXPECT_EQ(pane_.Paths(), Tracks({QStringLiteral("q"), QStringLiteral("r"), QStringLiteral("p")}));
  EXPECT_EQ(pane_.CurrentRow(), 2);
  EXPECT_TRUE(pane_.Selection().isRowSelected(2, QModelIndex()));
  EXPECT_EQ(pane_.Model().Text(2, kColumnComment), QStringLiteral("p comment"));
  EXPECT_TRUE(pane_.MoveCurrent(-1));
  EXPECT_EQ(pane_.Paths(), Tracks({QStringLiteral("q"), QStringLiteral("p"), QStringLiteral("r")}));
  // SwapListItems over the pane's model, rows far apart.
  SwapListItems(pane_.Model(), 0, 2);
  EXPECT_EQ(pane_.Paths(), Tracks({QStringLiteral("r"), QStringLiteral("p"), QStringLiteral("q")}));
}

TEST_F(PlaylistPaneTest, TheModelMovesOneRowToAnyPlace) {
  Fill(pane_.Model(), {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                       QStringLiteral("3")});
  PlaylistModel& m = pane_.Model();
  EXPECT_TRUE(m.moveRow(QModelIndex(), 0, QModelIndex(), 4));  // to the end
  EXPECT_EQ(pane_.Paths(), Tracks({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                   QStringLiteral("0")}));
  EXPECT_TRUE(m.moveRow(QModelIndex(), 3, QModelIndex(), 1));
  EXPECT_EQ(pane_.Paths(), Tracks({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2"),
                                   QStringLiteral("3")}));
  EXPECT_FALSE(m.moveRow(QModelIndex(), 1, QModelIndex(), 1));  // onto itself
  EXPECT_FALSE(m.moveRow(QModelIndex(), 1, QModelIndex(), 2));
  EXPECT_FALSE(m.moveRow(QModelIndex(), 4, QModelIndex(), 0));
  EXPECT_FALSE(m.moveRows(QModelIndex(), 0, 2, QModelIndex(), 4));  // one row at a time
  EXPECT_FALSE(m.moveRow(QModelIndex(), 0, QModelIndex(), 5));
}

TEST_F(PlaylistPaneTest, RemovingAndClearing) {
  EXPECT_FALSE(pane_.RemoveCurrent());  // an empty pane
  Fill(pane_.Model(), {QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("r")});
  EXPECT_FALSE(pane_.RemoveCurrent());  // no current row
  EXPECT_EQ(pane_.RowCount(), 3);
  pane_.SetCurrentRow(1);
  EXPECT_TRUE(pane_.RemoveCurrent());
  EXPECT_EQ(pane_.Paths(), Tracks({QStringLiteral("p"), QStringLiteral("r")}));
  pane_.Clear();
  EXPECT_EQ(pane_.RowCount(), 0);
  EXPECT_EQ(pane_.CurrentRow(), -1);
  EXPECT_TRUE(pane_.Paths().isEmpty());
}

TEST(SelectedRows, FromTheFirstToTheLastWhateverTheOrderOfSelecting) {
  ResultListModel results;
  Fill(results, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                 QStringLiteral("d"), QStringLiteral("e")});
  QItemSelectionModel selection(&results);
  EXPECT_TRUE(SelectedRows(selection).isEmpty());
  const auto select = [&](int row) {
    selection.select(results.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  };
  select(4);
  select(1);
  select(2);
  select(1);
  EXPECT_EQ(SelectedRows(selection), (QList<int>{1, 2, 4}));
  EXPECT_EQ(PathsOfRows(results, SelectedRows(selection)),
            Tracks({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("e")}));
  // After a sort the display order is the model's new order.
  results.sort(kColumnPath, Qt::DescendingOrder);
  EXPECT_EQ(PathsOfRows(results, SelectedRows(selection)),
            Tracks({QStringLiteral("e"), QStringLiteral("c"), QStringLiteral("b")}));
}

}  // namespace
}  // namespace norvik
