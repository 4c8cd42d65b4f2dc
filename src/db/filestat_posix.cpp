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

int StatRetrying(int folder, const char* name, struct statx& sx, int flags = 0) {
  int rc = 0;
  do {
    rc = ::statx(folder, name, AT_STATX_SYNC_AS_STAT | flags,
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

struct StatFolder::Held {
  QByteArray Folder;  // the folder's path as the system spells it
  int Native = -1;    // its descriptor; -1 when none is open
  bool Coarse = false;
  int Unchanged = -1;  // whether the folder passed the caller's test; -1: not asked yet
  ~Held() {
    if (Native != -1) ::close(Native);
  }
};

StatFolder::StatFolder() : held_(std::make_unique<Held>()) {}
StatFolder::~StatFolder() = default;

namespace {

// Holds folderName open, unless it is the folder held already.
void Enter(StatFolder::Held& held, QByteArrayView folderName) {
  if (QByteArrayView(held.Folder) == folderName) return;
  if (held.Native != -1) ::close(held.Native);
  held.Folder = folderName.toByteArray();
  int fd = -1;
  do {
    fd = ::open(held.Folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  held.Native = fd;
  held.Coarse = fd != -1 && FolderHasCoarseTimes(fd);
  held.Unchanged = -1;
}

}  // namespace

bool ReadFileStat(const QString& path, const FileStat& listed, StatFolder& folder, FileStat& out) {
  out = listed;
  if (listed.Known()) return true;
  return ReadCurrentFileStat(path, listed, {}, folder, out);
}

bool ReadCurrentFileStat(const QString& path, const FileStat& listed,
                         const FolderUnchanged& unchanged, StatFolder& folder, FileStat& out) {
  out = FileStat();
  StatFolder::Held& held = *folder.held_;
  const QByteArray name = QFile::encodeName(path);
  struct statx sx {};
  // As the tag reader opens files: relative to the folder held, else by the full path.
  const qsizetype slash = name.lastIndexOf('/');
  if (slash > 0 && slash + 1 < name.size()) {
    Enter(held, QByteArrayView(name.constData(), slash));
    if (listed.Known() && held.Native != -1) {
      // The listing had to stat the file (a file system without entry types, a link): the
      // folder's own times tell whether that still holds, one call for all its files.
      if (held.Unchanged == -1) {
        held.Unchanged = 0;
        if (unchanged &&
            StatRetrying(held.Native, "", sx, AT_EMPTY_PATH) == 0 && S_ISDIR(sx.stx_mode)) {
          FileStat times;
          times.Modified = Nanoseconds(sx.stx_mtime);
          times.Changed = Nanoseconds(sx.stx_ctime);
          times.CoarseTimes = held.Coarse;
          held.Unchanged = unchanged(times) ? 1 : 0;
        }
      }
      if (held.Unchanged == 1) {
        out = listed;
        return true;
      }
    }
    if (held.Native != -1 && StatRetrying(held.Native, name.constData() + slash + 1, sx) == 0)
      return FromStatx(sx, held.Coarse, out);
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
  StatFolder::Held& held = *folder.held_;
  const QByteArray name = QFile::encodeName(path);
  const qsizetype slash = name.lastIndexOf('/');
  if (slash > 0) Enter(held, QByteArrayView(name.constData(), slash));
  out.CoarseTimes = slash > 0 && held.Native != -1 ? held.Coarse : HasCoarseTimes(path);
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
