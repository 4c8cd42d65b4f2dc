// The playlist pane's content and commands: see playlistpane.h.
#include "player/playlistpane.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

#include "common/listmove.h"
#include "common/userprompt.h"
#include "search/dbtable.h"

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

QList<PlaylistFileEntry> PlaylistPane::PlaylistEntries() const {
  QList<PlaylistFileEntry> entries;
  entries.reserve(RowCount());
  for (int row = 0; row < RowCount(); ++row) {
    entries.append({model_->Path(row), PlaylistEntryTitle(model_->Text(row, kColumnArtist),
                                                          model_->Text(row, kColumnTitle))});
  }
  return entries;
}

int PlaylistPane::AppendFiles(const QStringList& paths, const DbTable* table) {
  // The table is looked through once for every path asked for; the first row of a path is
  // the one taken.
  QHash<QByteArray, std::size_t> found;
  if (table != nullptr && !paths.isEmpty()) {
    QSet<QByteArray> wanted;
    for (const QString& p : paths) wanted.insert(p.toUtf8());
    for (std::size_t row = 0; row < table->RowCount() && found.size() < wanted.size(); ++row) {
      const QByteArray path = table->Field(row, kDbPath).toByteArray();
      if (wanted.contains(path) && !found.contains(path)) found.insert(path, row);
    }
  }
  for (const QString& p : paths) {
    const auto hit = found.constFind(p.toUtf8());
    if (hit != found.constEnd()) {
      model_->AppendRow(table->Row(*hit));
    } else {
      DbFields fields;
      fields[kDbPath] = p;
      model_->AppendRow(fields);
    }
  }
  return static_cast<int>(paths.size());
}

namespace {

QString PlaylistFilter() { return QStringLiteral("M3U8 プレイリスト (*.m3u8)"); }

}  // namespace

bool SavePlaylistFile(const PlaylistPane& pane, UserPrompt& prompt) {
  QString path = prompt.ChooseSaveFile(QStringLiteral("プレイリストを保存"), PlaylistFilter());
  if (path.isEmpty()) return false;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".m3u8");
  if (QFileInfo::exists(path) &&
      prompt.ShowMessage(QFileInfo(path).fileName() +
                             QStringLiteral(" は既に存在します。\r\n上書きしますか?"),
                         QStringLiteral("プレイリストを保存"), PromptButtons::YesNo,
                         PromptIcon::Question) != PromptAnswer::Yes) {
    return false;
  }
  const PlaylistWriteResult written = WriteM3u8File(path, pane.PlaylistEntries());
  if (!written.Ok) {
    prompt.ShowMessage(QStringLiteral("プレイリストを保存できませんでした\r\n") + path +
                       QStringLiteral("\r\n") + written.Error);
    return false;
  }
  return true;
}

int OpenPlaylistFile(PlaylistPane& pane, UserPrompt& prompt, const DbTable* table) {
  const QString path = prompt.ChooseOpenFile(
      QStringLiteral("プレイリストを開く"),
      QStringLiteral("プレイリスト (*.m3u8 *.m3u);;すべてのファイル (*)"));
  if (path.isEmpty()) return -1;
  const PlaylistReadResult read = ReadPlaylistFile(path);
  if (!read.Ok) {
    prompt.ShowMessage(QStringLiteral("プレイリストを開けませんでした\r\n") + path +
                       QStringLiteral("\r\n") + read.Error);
    return -1;
  }
  return pane.AppendFiles(read.Paths, table);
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
