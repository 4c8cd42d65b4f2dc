// The result list / playlist table model.
#include "search/resultlistmodel.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <set>

#include "common/pathstyle.h"
#include "common/programfolder.h"
#include "search/collation.h"

namespace norvik {
namespace {

// Cells of column c come from database field c - 1; File is derived from Path.
constexpr int FieldOfColumn(int column) { return column - 1; }

// Removal runs up to this many are signalled one by one; more reset the model, which a
// view handles in one go.
constexpr int kMaxRemovalSignals = 32;

// The result is a view into path's bytes, so it lives no longer than they do. With '/' as the
// separator, "music/a.mp3" has its last separator at 5 and gives the bytes from 6 on, "a.mp3"; a
// path ending in the separator gives an empty name.
QByteArrayView FileNamePart(QByteArrayView path) {
  const char separator = static_cast<char>(PathSeparator().unicode());
  const qsizetype at = path.lastIndexOf(separator);
  return at < 0 ? path : path.sliced(at + 1);
}

}  // namespace

QStringList ResultColumnHeaders() {
  return {QStringLiteral("File"),     QStringLiteral("Title"), QStringLiteral("Artist"),
          QStringLiteral("Album"),    QStringLiteral("Commment"), QStringLiteral("Path")};
}

QString FileNameOfPath(const QString& path) {
  const qsizetype at = path.lastIndexOf(PathSeparator());
  return at < 0 ? path : path.sliced(at + 1);
}

ResultListModel::ResultListModel(QObject* parent) : QAbstractTableModel(parent) {}

ResultListModel::~ResultListModel() = default;

// A valid parent means a cell, and cells have no children in a flat table, hence 0.
int ResultListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RowCount();
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kResultColumnCount;
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= RowCount() ||
      index.column() >= kResultColumnCount) {
    return {};
  }
  return Text(index.row(), index.column());
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kResultColumnCount) {
    // Vertical headers also come through here, so the base class numbers the rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return ResultColumnHeaders().at(section);
}

Qt::ItemFlags ResultListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid()) f |= Qt::ItemIsDragEnabled;
  return f;
}

QStringList ResultListModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* ResultListModel::mimeData(const QModelIndexList& indexes) const {
  // A selection holds one index per cell, so a fully selected row arrives several times. The set
  // reduces it to one URL and puts the rows in ascending order: indexes in rows 4, 4, 1 give the
  // files of rows 1 and 4.
  std::set<int> rows;
  for (const QModelIndex& index : indexes) {
    if (index.isValid() && index.model() == this && index.row() < RowCount()) {
      rows.insert(index.row());
    }
  }
  QList<QUrl> urls;
  for (int row : rows) urls.append(QUrl::fromLocalFile(Path(row)));
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  return mime;
}

Qt::DropActions ResultListModel::supportedDragActions() const {
  return Qt::CopyAction | Qt::MoveAction;
}

QString ResultListModel::Text(int row, int column) const {
  // File has no database field of its own: FieldOfColumn would give -1 for column 0, so it must be
  // handled before the lookup.
  if (column == kColumnFile) return FileName(row);
  return TextOfUtf8Field(FieldUtf8(row, FieldOfColumn(column)));
}

QString ResultListModel::FileName(int row) const {
  return TextOfUtf8Field(FileNamePart(FieldUtf8(row, kDbPath)));
}

// Row is not checked here; the caller must pass one in 0 .. RowCount() - 1. The same holds for
// FieldUtf8 and the text functions built on it.
DbFields ResultListModel::Fields(int row) const {
  const RowRef r = rows_[static_cast<std::size_t>(row)];
  return tables_[r.table]->Row(r.row);
}

// The view points into the table's buffer. It ends when the table is released, and for the owned
// table an append may move the buffer, so copy the bytes before either can happen.
QByteArrayView ResultListModel::FieldUtf8(int row, int field) const {
  const RowRef r = rows_[static_cast<std::size_t>(row)];
  return tables_[r.table]->Field(r.row, field);
}

// Tables are matched by pointer, not content, so repeated appends from one table share a single
// slot. An index returned here holds only until DropUnusedTables renumbers the slots or Clear
// empties them.
std::uint32_t ResultListModel::TableIndex(const std::shared_ptr<const DbTable>& table) {
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    if (tables_[i] == table) return static_cast<std::uint32_t>(i);
  }
  tables_.push_back(table);
  return static_cast<std::uint32_t>(tables_.size() - 1);
}

// The owned table takes rows whose text is copied into this model. It also sits in tables_, so its
// rows are read through RowRef like those of shared tables.
DbTable& ResultListModel::OwnedTable() {
  if (!owned_) {
    owned_ = std::make_shared<DbTable>();
    ownedIndex_ = TableIndex(owned_);
  }
  return *owned_;
}

// Releases tables that no row refers to and renumbers the rest. With tables 0 and 2 in use, table
// 2 moves to slot 1 and rows pointing to 2 are rewritten to 1. With no rows left, every table
// goes.
void ResultListModel::DropUnusedTables() {
  std::vector<bool> used(tables_.size(), false);
  for (const RowRef& r : rows_) used[r.table] = true;
  if (std::all_of(used.begin(), used.end(), [](bool u) { return u; })) return;
  std::vector<std::uint32_t> newIndex(tables_.size(), 0);
  std::vector<std::shared_ptr<const DbTable>> kept;
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    if (!used[i]) continue;
    newIndex[i] = static_cast<std::uint32_t>(kept.size());
    kept.push_back(std::move(tables_[i]));
  }
  for (RowRef& r : rows_) r.table = newIndex[r.table];
  // ownedIndex_ must follow the renumbering, or later appends would tag their rows with another
  // table's slot. If the owned table was dropped, resetting owned_ makes OwnedTable start a new
  // one.
  if (owned_) {
    if (used[ownedIndex_]) {
      ownedIndex_ = newIndex[ownedIndex_];
    } else {
      owned_.reset();
    }
  }
  tables_ = std::move(kept);
}

void ResultListModel::AppendTableRows(std::shared_ptr<const DbTable> table,
                                      const std::vector<std::uint32_t>& tableRows) {
  if (!table || tableRows.empty()) return;
  const std::uint32_t t = TableIndex(table);
  const int first = RowCount();
  // The last row is inclusive: three rows added behind ten are announced as 10 to 12. The early
  // return on an empty list keeps this range from being reversed.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(tableRows.size()) - 1);
  rows_.reserve(rows_.size() + tableRows.size());
  for (std::uint32_t r : tableRows) rows_.push_back(RowRef{t, r});
  endInsertRows();
}

void ResultListModel::AppendRow(const DbFields& fields) {
  DbTable& owned = OwnedTable();
  // The text goes into the table before the row is announced, since views may read the new cells
  // as soon as endInsertRows runs. A full table leaves the list unchanged and sends no signal.
  if (!owned.AppendRow(fields)) return;
  const int first = RowCount();
  beginInsertRows(QModelIndex(), first, first);
  rows_.push_back(RowRef{ownedIndex_, static_cast<std::uint32_t>(owned.RowCount() - 1)});
  endInsertRows();
}

void ResultListModel::AppendRowsCopiedFrom(const ResultListModel& source,
                                           const QList<int>& sourceRows) {
  // Copy the bytes first: appending to the owned table may move the buffers that the
  // source rows point into when the source is this model.
  std::vector<DbFieldsUtf8> copies;
  copies.reserve(static_cast<std::size_t>(sourceRows.size()));
  for (int row : sourceRows) {
    if (row < 0 || row >= source.RowCount()) continue;
    DbFieldsUtf8 fields;
    for (int k = 0; k < kDbFieldCount; ++k) fields[k] = source.FieldUtf8(row, k).toByteArray();
    copies.push_back(std::move(fields));
  }
  if (copies.empty()) return;
  DbTable& owned = OwnedTable();
  std::vector<RowRef> added;
  added.reserve(copies.size());
  for (const DbFieldsUtf8& fields : copies) {
    // When the table is full, the rows copied so far are still added to the list.
    if (!owned.AppendRow(fields)) break;
    added.push_back(RowRef{ownedIndex_, static_cast<std::uint32_t>(owned.RowCount() - 1)});
  }
  if (added.empty()) return;
  const int first = RowCount();
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
  rows_.insert(rows_.end(), added.begin(), added.end());
  endInsertRows();
}

// Rows beyond the end of keep stay. For keep = {1, 0, 0, 1, 0} the removed runs are 1 to 2 and 4
// to 4.
void ResultListModel::KeepRows(const std::vector<bool>& keep) {
  const std::size_t n = std::min(keep.size(), rows_.size());
  // Runs of removed rows, first to last.
  std::vector<std::pair<int, int>> runs;
  for (std::size_t i = 0; i < n; ++i) {
    if (keep[i]) continue;
    if (!runs.empty() && runs.back().second == static_cast<int>(i) - 1) {
      runs.back().second = static_cast<int>(i);
    } else {
      runs.emplace_back(static_cast<int>(i), static_cast<int>(i));
    }
  }
  if (runs.empty()) return;
  if (static_cast<int>(runs.size()) <= kMaxRemovalSignals) {
    // Goes from the last run to the first, so that an erase does not shift the positions of the
    // runs still to come.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
      beginRemoveRows(QModelIndex(), it->first, it->second);
      rows_.erase(rows_.begin() + it->first, rows_.begin() + it->second + 1);
      endRemoveRows();
    }
  } else {
    beginResetModel();
    std::size_t out = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (i >= n || keep[i]) rows_[out++] = rows_[i];
    }
    rows_.resize(out);
    endResetModel();
  }
  DropUnusedTables();
}

void ResultListModel::RemoveRowAt(int row) {
  if (row < 0 || row >= RowCount()) return;
  beginRemoveRows(QModelIndex(), row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
  // Looking for unused tables visits every row, so a single removal does it only once the list is
  // empty; until then a table without rows may stay held.
  if (rows_.empty()) DropUnusedTables();
}

void ResultListModel::SwapRows(int a, int b) {
  if (a < 0 || b < 0 || a >= RowCount() || b >= RowCount() || a == b) return;
  // Only the references change places; the text stays in its tables. Selections and persistent
  // indexes keep their positions, so they then show the other row's content.
  std::swap(rows_[static_cast<std::size_t>(a)], rows_[static_cast<std::size_t>(b)]);
  emit dataChanged(index(a, 0), index(a, kResultColumnCount - 1));
  emit dataChanged(index(b, 0), index(b, kResultColumnCount - 1));
}

void ResultListModel::Clear() {
  if (rows_.empty() && tables_.empty()) return;
  // Tables can be held while no rows are, and an empty range must not be announced, so the signals
  // depend on there having been rows.
  const bool hadRows = !rows_.empty();
  if (hadRows) beginRemoveRows(QModelIndex(), 0, RowCount() - 1);
  rows_.clear();
  rows_.shrink_to_fit();
  tables_.clear();
  owned_.reset();
  if (hadRows) endRemoveRows();
}

void ResultListModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kResultColumnCount || rows_.size() < 2) return;
  QStringList texts;
  texts.reserve(RowCount());
  for (int i = 0; i < RowCount(); ++i) texts.append(Text(i, column));
  const std::vector<int> sorted = CollatedOrder(texts, order);

  // Must come before the persistent indexes are read, as views may create some in response to it.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> newPosition(rows_.size());
  std::vector<RowRef> reordered;
  reordered.reserve(rows_.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // sorted maps new position to old row, and newPosition is its inverse. For sorted = {2, 0, 1},
    // old row 2 moves to 0, row 0 to 1 and row 1 to 2.
    newPosition[static_cast<std::size_t>(sorted[i])] = static_cast<int>(i);
    reordered.push_back(rows_[static_cast<std::size_t>(sorted[i])]);
  }
  rows_ = std::move(reordered);
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& index : from) {
    to.append(this->index(newPosition[static_cast<std::size_t>(index.row())], index.column()));
  }
  // Moves selections and the current cell along with their rows; without it they would stay at the
  // old positions and point to other entries.
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace norvik
