// The update's file facts on Windows: the folder listing gives them (folderlister_win32),
// so a file costs no call of its own: the walk's listing for the facts of a file whose tags
// are read, a listing of its folder made again after the walk for the update's decision;
// the program's own files are asked through a handle.
#include "db/filestat.h"

#include "common/pathstyle.h"
#include "db/folderlister.h"

#include <QHash>

#include <windows.h>

#include <string>

namespace norvik {
namespace {

std::int64_t Nanoseconds(LARGE_INTEGER fileTime) {
  // FILETIME counts 100 ns steps since 1601-01-01 UTC.
  constexpr std::int64_t kTo1970 = 116444736000000000LL;
  return fileTime.QuadPart == 0 ? 0 : (fileTime.QuadPart - kTo1970) * 100;
}

bool IsCoarse(const wchar_t* fileSystem) {
  const std::wstring name(fileSystem);
  return name == L"FAT" || name == L"FAT32" || name == L"exFAT";
}

}  // namespace

// The folder a worker asks for files in: whether it is unchanged since before the build,
// else its entries as listed again, by the names the walk gives them.
struct StatFolder::Held {
  QString Folder;      // with its final separator
  bool Unchanged = false;
  bool Listed = false;  // Files holds its listing
  QHash<QString, FileStat> Files;
  std::unique_ptr<FolderLister> Lister;
};

StatFolder::StatFolder() : held_(std::make_unique<Held>()) {}
StatFolder::~StatFolder() = default;

bool ReadFileStat(const QString&, const FileStat& listed, StatFolder&, FileStat& out) {
  out = listed;
  return out.Known();
}

namespace {

// A folder's modification and change times, by its path; false when it cannot be asked.
bool ReadFolderTimes(const QString& folder, FileStat& out) {
  const std::wstring wide = folder.toStdWString();
  HANDLE h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILE_BASIC_INFO basic{};
  const bool ok = ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
                  (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  if (ok) {
    out.Modified = Nanoseconds(basic.LastWriteTime);
    out.Changed = Nanoseconds(basic.ChangeTime);
    out.CoarseTimes = FolderHasCoarseTimes(reinterpret_cast<std::intptr_t>(h));
  }
  ::CloseHandle(h);
  return ok;
}

}  // namespace

bool FileStatOfOpened(const QString& path, const FileStat& listed, const OpenedFileFacts&,
                      StatFolder& folder, FileStat& out) {
  return ReadFileStat(path, listed, folder, out);  // the listing told it all
}

bool ReadCurrentFileStat(const QString& path, const FileStat& listed,
                         const FolderUnchanged& unchanged, StatFolder& folder, FileStat& out) {
  out = FileStat();
  StatFolder::Held& held = *folder.held_;
  const qsizetype cut = path.lastIndexOf(PathSeparator()) + 1;
  if (cut <= 0) return ReadPathStat(path, out);
  const QStringView folderPath = QStringView(path).first(cut);
  if (held.Folder != folderPath) {
    held.Folder = folderPath.toString();
    held.Files.clear();
    held.Listed = false;
    FileStat times;
    held.Unchanged = unchanged && ReadFolderTimes(held.Folder, times) && unchanged(times);
  }
  if (held.Unchanged) {
    // No name of the folder changed since before the build: the walk's listing holds.
    out = listed;
    return out.Known() || ReadPathStat(path, out);
  }
  if (!held.Listed) {
    // The walk's listing may no longer hold: the folder is listed again, with the walk's
    // own lister, so that every file of it is asked in the calls of one listing.
    held.Listed = true;
    if (!held.Lister) held.Lister = MakePlatformLister();
    FolderIdentity identity;
    ListerError error;
    if (held.Lister->Open(held.Folder, identity, error)) {
      ListedEntry entry;
      while (held.Lister->Next(entry, error)) {
        if (entry.Kind == EntryKind::Folder || entry.Unusable != UnusableReason::None) continue;
        held.Files.insert(entry.Name, entry.Stat);
      }
      held.Lister->Close();
    }
  }
  const auto found = held.Files.constFind(QStringView(path).sliced(cut).toString());
  if (found == held.Files.cend()) return false;  // gone since the walk (or never listed)
  if (found->Known()) {
    out = *found;
    return true;
  }
  // A link: its own entry says nothing of the file it leads to.
  return ReadPathStat(path, out);
}

bool ReadPathStat(const QString& path, FileStat& out) {
  out = FileStat();
  const std::wstring wide = path.toStdWString();
  HANDLE h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  const bool ok = ::GetFileInformationByHandle(h, &info) &&
                  ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
                  !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  ::CloseHandle(h);
  if (!ok) return false;
  out.Volume = info.dwVolumeSerialNumber;
  out.Node = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  out.Size = (std::int64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  out.Modified = Nanoseconds(basic.LastWriteTime);
  out.Changed = Nanoseconds(basic.ChangeTime);
  out.CoarseTimes = HasCoarseTimes(path);
  return true;
}

bool HasCoarseTimes(const QString& path) {
  const std::wstring wide = path.toStdWString();
  wchar_t volume[MAX_PATH + 1] = {};
  if (!::GetVolumePathNameW(wide.c_str(), volume, MAX_PATH)) return false;
  wchar_t system[MAX_PATH + 1] = {};
  return ::GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH) &&
         IsCoarse(system);
}

bool FolderHasCoarseTimes(std::intptr_t folder) {
  wchar_t system[MAX_PATH + 1] = {};
  return ::GetVolumeInformationByHandleW(reinterpret_cast<HANDLE>(folder), nullptr, 0, nullptr,
                                         nullptr, nullptr, system, MAX_PATH) &&
         IsCoarse(system);
}

}  // namespace norvik
