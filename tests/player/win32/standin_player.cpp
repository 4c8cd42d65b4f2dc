// A stand-in for the Windows player and its lyrics plug-in, for the channel's contract test.
// It registers the two window classes the channel looks for and writes one line per message
// its windows receive to a log file, so the test sees exactly what arrived.
//
// It is started by the channel itself, with no arguments of its own (the command line must be
// exactly what the channel built), so its settings come from the environment:
//   NORVIK_STANDIN_LOG       the log file (UTF-8 lines, appended; required)
//   NORVIK_STANDIN_DELAY_MS  how long to wait before the windows exist (a slow start)
//   NORVIK_STANDIN_PLUGIN    "0": no plug-in window (the plug-in is not installed)
//
// Log lines:
//   start module=<its own path> cmdline=<its command line>
//   ready
//   <player|plugin> msg=0x.... wParam=0x... lParam=0x...
//   <player|plugin> msg=0x004a wParam=0x... dwData=<n> cbData=<n> bytes=<hex>
//   freeze <ms> / thaw    around a deliberate hang (kFreezeMessage, posted by the test)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Posted by the test: the window procedure sleeps wParam milliseconds, the player hangs.
constexpr UINT kFreezeMessage = WM_APP + 7;

HANDLE g_log = INVALID_HANDLE_VALUE;
bool g_ready = false;
HWND g_player = nullptr;

std::string ToUtf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// One whole line per write, on a handle opened for appending, so a line is complete as soon
// as the message that caused it has been handled.
void LogLine(const std::string& line) {
  if (g_log == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(g_log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string Hex(unsigned long long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "0x%llx", value);
  return buffer;
}

std::string HexBytes(const void* data, DWORD size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (DWORD i = 0; bytes != nullptr && i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const char* who = window == g_player ? "player" : "plugin";
  if (g_ready) {
    char head[32];
    std::snprintf(head, sizeof(head), "msg=0x%04x", message);
    std::string line = std::string(who) + " " + head + " wParam=" + Hex(wParam);
    if (message == WM_COPYDATA) {
      const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (block == nullptr) {
        line += " block=null";
      } else {
        line += " dwData=" + std::to_string(block->dwData) + " cbData=" + std::to_string(block->cbData) +
                " bytes=" + HexBytes(block->lpData, block->cbData);
      }
    } else {
      line += " lParam=" + Hex(static_cast<unsigned long long>(lParam));
    }
    LogLine(line);
  }
  switch (message) {
    case kFreezeMessage:
      LogLine("freeze " + std::to_string(wParam));
      Sleep(static_cast<DWORD>(wParam));
      LogLine("thaw");
      return 0;
    case WM_COPYDATA:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (window == g_player) PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

std::wstring Environment(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD n = GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(std::size(buffer)));
  if (n == 0 || n >= std::size(buffer)) return std::wstring();
  return std::wstring(buffer, n);
}

HWND MakeWindow(HINSTANCE instance, const char* className, const char* title) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = className;
  if (RegisterClassA(&windowClass) == 0) return nullptr;
  // A top-level window that is never shown: found by its class like the real one.
  return CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320, 200,
                         nullptr, nullptr, instance, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const std::wstring logPath = Environment(L"NORVIK_STANDIN_LOG");
  if (logPath.empty()) return 2;
  g_log = CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_log == INVALID_HANDLE_VALUE) return 2;

  wchar_t module[MAX_PATH * 4];
  const DWORD moduleLength = GetModuleFileNameW(nullptr, module, static_cast<DWORD>(std::size(module)));
  module[moduleLength < std::size(module) ? moduleLength : 0] = L'\0';
  LogLine("start module=" + ToUtf8(module) + " cmdline=" + ToUtf8(GetCommandLineW()));

  const std::wstring delay = Environment(L"NORVIK_STANDIN_DELAY_MS");
  if (!delay.empty()) Sleep(static_cast<DWORD>(std::wcstoul(delay.c_str(), nullptr, 10)));

  g_player = MakeWindow(instance, "Winamp v1.x", "Stand-in player");
  if (g_player == nullptr) return 3;
  if (Environment(L"NORVIK_STANDIN_PLUGIN") != L"0" &&
      MakeWindow(instance, "Quillo's Dummy Window", "Stand-in lyrics plug-in") == nullptr) {
    return 3;
  }
  g_ready = true;
  LogLine("ready");

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  LogLine("exit");
  CloseHandle(g_log);
  return 0;
}
