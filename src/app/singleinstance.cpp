// Single-instance lock.
#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>

namespace norvik {

QString InstanceLockPath(const QString& executablePath, const QString& homePath) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  hash.addData(QDir::cleanPath(executablePath).toUtf8());
  hash.addData(QByteArrayView("\n"));
  hash.addData(QDir::cleanPath(homePath).toUtf8());
  const QString id = QString::fromLatin1(hash.result().toHex().left(16));
  return QDir(QDir::tempPath()).filePath(QStringLiteral("norvik-") + id +
                                         QStringLiteral(".lock"));
}

SingleInstance::SingleInstance(const QString& lockPath)
    : lock_(std::make_unique<QLockFile>(lockPath)) {
  // A running instance holds the lock for as long as it runs: it never goes stale by age,
  // only when its process is gone.
  lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::TryAcquire() {
  if (!held_) held_ = lock_->tryLock(0);
  return held_;
}

}  // namespace norvik
