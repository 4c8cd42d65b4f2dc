// The player channel on Windows: Winamp and its lyrics plug-in, reached through window
// messages. Plain C++ and Win32 (no Qt), so it also builds alone for the contract test that
// runs it against a stand-in player.
//
// What passes, and nothing else:
//   transport      "Winamp v1.x"            WM_COMMAND  the button's identifier, 0
//   clear          "Winamp v1.x"            WM_USER     0, 101
//   append a file  "Winamp v1.x"            WM_COPYDATA 0, {100, bytes + 1, path in CP_ACP + NUL}
//   karaoke        "Quillo's Dummy Window"  WM_COMMAND  0xFFFFC354, 0
// Windows are looked up by class on every call, never kept. Every send is bounded by
// kPlayerSendTimeout; a send that does not come back in time ends the operation as Failed.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <limits>
#include <string>

#include "player/playerchannel.h"
#include "common/codepage_win32.h"

namespace norvik {
namespace {

constexpr char kPlayerWindowClass[] = "Winamp v1.x";
constexpr char kKaraokeWindowClass[] = "Quillo's Dummy Window";

// The player's codes: WM_USER with this lParam empties the playlist; WM_COPYDATA with this
// dwData appends the file it carries.
constexpr LPARAM kClearPlaylistCode = 101;
constexpr ULONG_PTR kAppendFileCode = 100;

// The plug-in's command 50004 (0xC354) in the low word, all ones in the high word. Written
// unsigned so that a 64-bit WPARAM holds 0x00000000FFFFC354, not a sign-extended value.
constexpr WPARAM kKaraokeCommand = static_cast<WPARAM>(0xFFFFC354u);

WPARAM CommandIdentifier(PlayerCommand command) {
  switch (command) {
    case PlayerCommand::Previous: return 40044;
    case PlayerCommand::Play: return 40045;
    case PlayerCommand::Pause: return 40046;
    case PlayerCommand::Stop: return 40047;
    case PlayerCommand::Next: return 40048;
  }
  return 0;
}

HWND FindPlayerWindow() { return FindWindowA(kPlayerWindowClass, nullptr); }
HWND FindKaraokeWindow() { return FindWindowA(kKaraokeWindowClass, nullptr); }

const wchar_t* AsWide(const std::u16string& text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The path in the ANSI code page. A character the code page lacks becomes its default
// character; no best-fit look-alikes, which could turn a harmless character into a path
// separator or a different file's name.
bool ToAnsiPath(const std::u16string& path, std::string& out) {
  out.clear();
  if (path.empty()) return true;
  if (path.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  const int length = static_cast<int>(path.size());
  const DWORD flags = ExactConversionFlags(GetACP());  // none where the code page is UTF-8
  const int bytes =
      WideCharToMultiByte(CP_ACP, flags, AsWide(path), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  out.resize(static_cast<size_t>(bytes));
  return WideCharToMultiByte(CP_ACP, flags, AsWide(path), length, out.data(), bytes, nullptr,
                             nullptr) == bytes;
}

// One synchronous send with the time-out. A player whose thread is known to hang fails at
// once instead of after the whole time-out.
bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR ignored = 0;
  const auto timeout = static_cast<UINT>(kPlayerSendTimeout.count());
  return SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, timeout, &ignored) != 0;
}

SendResult SendToPlayer(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND player = FindPlayerWindow();
  if (player == nullptr) return SendResult::NotRunning;
  return Send(player, message, wParam, lParam) ? SendResult::Ok : SendResult::Failed;
}

class Win32PlayerChannel final : public PlayerChannel {
 public:
  bool IsRunning() override { return FindPlayerWindow() != nullptr; }

  bool Launch(const std::u16string& playerPath) override {
    // A quote cannot be part of a Windows path and would break the quoted command line.
    if (playerPath.empty() || playerPath.find(u'"') != std::u16string::npos ||
        playerPath.find(u'\0') != std::u16string::npos) {
      return false;
    }
    const DWORD attributes = GetFileAttributesW(AsWide(playerPath));
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;

    // The program is named by lpApplicationName, so nothing is guessed from the command
    // line; the command line is the path in quotes (its argv[0], as a shell would give it),
    // so a path with spaces stays one word for the player too.
    std::u16string commandLine = u"\"" + playerPath + u"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(AsWide(playerPath), reinterpret_cast<wchar_t*>(commandLine.data()), nullptr, nullptr,
                        FALSE, 0, nullptr, nullptr, &startup, &process)) {
      return false;
    }
    // Neither waited for nor kept: the caller finds the player by its window.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
  }

  SendResult Command(PlayerCommand command) override {
    return SendToPlayer(WM_COMMAND, CommandIdentifier(command), 0);
  }

  SendResult Clear() override { return SendToPlayer(WM_USER, 0, kClearPlaylistCode); }

  SendResult Append(const std::vector<std::u16string>& paths) override {
    const HWND player = FindPlayerWindow();
    if (player == nullptr) return SendResult::NotRunning;
    std::string bytes;
    for (const std::u16string& path : paths) {
      if (!ToAnsiPath(path, bytes)) return SendResult::Failed;
      // bytes.c_str() ends in the zero byte that cbData counts. The block lives only for
      // this send; the player copies what it keeps.
      COPYDATASTRUCT block{};
      block.dwData = kAppendFileCode;
      block.cbData = static_cast<DWORD>(bytes.size() + 1);
      block.lpData = const_cast<char*>(bytes.c_str());
      if (!Send(player, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block))) return SendResult::Failed;
    }
    return SendResult::Ok;
  }

  bool IsKaraokeReachable() override { return FindKaraokeWindow() != nullptr; }

  KaraokeResult StartKaraoke() override {
    const HWND plugin = FindKaraokeWindow();
    if (plugin == nullptr) return KaraokeResult::NotFound;
    return Send(plugin, WM_COMMAND, kKaraokeCommand, 0) ? KaraokeResult::Ok : KaraokeResult::Failed;
  }
};

}  // namespace

std::unique_ptr<PlayerChannel> MakePlayerChannel() { return std::make_unique<Win32PlayerChannel>(); }

}  // namespace norvik
