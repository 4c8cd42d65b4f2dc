// A stand-in for a command-line player: it writes the command line it was given into a file
// of its own in the folder that NORVIK_STANDIN_LOG names (one file per process, so that
// processes started at once never mix their lines) and ends. On Windows the raw command line
// (GetCommandLineW, UTF-8), which shows the quoting; elsewhere the arguments, one a line.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>
#include <string>

int wmain() {
  const wchar_t* folder = _wgetenv(L"NORVIK_STANDIN_LOG");
  if (folder == nullptr) return 2;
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
  return MoveFileW(part.c_str(), path.c_str()) ? 0 : 4;
}
#else
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* folder = std::getenv("NORVIK_STANDIN_LOG");
  if (folder == nullptr) return 2;
  const std::string path = std::string(folder) + "/" + std::to_string(getpid()) + ".txt";
  const std::string part = path + ".part";
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (file == nullptr) return 3;
  for (int i = 0; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
  std::fclose(file);
  return std::rename(part.c_str(), path.c_str()) == 0 ? 0 : 4;
}
#endif
