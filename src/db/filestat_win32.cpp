// The update's file facts on Windows: the folder listing gives them (folderlister_win32),
// so a file costs no call of its own; the program's own files are asked through a handle.
#include "db/filestat.h"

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

StatFolder::~StatFolder() = default;

bool ReadFileStat(const QString&, const FileStat& listed, StatFolder&, FileStat& out) {
  out = listed;
  return out.Known();
}

bool FileStatOfOpened(const QString& path, const FileStat& listed, const OpenedFileFacts&,
                      StatFolder& folder, FileStat& out) {
  return ReadFileStat(path, listed, folder, out);  // the listing told it all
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
