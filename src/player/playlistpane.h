// The playlist pane's content and commands: the rows collected from the result list, in the
// order the user set, with one current row that ▲, ▼ and the deletion keys act on. Logic
// only; playlistpane_ui.h ties it to the view, the two buttons, the keys and the pop-up.
#pragma once

#include <QItemSelectionModel>
#include <QList>
#include <QStringList>

#include <memory>

#include "player/m3u8.h"
#include "search/resultlistmodel.h"

namespace norvik {

class DbTable;
class UserPrompt;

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
  // The rows as playlist file entries: the path and "Artist - Title".
  QList<PlaylistFileEntry> PlaylistEntries() const;
  // Appends a row per path, in order: the database row of that path where table (may be
  // null) has one, else a row with the path alone (its file name shows). Returns how many
  // were appended.
  int AppendFiles(const QStringList& paths, const DbTable* table);

 private:
  std::unique_ptr<PlaylistModel> model_;
  std::unique_ptr<QItemSelectionModel> selection_;
};

// プレイリストを保存...: asks for an M3U8 file (".m3u8" added when the name has no ending),
// asks before replacing one, and writes the pane's rows to it. False when nothing was
// written (cancelled or failed; a failure is shown).
bool SavePlaylistFile(const PlaylistPane& pane, UserPrompt& prompt);
// プレイリストを開く...: asks for a .m3u8 or .m3u file and appends its entries to the pane
// (AppendFiles). Returns the rows appended; -1 when cancelled or the file could not be read
// (shown).
int OpenPlaylistFile(PlaylistPane& pane, UserPrompt& prompt, const DbTable* table);

// The selected rows of a list's selection, from the first to the last in display order.
QList<int> SelectedRows(const QItemSelectionModel& selection);

// The paths (Path column) of rows of model, in the order given.
QStringList PathsOfRows(const ResultListModel& model, const QList<int>& rows);

}  // namespace norvik
