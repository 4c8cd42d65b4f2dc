// The folder lister over FindFirstFileW/FindNextFileW.
#include "db/folderlister.h"

#include <windows.h>

#include <string>

namespace norvik {
namespace {

ListerError MakeError(DWORD number) {
  const int n = static_cast<int>(number);
  return ListerError{n, PlatformErrorText(n), IsUnusableNameError(n)};
}

QDateTime ModifiedOf(const FILETIME& ft) {
  // FILETIME counts 100 ns steps since 1601-01-01 UTC.
  const qint64 ticks = (qint64(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  const qint64 ms = ticks / 10000 - 11644473600000LL;
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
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
    HANDLE h = ::CreateFileW(wfolder.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      error = MakeError(::GetLastError());
      return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = ::GetFileInformationByHandle(h, &info);
    const DWORD infoError = ::GetLastError();
    ::CloseHandle(h);
    if (!ok) {
      error = MakeError(infoError);
      return false;
    }
    identity = FolderIdentity{info.dwVolumeSerialNumber,
                              (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    const std::wstring pattern = wfolder + L"*";
    find_ = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data_, FindExSearchNameMatch,
                               nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find_ == INVALID_HANDLE_VALUE) {
      const DWORD e = ::GetLastError();
      if (e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES) {
        pendingFirst_ = false;  // an empty folder (a drive root has no "." entry)
        empty_ = true;
        return true;
      }
      error = MakeError(e);
      return false;
    }
    pendingFirst_ = true;
    return true;
  }

  bool Next(ListedEntry& entry, ListerError& error) override {
    haveCurrent_ = false;
    if (empty_ || find_ == INVALID_HANDLE_VALUE) return false;
    for (;;) {
      if (pendingFirst_) {
        pendingFirst_ = false;
      } else if (!::FindNextFileW(find_, &data_)) {
        const DWORD e = ::GetLastError();
        if (e != ERROR_NO_MORE_FILES) error = MakeError(e);
        return false;
      }
      const wchar_t* name = data_.cFileName;
      if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
      if (data_.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
      entry.AttributeError = ListerError{};
      entry.Kind = (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder
                                                                        : EntryKind::File;
      entry.Name = QString::fromWCharArray(name);
      haveCurrent_ = true;
      return true;
    }
  }

  bool ReadModified(QDateTime& modified, ListerError&) override {
    if (!haveCurrent_) return false;
    modified = ModifiedOf(data_.ftLastWriteTime);
    return true;
  }

  void Close() override {
    if (find_ != INVALID_HANDLE_VALUE) ::FindClose(find_);
    find_ = INVALID_HANDLE_VALUE;
    pendingFirst_ = false;
    empty_ = false;
    haveCurrent_ = false;
  }

 private:
  HANDLE find_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data_{};
  bool pendingFirst_ = false;
  bool empty_ = false;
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

QString PlatformErrorText(int platformError) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(platformError), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
      nullptr);
  QString text = n > 0 ? QString::fromWCharArray(buffer, int(n)).trimmed() : QString();
  if (buffer != nullptr) ::LocalFree(buffer);
  return text;
}

}  // namespace norvik
