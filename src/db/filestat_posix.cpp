// The update's file facts over statx, relative to a folder descriptor per thread.
#include "db/filestat.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace norvik {
namespace {

// FAT (msdos, vfat), exFAT, and FUSE, behind which any of them may stand.
constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kFuseMagic = 0x65735546;

bool IsCoarse(const struct statfs& fs) {
  const long type = static_cast<long>(fs.f_type);
  return type == kMsdosMagic || type == kExfatMagic || type == kFuseMagic;
}

std::int64_t Nanoseconds(const struct statx_timestamp& t) {
  return std::int64_t(t.tv_sec) * 1000000000 + std::int64_t(t.tv_nsec);
}

int StatRetrying(int folder, const char* name, struct statx& sx) {
  int rc = 0;
  do {
    rc = ::statx(folder, name, AT_STATX_SYNC_AS_STAT,
                 STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME, &sx);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

bool FromStatx(const struct statx& sx, bool coarse, FileStat& out) {
  if (!S_ISREG(sx.stx_mode)) return false;
  out.Volume = static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
  out.Node = sx.stx_ino;
  out.Size = static_cast<std::int64_t>(sx.stx_size);
  out.Modified = Nanoseconds(sx.stx_mtime);
  out.Changed = Nanoseconds(sx.stx_ctime);
  out.CoarseTimes = coarse;
  return true;
}

}  // namespace

StatFolder::~StatFolder() {
  if (native_ != -1) ::close(static_cast<int>(native_));
}

void StatFolder::Enter(QByteArrayView folderName) {
  if (QByteArrayView(folder_) == folderName) return;
  if (native_ != -1) ::close(static_cast<int>(native_));
  folder_ = folderName.toByteArray();
  int fd = -1;
  do {
    fd = ::open(folder_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  native_ = fd;
  coarse_ = fd != -1 && FolderHasCoarseTimes(fd);
}

bool ReadFileStat(const QString& path, const FileStat& listed, StatFolder& folder, FileStat& out) {
  out = listed;
  if (listed.Known()) return true;
  const QByteArray name = QFile::encodeName(path);
  struct statx sx {};
  // As the tag reader opens files: relative to the folder held, else by the full path.
  const qsizetype slash = name.lastIndexOf('/');
  if (slash > 0 && slash + 1 < name.size()) {
    folder.Enter(QByteArrayView(name.constData(), slash));
    if (folder.native_ != -1 &&
        StatRetrying(static_cast<int>(folder.native_), name.constData() + slash + 1, sx) == 0) {
      return FromStatx(sx, folder.coarse_, out);
    }
  }
  if (StatRetrying(AT_FDCWD, name.constData(), sx) != 0) return false;
  return FromStatx(sx, HasCoarseTimes(path), out);
}

bool FileStatOfOpened(const QString& path, const FileStat& listed, const OpenedFileFacts& opened,
                      StatFolder& folder, FileStat& out) {
  if (listed.Known() || !opened.Known) return ReadFileStat(path, listed, folder, out);
  out = FileStat();
  out.Volume = opened.Device;
  out.Node = opened.Node;
  out.Size = opened.Size;
  out.Modified = opened.Modified;
  out.Changed = opened.Changed;
  // Whether the file system keeps coarse times, asked once per folder.
  const QByteArray name = QFile::encodeName(path);
  const qsizetype slash = name.lastIndexOf('/');
  if (slash > 0) {
    folder.Enter(QByteArrayView(name.constData(), slash));
    out.CoarseTimes = folder.native_ != -1 ? folder.coarse_ : HasCoarseTimes(path);
  } else {
    out.CoarseTimes = HasCoarseTimes(path);
  }
  return true;
}

bool ReadPathStat(const QString& path, FileStat& out) {
  out = FileStat();
  struct statx sx {};
  if (StatRetrying(AT_FDCWD, QFile::encodeName(path).constData(), sx) != 0) return false;
  return FromStatx(sx, HasCoarseTimes(path), out);
}

bool FolderHasCoarseTimes(std::intptr_t folder) {
  struct statfs fs {};
  return ::fstatfs(static_cast<int>(folder), &fs) == 0 && IsCoarse(fs);
}

bool HasCoarseTimes(const QString& path) {
  struct statfs fs {};
  return ::statfs(QFile::encodeName(path).constData(), &fs) == 0 && IsCoarse(fs);
}

}  // namespace norvik
