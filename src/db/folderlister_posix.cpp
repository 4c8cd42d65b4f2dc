// The folder lister over getdents64 (Linux): a folder's entries read straight into a buffer
// of the lister's own, with no lock taken per entry as readdir takes one.
#include "db/folderlister.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/codepage.h"

namespace norvik {
namespace {

// Lists a folder through a single directory descriptor, which Open checks, identifies with fstat
// and turns into a stream. Next reads that stream, passes over dot names, devices, pipes and
// sockets, and hands out the rest; a name in broken UTF-8 is returned too, but marked and in
// readable form. ReadModified works on the entry Next returned last, so calls run Open, Next,
// ReadModified, and a further Next or Close ends that entry. Failed system calls become a
// ListerError built from errno.
ListerError MakeError(int number) {
  return ListerError{number, PlatformErrorText(number), IsUnusableNameError(number),
                     number == ENAMETOOLONG};
}

// Writes the code point cp at out in UTF-16; returns the end.
char16_t* PutCodePoint(char32_t cp, char16_t* out) {
  if (cp < 0x10000) {
    *out++ = char16_t(cp);
  } else {
    *out++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
    *out++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
  return out;
}

// Puts the UTF-16 form of bytes into name, in name's own buffer where it is large enough
// (the lister's entry is reused from name to name); false, with name's text undefined, when
// bytes are not valid UTF-8. Every character is kept, a byte order mark at the start too
// (QString::fromUtf8 drops that one): the text must name the same file again.
bool DecodeName(QByteArrayView bytes, QString& name) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  name.resize(n);  // n bytes of UTF-8 never take more than n units of UTF-16
  char16_t* const begin = reinterpret_cast<char16_t*>(name.data());
  char16_t* out = begin;
  for (qsizetype i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      *out++ = c;
      ++i;
      continue;
    }
    // Kana and the common ideographs: a lead byte E1..EC or EE..EF with any two
    // continuation bytes (no overlong form, no surrogate is possible there).
    if (((c >= 0xE1 && c <= 0xEC) || c >= 0xEE) && c <= 0xEF && n - i > 2 &&
        (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      *out++ = char16_t(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
      i += 3;
      continue;
    }
    char32_t cp = 0;
    const int length = DecodeUtf8Sequence(p, n, i, cp);
    if (length == 0) return false;
    out = PutCodePoint(cp, out);
    i += length;
  }
  name.resize(out - begin);
  return true;
}

// A name that is not UTF-8, readable: its valid UTF-8 parts as text, every other byte as
// \xNN.
QString ReadableName(QByteArrayView bytes) {
  QString out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n;) {
    if (p[i] < 0x80) {
      out.append(QLatin1Char(char(p[i])));
      ++i;
      continue;
    }
    char32_t cp = 0;
    if (const int length = DecodeUtf8Sequence(p, n, i, cp); length > 0) {
      char16_t units[2];
      out.append(QStringView(units, PutCodePoint(cp, units)));
      i += length;
      continue;
    }
    out.append(QStringLiteral("\\x") +
               QString::number(p[i], 16).toUpper().rightJustified(2, QLatin1Char('0')));
    ++i;
  }
  return out;
}

FileStat StatOf(const struct stat& st, bool coarse) {
  FileStat out;
  out.Volume = static_cast<std::uint64_t>(st.st_dev);
  out.Node = static_cast<std::uint64_t>(st.st_ino);
  out.Size = static_cast<std::int64_t>(st.st_size);
  out.Modified = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out.Changed = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  out.CoarseTimes = coarse;
  return out;
}

QDateTime ModifiedOf(const struct stat& st) {
  // 5 s and 250,999,999 ns give 5250 ms. The seconds are widened before the multiplication, so a
  // 32-bit time_t does not overflow.
  const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

class PosixLister final : public FolderLister {
 public:
  ~PosixLister() override { Close(); }

  bool Open(const QString& folder, FolderIdentity& identity, ListerError& error) override {
    Close();
    const QByteArray native = QFile::encodeName(folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      error = MakeError(errno);
      return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      error = MakeError(errno);
      ::close(fd);
      return false;
    }
    fd_ = fd;
    filled_ = 0;
    at_ = 0;
    coarse_ = FolderHasCoarseTimes(fd);
    identity = FolderIdentity{static_cast<std::uint64_t>(st.st_dev),
                              static_cast<std::uint64_t>(st.st_ino)};
    return true;
  }

  bool Next(ListedEntry& entry, ListerError& error) override {
    haveStat_ = false;
    current_ = nullptr;
    if (fd_ < 0) return false;
    for (;;) {
      if (at_ >= filled_) {
        const ssize_t got = ::getdents64(fd_, buffer_.get(), kBufferSize);
        if (got <= 0) {
          if (got < 0) error = MakeError(errno);
          filled_ = at_ = 0;
          return false;
        }
        filled_ = std::size_t(got);
        at_ = 0;
      }
      const auto* de = reinterpret_cast<const struct dirent64*>(buffer_.get() + at_);
      at_ += de->d_reclen;
      const char* name = de->d_name;
      if (name[0] == '.') continue;  // hidden, and "." / ".."
      const QByteArrayView bytes(name, qsizetype(std::strlen(name)));
      entry.AttributeError = ListerError{};
      entry.Unusable = UnusableReason::None;
      entry.Stat = FileStat();
      switch (de->d_type) {
        case DT_DIR: entry.Kind = EntryKind::Folder; break;
        case DT_REG: entry.Kind = EntryKind::File; break;
        case DT_LNK:
        case DT_UNKNOWN: {
          // The entry itself first where its type is not known: one call for a file or a
          // folder, and a link is then followed.
          bool link = de->d_type == DT_LNK;
          int rc = 0;
          if (!link) {
            rc = ::fstatat(fd_, name, &stat_, AT_SYMLINK_NOFOLLOW);
            link = rc == 0 && S_ISLNK(stat_.st_mode);
          }
          if (link) rc = ::fstatat(fd_, name, &stat_, 0);
          if (rc == 0) {
            haveStat_ = true;
            if (S_ISDIR(stat_.st_mode)) {
              entry.Kind = EntryKind::Folder;
            } else if (S_ISREG(stat_.st_mode)) {
              entry.Kind = EntryKind::File;
              // Asked already: the update takes it instead of asking once more (while the
              // folder is unchanged). A link's file may lie anywhere: it is asked again.
              if (!link) entry.Stat = StatOf(stat_, coarse_);
            } else {
              continue;  // a device, pipe or socket is no track
            }
          } else {
            entry.Kind = EntryKind::Unknown;
            entry.AttributeError = MakeError(errno);
          }
          break;
        }
        default: continue;  // a device, pipe or socket is no track
      }
      // A name that is not valid UTF-8 could not be opened again from its text.
      if (!DecodeName(bytes, entry.Name)) {
        entry.Unusable = UnusableReason::NotUtf8;
        entry.Name = ReadableName(bytes);
      }
      current_ = name;
      return true;
    }
  }

  // Needs an entry from Next; without one it returns false and leaves error as it was.
  bool ReadModified(QDateTime& modified, ListerError& error) override {
    if (current_ == nullptr) return false;
    if (!haveStat_) {
      if (::fstatat(fd_, current_, &stat_, 0) != 0) {
        error = MakeError(errno);
        return false;
      }
      haveStat_ = true;
    }
    modified = ModifiedOf(stat_);
    return true;
  }

  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    filled_ = at_ = 0;
    current_ = nullptr;
    haveStat_ = false;
  }

 private:
  // As large as readdir's own: a larger one makes no listing faster.
  static constexpr std::size_t kBufferSize = 32 * 1024;
  const std::unique_ptr<char[]> buffer_{new char[kBufferSize]};
  std::size_t filled_ = 0;  // bytes of entries in buffer_
  std::size_t at_ = 0;      // where the next entry begins
  int fd_ = -1;
  // d_name of the entry last returned (in buffer_), valid until Next.
  const char* current_ = nullptr;
  bool haveStat_ = false;
  bool coarse_ = false;  // the open folder's file system keeps coarse times
  struct stat stat_ {};
};

}  // namespace

std::unique_ptr<FolderLister> MakePlatformLister() { return std::make_unique<PosixLister>(); }

// ENOENT and ENOTDIR are here because an entry can vanish or be replaced after it was listed.
// Errors such as EACCES fall to the default and count as refusals by the file system.
bool IsUnusableNameError(int platformError) {
  switch (platformError) {
    case ENAMETOOLONG:
    case ENOENT:
    case ENOTDIR:
    case EINVAL:
    case ELOOP:
    case EILSEQ:
      return true;
    default:
      return false;
  }
}

bool FitsPathLimit(const QString& path) {
  // A UTF-16 unit takes at most three bytes of UTF-8.
  if (path.size() * 3 < PATH_MAX) return true;
  // Only paths that could be too long are encoded. With a PATH_MAX of 4096, 1365 units need at
  // most 4095 bytes and pass above, while 1366 are measured here. The comparison is strict because
  // PATH_MAX includes the terminating null.
  return QFile::encodeName(path).size() < PATH_MAX;
}

QString UnusableNameHint() {
  return QStringLiteral(
      "名前が UTF-8 でないファイルやフォルダは、名前を UTF-8 に変換すると読み込めます\r\n"
      "(例: convmv -r -f cp932 -t utf-8 --notest フォルダ。"
      "--notest を付けないと convmv は変換の内容を表示するだけです)。\r\n"
      "長すぎるパスは、フォルダの階層を浅くしてください。");
}

QString PlatformErrorText(int platformError) {
  return QString::fromLocal8Bit(std::strerror(platformError));
}

}  // namespace norvik
