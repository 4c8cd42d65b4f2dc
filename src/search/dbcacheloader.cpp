// The background load of DbCache.
#include "search/dbcacheloader.h"

#include "common/canceltoken.h"
#include "common/parallelrunner.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace norvik {

DbFileStamp DbFileStamp::Of(const QString& path) {
  DbFileStamp stamp;
  const QFileInfo info(path);
  stamp.RegularFile = info.isFile();
  if (!stamp.RegularFile) return stamp;
  stamp.Size = info.size();
  stamp.Modified = info.lastModified();
  return stamp;
}

struct DbCacheLoader::Job {
  QString Path;
  DbFileStamp Stamp;  // taken before the file or the bytes were read
  QByteArray Bytes;   // empty: the file is read
  bool FromBytes = false;
  CancelToken Cancel;

  QMutex Mutex;
  bool Done = false;
  std::shared_ptr<DbTable> Table;
  // The load, one item on one thread of its own; null once joined. Last: it uses the rest.
  std::unique_ptr<ParallelRunner<bool>> Thread;

  bool IsDone() {
    const QMutexLocker lock(&Mutex);
    return Done;
  }
  void Join() { Thread.reset(); }  // waits for the thread
  void Stop() {
    Cancel.Cancel();
    Join();
  }
};

DbCacheLoader::DbCacheLoader(QObject* parent) : QObject(parent) {}

DbCacheLoader::~DbCacheLoader() { Discard(); }

void DbCacheLoader::Start(std::shared_ptr<Job> job) {
  Discard();
  job_ = std::move(job);
  Job* j = job_.get();
  const auto load = [this, j] {
    DbLoadOptions options;
    options.Cancel = &j->Cancel;
    std::shared_ptr<DbTable> table = j->FromBytes ? LoadDbTableFromBytes(j->Bytes, options)
                                                  : LoadDbTable(j->Path, options);
    j->Bytes = QByteArray();
    {
      const QMutexLocker lock(&j->Mutex);
      j->Table = std::move(table);
      j->Done = true;
    }
    // Delivered on the loader's thread; a loader destroyed meanwhile has waited for this
    // thread first, and Qt drops events posted to a deleted object.
    QMetaObject::invokeMethod(this, [this] { emit Loaded(); }, Qt::QueuedConnection);
  };
  RunnerOptions background;
  background.Workers = 1;
  j->Thread = std::make_unique<ParallelRunner<bool>>(
      1, [load] { return [load](std::size_t, bool&) { load(); }; }, background);
}

void DbCacheLoader::LoadFile(const QString& path) {
  Discard();
  auto job = std::make_shared<Job>();
  job->Path = path;
  job->Stamp = DbFileStamp::Of(path);
  if (!job->Stamp.RegularFile) return;
  Start(std::move(job));
}

void DbCacheLoader::LoadBytes(const QString& path, QByteArray bytes) {
  Discard();
  auto job = std::make_shared<Job>();
  job->Path = path;
  job->Stamp = DbFileStamp::Of(path);
  if (!job->Stamp.RegularFile) return;
  if (job->Stamp.Size != bytes.size()) {
    LoadFile(path);  // the file is not what these bytes say: read the file
    return;
  }
  job->Bytes = std::move(bytes);
  job->FromBytes = true;
  Start(std::move(job));
}

void DbCacheLoader::Discard() {
  if (!job_) return;
  job_->Stop();
  job_.reset();
}

bool DbCacheLoader::IsLoading() const { return job_ && !job_->IsDone(); }

bool DbCacheLoader::LoadsBytes() const { return job_ && job_->FromBytes; }

std::shared_ptr<DbTable> DbCacheLoader::TakeTable(const QString& path) {
  const std::shared_ptr<Job> job = job_;
  if (!job) return nullptr;
  if (!job->IsDone()) {
    QEventLoop loop;
    connect(this, &DbCacheLoader::Loaded, &loop, &QEventLoop::quit);
    // Loaded is queued to this thread; one left over from an earlier load may end a run of
    // the loop early, so it runs again. A loop that keeps ending without the job done has
    // been told to (the program is ending): then the job is waited for here.
    for (int runs = 0; !job->IsDone(); ++runs) {
      if (runs == 2) {
        job->Join();
        break;
      }
      loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
  }
  if (job_ != job) return nullptr;  // replaced while the events ran
  job_.reset();
  job->Join();
  if (job->Path != path || !job->Table) return nullptr;
  if (!(DbFileStamp::Of(path) == job->Stamp)) return nullptr;
  return std::move(job->Table);
}

}  // namespace norvik
