// Moving list rows one place: texts of every column and check marks travel with the row,
// the moved row stays current, and nothing moves past either end.
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QStringListModel>

#include "common/listmove.h"

namespace norvik {
namespace {

// A three-column list whose rows read "<name>", "<name>.1", "<name>.2"; every row checkable,
// the ones in `checked` ticked.
QStandardItemModel* MakeList(const QStringList& names, const QList<int>& checked,
                             QObject* parent) {
  auto* model = new QStandardItemModel(0, 3, parent);
  for (int r = 0; r < names.size(); ++r) {
    QList<QStandardItem*> row;
    for (int c = 0; c < 3; ++c)
      row.append(new QStandardItem(c == 0 ? names[r] : names[r] + QLatin1Char('.') +
                                                           QString::number(c)));
    row[0]->setCheckable(true);
    row[0]->setCheckState(checked.contains(r) ? Qt::Checked : Qt::Unchecked);
    model->appendRow(row);
  }
  return model;
}

QStringList Column(const QAbstractItemModel& model, int column) {
  QStringList out;
  for (int r = 0; r < model.rowCount(); ++r)
    out.append(model.index(r, column).data().toString());
  return out;
}

QList<int> Ticked(const QAbstractItemModel& model) {
  QList<int> out;
  for (int r = 0; r < model.rowCount(); ++r)
    if (model.index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked) out.append(r);
  return out;
}

TEST(ListMove, DownToTheEndCarriesTextsAndTickThenStops) {
  QObject owner;
  auto* model = MakeList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                         {0}, &owner);
  QItemSelectionModel selection(model);
  selection.setCurrentIndex(model->index(0, 0), QItemSelectionModel::ClearAndSelect);
  EXPECT_TRUE(MoveListItem(selection, +1));
  EXPECT_TRUE(MoveListItem(selection, +1));
  EXPECT_FALSE(MoveListItem(selection, +1));  // last row: nothing moves
  EXPECT_FALSE(MoveListItem(selection, +1));
  EXPECT_EQ(Column(*model, 0),
            (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
  EXPECT_EQ(Column(*model, 2), (QStringList{QStringLiteral("b.2"), QStringLiteral("c.2"),
                                            QStringLiteral("a.2")}));
  EXPECT_EQ(Ticked(*model), QList<int>{2});
  EXPECT_EQ(selection.currentIndex().row(), 2);
  EXPECT_TRUE(selection.isRowSelected(2, QModelIndex()));
}

TEST(ListMove, UpFromTheFirstRowAndWithoutCurrentRowChangeNothing) {
  QObject owner;
  auto* model = MakeList({QStringLiteral("a"), QStringLiteral("b")}, {1}, &owner);
  QItemSelectionModel selection(model);
  EXPECT_FALSE(MoveListItem(selection, -1));  // no current row
  selection.setCurrentIndex(model->index(0, 1), QItemSelectionModel::ClearAndSelect);
  EXPECT_FALSE(MoveListItem(selection, -1));
  EXPECT_EQ(Column(*model, 0), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(Ticked(*model), QList<int>{1});
  EXPECT_EQ(selection.currentIndex().row(), 0);
  EXPECT_EQ(selection.currentIndex().column(), 1);  // the current column stays

  QStandardItemModel empty;
  QItemSelectionModel none(&empty);
  EXPECT_FALSE(MoveListItem(none, +1));
}

TEST(ListMove, UpFiveTimesFromTheLastRow) {
  QObject owner;
  auto* model = MakeList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                          QStringLiteral("d")},
                         {3}, &owner);
  QItemSelectionModel selection(model);
  selection.setCurrentIndex(model->index(3, 0), QItemSelectionModel::ClearAndSelect);
  int moved = 0;
  for (int i = 0; i < 5; ++i) moved += MoveListItem(selection, -1) ? 1 : 0;
  EXPECT_EQ(moved, 3);
  EXPECT_EQ(Column(*model, 0), (QStringList{QStringLiteral("d"), QStringLiteral("a"),
                                            QStringLiteral("b"), QStringLiteral("c")}));
  EXPECT_EQ(Ticked(*model), QList<int>{0});
}

// A model with its own row move (all roles travel) and one without (texts and ticks are
// exchanged through setData) give the same exchange, also for rows that are not neighbours.
TEST(ListMove, SwapWithAndWithoutTheModelsRowMove) {
  QStringListModel withMove(
      {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
  SwapListItems(withMove, 0, 3);
  EXPECT_EQ(withMove.stringList(), (QStringList{QStringLiteral("d"), QStringLiteral("b"),
                                                QStringLiteral("c"), QStringLiteral("a")}));
  SwapListItems(withMove, 2, 1);
  EXPECT_EQ(withMove.stringList(), (QStringList{QStringLiteral("d"), QStringLiteral("c"),
                                                QStringLiteral("b"), QStringLiteral("a")}));
  SwapListItems(withMove, 1, 7);  // out of range
  SwapListItems(withMove, 2, 2);
  EXPECT_EQ(withMove.stringList(), (QStringList{QStringLiteral("d"), QStringLiteral("c"),
                                                QStringLiteral("b"), QStringLiteral("a")}));

  QObject owner;
  auto* plain = MakeList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                         {0}, &owner);
  SwapListItems(*plain, 0, 2);
  EXPECT_EQ(Column(*plain, 0),
            (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
  EXPECT_EQ(Column(*plain, 1), (QStringList{QStringLiteral("c.1"), QStringLiteral("b.1"),
                                            QStringLiteral("a.1")}));
  EXPECT_EQ(Ticked(*plain), QList<int>{2});
}

}  // namespace
}  // namespace norvik
