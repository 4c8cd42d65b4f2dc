// TagFile on POSIX systems: open, fstat and pread on one descriptor.
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tags/tagfile.h"

namespace norvik {

bool TagFile::Open(const QString& path) {
  Close();
  const QByteArray name = QFile::encodeName(path);
  int fd = -1;
  do {
    fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  native_ = fd;
  size_ = static_cast<std::int64_t>(st.st_size);
  return true;
}

void TagFile::CloseNative() { ::close(static_cast<int>(native_)); }

bool TagFile::ReadRaw(std::int64_t offset, char* dst, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count && offset + done < size_) {
    const ssize_t got = ::pread(static_cast<int>(native_), dst + done, static_cast<size_t>(count - done),
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;  // the file shrank since it was opened
    done += got;
  }
  if (done < count) std::memset(dst + done, 0, static_cast<size_t>(count - done));
  return true;
}

}  // namespace norvik
