// Fills the search's copy of the database off the user-interface thread, so that the first
// search costs what a cached one does.
//
// The main window starts a load when it reuses the saved database at start (LoadFile) and
// when a build has completed (LoadBytes, from the bytes the build wrote, without reading
// the file again). The first new search takes the table (TakeTable): it waits for a load in
// progress with the window still painting, and gets the table only when the file is still
// the one loaded (same size and modification time); otherwise it reads the file itself.
// Every build discards what was loaded (Discard), as it discards DbCache.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

#include "search/dbtable.h"

namespace norvik {

class DbCacheLoader final : public QObject {
  Q_OBJECT

 public:
  explicit DbCacheLoader(QObject* parent = nullptr);
  // Stops a load in progress and waits for its threads.
  ~DbCacheLoader() override;

  // Starts reading the database file at path in the background, in place of whatever was
  // loading or loaded. Nothing starts when path is not a regular file.
  void LoadFile(const QString& path);
  // Starts folding the bytes a build wrote to path (all of the file, in file order) in the
  // background. When the file does not hold as many bytes now, the file itself is read.
  void LoadBytes(const QString& path, QByteArray bytes);
  // Drops a load in progress or a loaded table.
  void Discard();
  bool IsLoading() const;
  bool HasLoad() const { return job_ != nullptr; }
  // Whether the load held is one of bytes handed over (not of the file read).
  bool LoadsBytes() const;

  // Waits for a load in progress (events other than user input are handled meanwhile, so
  // windows keep painting), then hands over the table loaded for path when that file still
  // has the size and modification time it had when the load began. Null when nothing was
  // loaded for path, the load failed or the file has changed. The loader is empty after.
  std::shared_ptr<DbTable> TakeTable(const QString& path);

 signals:
  // A load has finished (emitted on the loader's thread).
  void Loaded();

 private:
  struct Job;
  void Start(std::shared_ptr<Job> job);
  std::shared_ptr<Job> job_;
};

// The size and modification time by which a loaded file is recognised.
struct DbFileStamp {
  bool RegularFile = false;
  qint64 Size = -1;
  QDateTime Modified;
  static DbFileStamp Of(const QString& path);
  bool operator==(const DbFileStamp& other) const {
    return RegularFile == other.RegularFile && Size == other.Size && Modified == other.Modified;
  }
};

}  // namespace norvik
