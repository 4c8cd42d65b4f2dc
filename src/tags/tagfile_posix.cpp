// TagFile on POSIX systems: open, fstat and pread on one descriptor.
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tags/tagfile.h"

namespace norvik {

namespace {

int OpenRetrying(int folder, const char* name, int flags) {
  int fd = -1;
  do {
    fd = ::openat(folder, name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

}  // namespace

FolderHandle::~FolderHandle() {
  if (native_ != -1) ::close(static_cast<int>(native_));
}

bool TagFile::Open(const QString& path, FolderHandle* folder) {
  Close();
  const QByteArray name = QFile::encodeName(path);
  int fd = -1;
  // A file in a folder (not in the root, not a name ending in a separator) is opened
  // relative to its folder; where the folder cannot be opened, or the file is not found
  // from it (the folder was replaced since), the full path is opened, so the outcome is
  // the full path's.
  const qsizetype slash = folder ? name.lastIndexOf('/') : -1;
  if (slash > 0 && slash + 1 < name.size()) {
    const QByteArrayView folderName(name.constData(), slash);
    if (QByteArrayView(folder->folder_) != folderName) {
      if (folder->native_ != -1) ::close(static_cast<int>(folder->native_));
      folder->folder_ = folderName.toByteArray();
      folder->native_ = OpenRetrying(AT_FDCWD, folder->folder_.constData(), kFolderFlags);
    }
    if (folder->native_ != -1) {
      fd = OpenRetrying(static_cast<int>(folder->native_), name.constData() + slash + 1,
                        kFileFlags);
    }
  }
  if (fd < 0) fd = OpenRetrying(AT_FDCWD, name.constData(), kFileFlags);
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
