// Moving list rows: see listmove.h.
#include "common/listmove.h"

#include <utility>

namespace norvik {
namespace {

bool InRange(const QAbstractItemModel& model, int row) {
  return row >= 0 && row < model.rowCount();
}

// Exchanges one role of two cells through setData.
void SwapRole(QAbstractItemModel& model, const QModelIndex& a, const QModelIndex& b,
              int role) {
  QVariant valueA = model.data(a, role);
  QVariant valueB = model.data(b, role);
  model.setData(a, valueB, role);
  model.setData(b, valueA, role);
}

}  // namespace

void SwapListItems(QAbstractItemModel& model, int rowA, int rowB) {
  if (rowA == rowB || !InRange(model, rowA) || !InRange(model, rowB)) return;
  if (rowA > rowB) std::swap(rowA, rowB);
  // Moving the lower row above the upper one and then the upper one down to the lower
  // row's place exchanges them; for neighbours the first move is enough.
  if (model.moveRow(QModelIndex(), rowB, QModelIndex(), rowA)) {
    if (rowB - rowA > 1) model.moveRow(QModelIndex(), rowA + 1, QModelIndex(), rowB + 1);
    return;
  }
  for (int column = 0; column < model.columnCount(); ++column) {
    SwapRole(model, model.index(rowA, column), model.index(rowB, column), Qt::DisplayRole);
  }
  const QModelIndex firstA = model.index(rowA, 0);
  const QModelIndex firstB = model.index(rowB, 0);
  if ((model.flags(firstA) | model.flags(firstB)) & Qt::ItemIsUserCheckable)
    SwapRole(model, firstA, firstB, Qt::CheckStateRole);
}

bool MoveListItem(QItemSelectionModel& selection, int direction) {
  QAbstractItemModel* model = selection.model();
  if (model == nullptr) return false;
  const QModelIndex current = selection.currentIndex();
  if (!current.isValid() || model->rowCount() == 0) return false;
  const int from = current.row();
  const int to = from + (direction < 0 ? -1 : 1);
  if (!InRange(*model, to)) return false;
  const int column = current.column();
  SwapListItems(*model, from, to);
  selection.setCurrentIndex(model->index(to, column),
                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  return true;
}

}  // namespace norvik
