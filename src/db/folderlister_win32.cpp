// The folder lister over GetFileInformationByHandleEx with FileIdBothDirectoryInfo: one
// call lists many entries with their attributes, size, times (ChangeTime too) and file id,
// which the update compares without opening each file.
#include "db/folderlister.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace norvik {
namespace {

// Lists a folder with a find handle, after a short-lived second handle has given the folder's
// identity. The system delivers the first entry while the search is being opened, so Open parks it
// in data_ and the first Next consumes it before asking for more. ReadModified reads the same
// data_, so it must follow a successful Next and come before the following one. Names outside the
// ANSI code page are swapped for their short form or marked unusable, and failures become a
// ListerError from the system's error number.
ListerError MakeError(DWORD number) {
  const int n = static_cast<int>(number);
  return ListerError{n, PlatformErrorText(n), IsUnusableNameError(n),
                     number == ERROR_FILENAME_EXCED_RANGE};
}

// Whether the ANSI code page represents name exactly (no "?" or best-fit stand-ins).
// Every ANSI code page holds ASCII as it is, so a name of ASCII alone is not asked.
bool InCodePage(const wchar_t* name) {
  const wchar_t* c = name;
  while (*c != 0 && *c < 0x80) ++c;
  if (*c == 0) return true;
  if (::GetACP() == CP_UTF8) return true;
  BOOL usedDefault = FALSE;
  const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, nullptr, 0,
                                      nullptr, &usedDefault);
  return n > 0 && !usedDefault;
}

// FILETIME counts 100 ns steps since 1601-01-01 UTC.
constexpr std::int64_t kTicksTo1970 = 116444736000000000LL;

QDateTime ModifiedOf(LARGE_INTEGER ticks) {
  return QDateTime::fromMSecsSinceEpoch((ticks.QuadPart - kTicksTo1970) / 10000, Qt::UTC);
}

std::int64_t Nanoseconds(LARGE_INTEGER ticks) {
  return ticks.QuadPart == 0 ? 0 : (ticks.QuadPart - kTicksTo1970) * 100;
}


std::wstring ToWide(const QString& path) {
  std::wstring w = path.toStdWString();
  // Long paths need the extended-length prefix.
  if (w.size() >= MAX_PATH - 12 && w.rfind(L"\\\\", 0) != 0) w = L"\\\\?\\" + w;
  else if (w.size() >= MAX_PATH - 12 && w.rfind(L"\\\\?\\", 0) != 0)
    w = L"\\\\?\\UNC\\" + w.substr(2);
  return w;
}

class Win32Lister final : public FolderLister {
 public:
  ~Win32Lister() override { Close(); }

  bool Open(const QString& folder, FolderIdentity& identity, ListerError& error) override {
    Close();
    const std::wstring wfolder = ToWide(folder);
    HANDLE h = ::CreateFileW(wfolder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      error = MakeError(::GetLastError());
      return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) {
      error = MakeError(::GetLastError());
      ::CloseHandle(h);
      return false;
    }
    identity = FolderIdentity{info.dwVolumeSerialNumber,
                              (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    folder_ = wfolder;
    handle_ = h;
    volume_ = info.dwVolumeSerialNumber;
    coarse_ = FolderHasCoarseTimes(reinterpret_cast<std::intptr_t>(h));
    // The first part of the listing now, so that a folder that cannot be listed fails here.
    if (!Fill(error)) {
      Close();
      return false;
    }
    return true;
  }

  bool Next(ListedEntry& entry, ListerError& error) override {
    haveCurrent_ = false;
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    for (;;) {
      if (next_ == nullptr) {
        if (ended_ || !Fill(error)) return false;
        if (next_ == nullptr) return false;  // no more entries
      }
      // Read before the next part of the listing overwrites the buffer.
      const FILE_ID_BOTH_DIR_INFO& d = *next_;
      next_ = d.NextEntryOffset == 0
                  ? nullptr
                  : reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(
                        reinterpret_cast<const char*>(next_) + d.NextEntryOffset);
      name_.assign(d.FileName, d.FileNameLength / sizeof(wchar_t));
      const wchar_t* name = name_.c_str();
      if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
      if (d.FileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
      entry.AttributeError = ListerError{};
      entry.Kind =
          (d.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
      entry.Unusable = UnusableReason::None;
      // Into the entry's own buffer (the walk reuses the entry from name to name).
      entry.Name.resize(qsizetype(name_.size()));
      std::copy(name_.begin(), name_.end(), reinterpret_cast<char16_t*>(entry.Name.data()));
      entry.OrderName.clear();
      entry.Stat = FileStat();
      // A link's own entry says nothing of the file it leads to: such files are read.
      if (entry.Kind == EntryKind::File && !(d.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        entry.Stat.Volume = volume_;
        entry.Stat.Node = static_cast<std::uint64_t>(d.FileId.QuadPart);
        entry.Stat.Size = d.EndOfFile.QuadPart;
        entry.Stat.Modified = Nanoseconds(d.LastWriteTime);
        entry.Stat.Changed = Nanoseconds(d.ChangeTime);
        entry.Stat.CoarseTimes = coarse_;
      }
      if (!InCodePage(name)) {
        // The database holds names in the ANSI code page: this one would come back with
        // "?" in it and open nothing. Its short name, where the volume has one that the
        // code page represents, names the same file.
        const std::wstring shortName = ShortName(name);
        if (!shortName.empty() && InCodePage(shortName.c_str())) {
          entry.OrderName = entry.Name;
          entry.Name = QString::fromStdWString(shortName);
        } else {
          entry.Unusable = UnusableReason::NotInCodePage;
        }
      }
      modified_ = d.LastWriteTime;
      haveCurrent_ = true;
      return true;
    }
  }

  bool ReadModified(QDateTime& modified, ListerError&) override {
    if (!haveCurrent_) return false;
    modified = ModifiedOf(modified_);
    return true;
  }

  // The short (8.3) form of the last component of the open folder's entry name; empty
  // when the volume keeps none.
  std::wstring ShortName(const wchar_t* name) const {
    const std::wstring full = folder_ + name;
    const DWORD n = ::GetShortPathNameW(full.c_str(), nullptr, 0);
    if (n == 0) return std::wstring();
    std::wstring out(n, L'\0');
    const DWORD got = ::GetShortPathNameW(full.c_str(), out.data(), n);
    // The first call returns the size with the terminator, the second the length without it: 20,
    // then 19. A result of n or more means the path grew between the calls.
    if (got == 0 || got >= n) return std::wstring();
    out.resize(got);
    const std::size_t cut = out.find_last_of(L'\\');
    // C:\MUSIC\CAFE~1.MP3 gives CAFE~1.MP3.
    return cut == std::wstring::npos ? out : out.substr(cut + 1);
  }

  void Close() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    next_ = nullptr;
    ended_ = false;
    haveCurrent_ = false;
  }

 private:
  // The next part of the listing into buffer_; next_ is its first entry, or null when the
  // listing has ended. False when the listing failed.
  bool Fill(ListerError& error) {
    next_ = nullptr;
    if (!::GetFileInformationByHandleEx(handle_, FileIdBothDirectoryInfo, buffer_,
                                        sizeof buffer_)) {
      const DWORD e = ::GetLastError();
      ended_ = true;
      if (e == ERROR_NO_MORE_FILES || e == ERROR_FILE_NOT_FOUND) return true;
      error = MakeError(e);
      return false;
    }
    next_ = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer_);
    return true;
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::wstring folder_;  // the open folder, as given to the system, with its separator
  DWORD volume_ = 0;
  bool coarse_ = false;
  // One part of the listing; the system aligns its entries to 8 bytes.
  alignas(8) char buffer_[64 * 1024];
  const FILE_ID_BOTH_DIR_INFO* next_ = nullptr;  // the entry to return next, in buffer_
  bool ended_ = false;
  std::wstring name_;  // the name of the entry last returned
  LARGE_INTEGER modified_{};
  bool haveCurrent_ = false;
};

}  // namespace

std::unique_ptr<FolderLister> MakePlatformLister() { return std::make_unique<Win32Lister>(); }

bool IsUnusableNameError(int platformError) {
  switch (static_cast<DWORD>(platformError)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
    case ERROR_CANT_RESOLVE_FILENAME:
      return true;
    default:
      return false;
  }
}

// Counts UTF-16 units: 31,999 pass, 32,000 do not. The margin leaves room for the prefix, which
// adds at most 6 units.
bool FitsPathLimit(const QString& path) {
  // Long paths are opened in their extended-length form, which takes up to 32,767 units.
  return path.size() < 32000;
}

QString UnusableNameHint() {
  return QStringLiteral(
      "名前にシステムの文字コードで表せない文字があるファイルやフォルダは、"
      "名前を変えると読み込めます。\r\n"
      "長すぎるパスは、フォルダの階層を浅くしてください。");
}

QString PlatformErrorText(int platformError) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer, so it is released with LocalFree below, after the text was
  // copied. IGNORE_INSERTS is needed because messages may contain %1 and no arguments are given.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(platformError), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
      nullptr);
  // System messages end with a line break, which trimmed removes. A number without a message gives
  // an empty text.
  QString text = n > 0 ? QString::fromWCharArray(buffer, int(n)).trimmed() : QString();
  if (buffer != nullptr) ::LocalFree(buffer);
  return text;
}

}  // namespace norvik
