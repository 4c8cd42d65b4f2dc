// The package check's window probe: waits until a program shows its main window, reports
// it, closes it with WM_CLOSE as the title bar's close button does, and waits for the
// program to end.
//
//   windowprobe.exe <program file name> <window title> <seconds>
//
// The main window is a visible top-level window of a process started from that program
// file, with that title and a caption (the frameless splash, titled the same, has none).
// Exit status: 0 when the window came up and the program ended after WM_CLOSE; 1 when the
// window never came up; 2 when the program did not end; 3 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Wanted {
  std::wstring program;
  std::wstring title;
  HWND window = nullptr;
  DWORD pid = 0;
};

std::wstring FileNameOf(const std::wstring& path) {
  const std::size_t at = path.find_last_of(L"\\/");
  return at == std::wstring::npos ? path : path.substr(at + 1);
}

std::wstring ProgramOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return {};
  wchar_t path[MAX_PATH * 4];
  DWORD size = static_cast<DWORD>(sizeof(path) / sizeof(path[0]));
  std::wstring name;
  if (QueryFullProcessImageNameW(process, 0, path, &size)) name = FileNameOf(std::wstring(path, size));
  CloseHandle(process);
  return name;
}

BOOL CALLBACK Visit(HWND window, LPARAM param) {
  auto* wanted = reinterpret_cast<Wanted*>(param);
  if (!IsWindowVisible(window)) return TRUE;
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  if ((style & WS_CAPTION) != WS_CAPTION) return TRUE;
  wchar_t title[256];
  const int n = GetWindowTextW(window, title, 256);
  if (wanted->title != std::wstring(title, n > 0 ? static_cast<std::size_t>(n) : 0)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (_wcsicmp(ProgramOf(pid).c_str(), wanted->program.c_str()) != 0) return TRUE;
  wanted->window = window;
  wanted->pid = pid;
  return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: windowprobe <program file name> <window title> <seconds>\n");
    return 3;
  }
  Wanted wanted;
  wanted.program = argv[1];
  wanted.title = argv[2];
  const DWORD limit = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)) * 1000;
  const ULONGLONG start = GetTickCount64();
  while (wanted.window == nullptr) {
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&wanted));
    if (wanted.window != nullptr) break;
    if (GetTickCount64() - start > limit) {
      std::printf("windowprobe: no main window within %lu s\n", limit / 1000);
      return 1;
    }
    Sleep(200);
  }
  RECT r{};
  GetWindowRect(wanted.window, &r);
  std::printf("windowprobe: main window up after %llu ms (process %lu, %ldx%ld)\n",
              GetTickCount64() - start, wanted.pid, r.right - r.left, r.bottom - r.top);
  std::fflush(stdout);

  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, wanted.pid);
  PostMessageW(wanted.window, WM_CLOSE, 0, 0);
  if (process == nullptr) return 2;
  const DWORD waited = WaitForSingleObject(process, limit);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  if (waited != WAIT_OBJECT_0) {
    std::printf("windowprobe: the program did not end after WM_CLOSE\n");
    return 2;
  }
  std::printf("windowprobe: the program ended after WM_CLOSE, exit code %lu\n", code);
  return 0;
}
