// The playlist pane's content and commands: see playlistpane.h.
#include "player/playlistpane.h"

#include <algorithm>

#include "player/listmove.h"

namespace norvik {

bool PlaylistModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                             const QModelIndex& destinationParent, int destinationChild) {
  // One row of the flat list; the destination is the row it is to stand before.
  if (sourceParent.isValid() || destinationParent.isValid() || count != 1) return false;
  // destinationChild may equal RowCount(), which means after the last row; sourceRow may not.
  if (sourceRow < 0 || sourceRow >= RowCount() || destinationChild < 0 ||
      destinationChild > RowCount()) {
    return false;
  }
  // destinationChild counts rows with the moved one still in place, so a move down lands one
  // lower: row 1 before row 3 ends at 2, while row 3 before row 1 ends at 1.
  const int target = destinationChild > sourceRow ? destinationChild - 1 : destinationChild;
  // Standing before itself or before its next neighbour leaves the row where it is, so both count
  // as no move.
  if (target == sourceRow) return false;
  // Neighbour by neighbour: each exchange is one small change for the view.
  const int step = target > sourceRow ? 1 : -1;
  // The moved row is carried along by each exchange, so the rows it passes shift by one place and
  // keep their order.
  for (int row = sourceRow; row != target; row += step) SwapRows(row, row + step);
  return true;
}

// The model is built first because the selection model is given its pointer.
PlaylistPane::PlaylistPane()
    : model_(std::make_unique<PlaylistModel>()),
      selection_(std::make_unique<QItemSelectionModel>(model_.get())) {}

PlaylistPane::~PlaylistPane() {
  selection_.reset();  // before the model it watches
}

int PlaylistPane::CurrentRow() const {
  const QModelIndex current = selection_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void PlaylistPane::SetCurrentRow(int row) {
  if (row < 0 || row >= RowCount()) {
    // Any row outside the list, -1 included, drops both the selection and the current index, so
    // CurrentRow() then gives -1.
    selection_->clear();
    return;
  }
  selection_->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
}

void PlaylistPane::AddRows(const ResultListModel& source, const QList<int>& rows) {
  model_->AppendRowsCopiedFrom(source, rows);
}

bool PlaylistPane::MoveCurrent(int direction) { return MoveListItem(*selection_, direction); }

bool PlaylistPane::RemoveCurrent() {
  const int row = CurrentRow();
  if (row < 0 || RowCount() == 0) return false;
  model_->RemoveRowAt(row);
  return true;
}

void PlaylistPane::Clear() {
  // Cleared before the rows go, so that no current index points into rows being removed.
  selection_->clear();
  model_->Clear();
}

QStringList PlaylistPane::Paths() const {
  QStringList paths;
  paths.reserve(RowCount());
  for (int row = 0; row < RowCount(); ++row) paths.append(model_->Path(row));
  return paths;
}

QList<int> SelectedRows(const QItemSelectionModel& selection) {
  QList<int> rows;
  for (const QItemSelectionRange& range : selection.selection()) {
    if (range.parent().isValid()) continue;
    for (int row = range.top(); row <= range.bottom(); ++row) rows.append(row);
  }
  // Ranges come in the order they were selected, and may overlap.
  std::sort(rows.begin(), rows.end());
  // unique() drops only adjacent duplicates, hence the sort first: ranges 4-5 and 1-4 give
  // 4,5,1,2,3,4, sorted 1,2,3,4,4,5, and end as 1 to 5.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

QStringList PathsOfRows(const ResultListModel& model, const QList<int>& rows) {
  QStringList paths;
  paths.reserve(rows.size());
  for (int row : rows) {
    // Rows outside the model are skipped, so the result can be shorter than rows; a row given
    // twice yields its path twice.
    if (row >= 0 && row < model.RowCount()) paths.append(model.Path(row));
  }
  return paths;
}

}  // namespace norvik
