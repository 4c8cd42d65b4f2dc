// One running copy of the program per user and executable.
//
// The first instance holds a lock file in the system's temporary folder; a second start
// finds it held by a live process and ends. A lock left behind by a crashed instance is
// recognised as stale (its process is gone) and taken over. Nothing beside the program is
// read or written.
#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace norvik {

// The lock file for an executable and a user's home folder: QDir::tempPath()/
// norvik-<hash>.lock, the hash over both paths (so other users and other copies of the
// program are not shut out).
QString InstanceLockPath(const QString& executablePath, const QString& homePath);

class SingleInstance {
 public:
  explicit SingleInstance(const QString& lockPath);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this object now holds the lock (kept until it is destroyed).
  bool TryAcquire();
  bool Held() const { return held_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  bool held_ = false;
};

}  // namespace norvik
