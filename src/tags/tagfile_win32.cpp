// TagFile on Windows: CreateFileW and positioned ReadFile on one handle.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

#include "tags/tagfile.h"

namespace norvik {

namespace {

// The header keeps the handle as an integer so that it needs no Windows types;
// INVALID_HANDLE_VALUE converts to -1, the value that means "none" in native_.
HANDLE NativeHandle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

}  // namespace

// Files are opened by their full paths here.
FolderHandle::FolderHandle() = default;
FolderHandle::~FolderHandle() = default;

bool TagFile::Open(const QString& path, FolderHandle* /*folder*/) {
  Close();
  QString name = path;
  // Absolute paths beyond MAX_PATH need the extended-length form.
  if (name.size() >= MAX_PATH && !name.startsWith(QLatin1String("\\\\?\\"))) {
    if (name.startsWith(QLatin1String("\\\\"))) {
      // mid(2) drops the two leading backslashes, since the UNC prefix replaces them:
      // \\server\share\a.mp3 becomes \\?\UNC\server\share\a.mp3.
      name = QLatin1String("\\\\?\\UNC\\") + name.mid(2);
    } else if (name.size() > 2 && name.at(1) == u':') {
      name.prepend(QLatin1String("\\\\?\\"));
    }
  }
  const HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t*>(name.utf16()), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length{};
  // Pipes and consoles can be opened by name too, but have no fixed length or positioned reads, so
  // only disk files pass.
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &length)) {
    ::CloseHandle(h);
    return false;
  }
  native_ = reinterpret_cast<std::intptr_t>(h);
  size_ = static_cast<std::int64_t>(length.QuadPart);
  return true;
}

void TagFile::CloseNative() { ::CloseHandle(NativeHandle(native_)); }

bool TagFile::ReadRaw(std::int64_t offset, char* dst, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count && offset + done < size_) {
    const std::int64_t at = offset + done;
    const std::int64_t want = count - done;
    // ReadFile counts in a 32-bit DWORD, so one call asks for at most 1 GiB and the loop fetches
    // the rest.
    const DWORD chunk = want > 0x40000000 ? 0x40000000 : static_cast<DWORD>(want);
    // The handle is synchronous, so OVERLAPPED only carries the position, split into halves:
    // offset 0x100000010 gives Offset 0x10 and OffsetHigh 1.
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(at) & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(at) >> 32);
    DWORD got = 0;
    if (!::ReadFile(NativeHandle(native_), dst + done, chunk, &got, &where)) {
      // A positioned read that starts at the end fails with this code instead of returning 0
      // bytes; it counts as a shrunken file, not an error.
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return false;
    }
    if (got == 0) break;  // the file shrank since it was opened
    done += got;
  }
  // With size_ 100, offset 90 and count 20, ten bytes are read and the last ten are zeroed here.
  if (done < count) std::memset(dst + done, 0, static_cast<size_t>(count - done));
  return true;
}

}  // namespace norvik
