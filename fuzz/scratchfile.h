// A file that the fuzz targets write each input to, for the readers that take a path or
// open the file themselves. One per target and process, kept open between inputs and
// removed at exit; in /dev/shm where there is one, so that an input costs no disk write.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace norvik::fuzz {

// The scratch files of this process, removed before a broken property stops it.
inline QStringList& ScratchPaths() {
  static QStringList paths;
  return paths;
}

// Stops the process so that libFuzzer saves the input that broke a property.
[[noreturn]] inline void Fault(const char* what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  for (const QString& path : ScratchPaths()) QFile::remove(path);
  std::abort();
}

inline void Check(bool ok, const char* what) {
  if (!ok) Fault(what);
}

class ScratchFile {
 public:
  explicit ScratchFile(const char* name) {
    const QString dir = QDir(QStringLiteral("/dev/shm")).exists() &&
                                access("/dev/shm", W_OK) == 0
                            ? QStringLiteral("/dev/shm")
                            : QDir::tempPath();
    path_ = QStringLiteral("%1/norvik-fuzz-%2-%3").arg(dir).arg(getpid()).arg(QLatin1String(name));
    fd_ = open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    Check(fd_ >= 0, "cannot create the scratch file");
    ScratchPaths().append(path_);
  }
  ~ScratchFile() {
    close(fd_);
    QFile::remove(path_);
    ScratchPaths().removeAll(path_);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const QString& Path() const { return path_; }

  // The file holds exactly these bytes afterwards.
  void Write(const std::uint8_t* data, std::size_t size) {
    Check(ftruncate(fd_, 0) == 0, "cannot truncate the scratch file");
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      Check(n > 0, "cannot write the scratch file");
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  QString path_;
  int fd_ = -1;
};

}  // namespace norvik::fuzz
