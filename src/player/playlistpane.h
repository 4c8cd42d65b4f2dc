// The playlist pane's content and commands: the rows collected from the result list, in the
// order the user set, with one current row that ▲, ▼ and the deletion keys act on. Logic
// only; playlistpane_ui.h ties it to the view, the two buttons, the keys and the pop-up.
#pragma once

#include <QItemSelectionModel>
#include <QList>
#include <QStringList>

#include <memory>

#include "search/resultlistmodel.h"

namespace norvik {

// The pane's rows: the result list's six columns, rows owned by the model. Rows can be moved
// (moveRows of one row), which is what MoveListItem uses.
class PlaylistModel final : public ResultListModel {
 public:
  using ResultListModel::ResultListModel;
  bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                const QModelIndex& destinationParent, int destinationChild) override;
};

class PlaylistPane {
 public:
  PlaylistPane();
  ~PlaylistPane();
  PlaylistPane(const PlaylistPane&) = delete;
  PlaylistPane& operator=(const PlaylistPane&) = delete;

  PlaylistModel& Model() { return *model_; }
  const PlaylistModel& Model() const { return *model_; }
  // The current row lives here; the pane's view uses this selection model.
  QItemSelectionModel& Selection() { return *selection_; }

  int RowCount() const { return model_->RowCount(); }
  // The current row, or -1.
  int CurrentRow() const;
  void SetCurrentRow(int row);

  // Copies rows of source, in the order given, after the rows the pane holds.
  void AddRows(const ResultListModel& source, const QList<int>& rows);
  // ▲ (-1) and ▼ (+1): the current row moves one place and stays current. False when
  // nothing moved.
  bool MoveCurrent(int direction);
  // Removes the current row; false when there is none.
  bool RemoveCurrent();
  // Removes every row at once.
  void Clear();
  // The full paths of all rows, from the first to the last: what a hand-over sends.
  QStringList Paths() const;

 private:
  std::unique_ptr<PlaylistModel> model_;
  std::unique_ptr<QItemSelectionModel> selection_;
};

// The selected rows of a list's selection, from the first to the last in display order.
QList<int> SelectedRows(const QItemSelectionModel& selection);

// The paths (Path column) of rows of model, in the order given.
QStringList PathsOfRows(const ResultListModel& model, const QList<int>& rows);

}  // namespace norvik
