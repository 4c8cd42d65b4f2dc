// The rows of the result list and of the playlist pane, as a table model for a view.
//
// Six columns: File (the file name: Path after its last separator), Title, Artist, Album,
// Comment (headed "Commment") and Path. A row is a reference into a shared DbTable (what a
// search appends: 100,000 rows cost 800 KB and no text copies) or a copy owned by the model
// (rows that came from elsewhere, e.g. copied into the playlist pane, so that a few rows
// there do not keep a whole discarded database table alive).
//
// Use from a view: setModel(model); for a large result list set uniformRowHeights (QTreeView)
// and keep the view's own sorting off while rows are appended.
#pragma once

#include <QAbstractTableModel>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "db/dbfile.h"
#include "search/dbtable.h"

namespace norvik {

enum ResultColumn : int {
  kColumnFile = 0,
  kColumnTitle = 1,
  kColumnArtist = 2,
  kColumnAlbum = 3,
  kColumnComment = 4,
  kColumnPath = 5,
  kResultColumnCount = 6,
};

// Header texts of both lists, in column order.
QStringList ResultColumnHeaders();

// The file name of a path: the part after its last platform separator (all of it when it
// holds none).
QString FileNameOfPath(const QString& path);

class ResultListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ResultListModel(QObject* parent = nullptr);
  ~ResultListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Drags carry the full paths of the dragged rows as a file list, in list order.
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;
  // Sorts by the column's text (locale collation, case-insensitive; equal texts keep their
  // order). Selections and persistent indexes follow their rows.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  // The text of a cell as the view shows it.
  QString Text(int row, int column) const;
  QString FileName(int row) const;
  QString Path(int row) const { return Text(row, kColumnPath); }
  // Title, Artist, Album, Comment, Path of the row.
  DbFields Fields(int row) const;
  // One database field of the row (kDbTitle .. kDbPath), UTF-8.
  QByteArrayView FieldUtf8(int row, int field) const;
  // The table and table row behind a row, for the search's row test.
  const DbTable& TableOf(int row) const { return *tables_[rows_[row].table]; }
  std::size_t TableRowOf(int row) const { return rows_[row].row; }

  // Appends the given rows of table (one insertion for all of them).
  void AppendTableRows(std::shared_ptr<const DbTable> table,
                       const std::vector<std::uint32_t>& tableRows);
  // Appends a row owned by the model.
  void AppendRow(const DbFields& fields);
  // Appends copies of rows of source (the model itself allowed), in the order given.
  void AppendRowsCopiedFrom(const ResultListModel& source, const QList<int>& sourceRows);
  // Removes every row whose flag in keep is false (keep has RowCount() flags); the rows left
  // keep their order. Many scattered removals reset the model instead of one signal per run.
  void KeepRows(const std::vector<bool>& keep);
  void RemoveRowAt(int row);
  // Exchanges the contents of two rows (the playlist pane's move up/down).
  void SwapRows(int a, int b);
  void Clear();

 private:
  struct RowRef {
    std::uint32_t table;
    std::uint32_t row;
  };
  std::uint32_t TableIndex(const std::shared_ptr<const DbTable>& table);
  DbTable& OwnedTable();
  void DropUnusedTables();

  std::vector<std::shared_ptr<const DbTable>> tables_;
  std::shared_ptr<DbTable> owned_;  // also in tables_, at ownedIndex_
  std::uint32_t ownedIndex_ = 0;
  std::vector<RowRef> rows_;
};

}  // namespace norvik
