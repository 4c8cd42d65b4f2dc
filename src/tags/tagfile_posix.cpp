// TagFile on POSIX systems: open, statx and pread on one descriptor.
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

std::int64_t Nanoseconds(const struct statx_timestamp& t) {
  return std::int64_t(t.tv_sec) * 1000000000 + std::int64_t(t.tv_nsec);
}

}  // namespace

FolderHandle::FolderHandle()
    : names_(QStringEncoder::System, QStringEncoder::Flag::Stateless) {}

FolderHandle::~FolderHandle() {
  if (native_ != -1) ::close(static_cast<int>(native_));
}

namespace {

// text as the system spells it, in out (whose buffer is kept from call to call): what
// QFile::encodeName gives, the same converter.
void SpellInto(QStringEncoder& encoder, QStringView text, QByteArray& out) {
  out.resize(encoder.requiredSpace(text.size()));
  char* const end = encoder.appendToBuffer(out.data(), text);
  out.resize(end - out.constData());
}

}  // namespace

bool TagFile::Open(const QString& path, FolderHandle* folder) {
  Close();
  int fd = -1;
  // A file in a folder (not in the root, not a name ending in a separator) is opened
  // relative to its folder; where the folder cannot be opened, or the file is not found
  // from it (the folder was replaced since), the full path is opened, so the outcome is
  // the full path's. The folder and the name are spelled for the system apart: a
  // separator is the same byte in every spelling, and only where it stands.
  const qsizetype slash = folder ? path.lastIndexOf(u'/') : -1;
  if (slash > 0 && slash + 1 < path.size()) {
    const QStringView folderPath = QStringView(path).first(slash);
    if (folderPath != folder->path_) {
      if (folder->native_ != -1) ::close(static_cast<int>(folder->native_));
      folder->path_ = folderPath.toString();
      SpellInto(folder->names_, folderPath, folder->folder_);
      folder->native_ = OpenRetrying(AT_FDCWD, folder->folder_.constData(), kFolderFlags);
    }
    if (folder->native_ != -1) {
      SpellInto(folder->names_, QStringView(path).sliced(slash + 1), folder->name_);
      fd = OpenRetrying(static_cast<int>(folder->native_), folder->name_.constData(), kFileFlags);
    }
  }
  if (fd < 0) fd = OpenRetrying(AT_FDCWD, QFile::encodeName(path).constData(), kFileFlags);
  if (fd < 0) return false;
  // One question of the descriptor: whether it is a regular file, its size, and the facts
  // the update keeps (no second look-up of the name for them).
  struct statx sx {};
  int rc = 0;
  do {
    rc = ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT,
                 STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME, &sx);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 || !S_ISREG(sx.stx_mode)) {
    ::close(fd);
    return false;
  }
  native_ = fd;
  size_ = static_cast<std::int64_t>(sx.stx_size);
  facts_.Known = true;
  facts_.Device = static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
  facts_.Node = sx.stx_ino;
  facts_.Size = size_;
  facts_.Modified = Nanoseconds(sx.stx_mtime);
  facts_.Changed = Nanoseconds(sx.stx_ctime);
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
