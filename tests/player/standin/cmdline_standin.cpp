// A stand-in for a command-line player: it writes the command line it was given into a file
// of its own in the folder that NORVIK_STANDIN_LOG names (one file per process, so that
// processes started at once never mix their lines). On Windows the raw command line
// (GetCommandLineW, UTF-8), which shows the quoting; elsewhere the arguments, one a line.
// Then it ends, except with NORVIK_STANDIN_STAY=1 where it is the first of its program: like
// a player, that one stays (and later ones hand their lines over and end) until a file named
// "quit" appears in the log folder, or for a minute at most.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// Whether this process is the first of its program now (a named mutex per program path).
bool FirstOfItsProgram() {
  wchar_t self[32768];
  const DWORD n = GetModuleFileNameW(nullptr, self, 32768);
  std::wstring name = L"Local\\norvik-standin-";
  for (DWORD i = 0; i < n; ++i) name += self[i] == L'\\' || self[i] == L':' ? L'_' : self[i];
  CreateMutexW(nullptr, FALSE, name.c_str());  // kept for the life of the process
  return GetLastError() != ERROR_ALREADY_EXISTS;
}

}  // namespace

int wmain() {
  const wchar_t* folder = _wgetenv(L"NORVIK_STANDIN_LOG");
  if (folder == nullptr) return 2;
  const wchar_t* stay = _wgetenv(L"NORVIK_STANDIN_STAY");
  const bool first = stay != nullptr && std::wcscmp(stay, L"1") == 0 && FirstOfItsProgram();
  std::wstring path = std::wstring(folder) + L"\\" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  const wchar_t* line = GetCommandLineW();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
  if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), bytes, nullptr, nullptr);
  // Written whole under a temporary name, then renamed: a reader never sees half a file.
  const std::wstring part = path + L".part";
  HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  if (!MoveFileW(part.c_str(), path.c_str())) return 4;
  if (first) {
    const std::wstring quit = std::wstring(folder) + L"\\quit";
    for (int i = 0; i < 1200 && GetFileAttributesW(quit.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
      Sleep(50);
  }
  return 0;
}
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const char* folder = std::getenv("NORVIK_STANDIN_LOG");
  if (folder == nullptr) return 2;
  const char* stay = std::getenv("NORVIK_STANDIN_STAY");
  bool first = false;
  if (stay != nullptr && std::strcmp(stay, "1") == 0) {
    // The first of its program holds a lock beside the program for its life.
    const std::string lock = std::string(argv[0]) + ".lock";
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    first = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  }
  const std::string path = std::string(folder) + "/" + std::to_string(getpid()) + ".txt";
  const std::string part = path + ".part";
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (file == nullptr) return 3;
  for (int i = 0; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
  std::fclose(file);
  if (std::rename(part.c_str(), path.c_str()) != 0) return 4;
  if (first) {
    const std::string quit = std::string(folder) + "/quit";
    for (int i = 0; i < 1200 && ::access(quit.c_str(), F_OK) != 0; ++i) ::usleep(50000);
  }
  return 0;
}
#endif
