// The Windows player channel against a stand-in player (standin_player.cpp): every message of
// the contract with the player and its lyrics plug-in, checked as the stand-in logged it.
// Built with MinGW-w64 and run under Wine (or on Windows) by run_contract.sh; the ANSI code
// page must be 932. Prints one line per check and a result line; exits 1 on any failure.
//
// Usage: contract_driver.exe   (the stand-in, norvik_standin.exe, lies beside it)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "player/playerchannel.h"

using namespace std::chrono_literals;
using norvik::KaraokeResult;
using norvik::PlayerCommand;
using norvik::SendResult;
using Clock = std::chrono::steady_clock;

namespace {

// The stand-in's deliberate hang (see standin_player.cpp).
constexpr UINT kFreezeMessage = WM_APP + 7;

int g_passed = 0;
int g_failed = 0;

void Check(bool ok, const std::string& what, const std::string& detail = std::string()) {
  if (ok) {
    ++g_passed;
    std::printf("ok    %s\n", what.c_str());
  } else {
    ++g_failed;
    std::printf("FAIL  %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
  }
  std::fflush(stdout);
}

std::string Utf8(const std::u16string& text) {
  if (text.empty()) return std::string();
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::u16string FromWide(const wchar_t* text) { return std::u16string(reinterpret_cast<const char16_t*>(text)); }

const char* Name(SendResult result) {
  switch (result) {
    case SendResult::Ok: return "Ok";
    case SendResult::NotRunning: return "NotRunning";
    case SendResult::Failed: return "Failed";
  }
  return "?";
}

const char* Name(KaraokeResult result) {
  switch (result) {
    case KaraokeResult::Ok: return "Ok";
    case KaraokeResult::NotFound: return "NotFound";
    case KaraokeResult::Failed: return "Failed";
  }
  return "?";
}

template <typename Result>
void CheckResult(Result got, Result want, const std::string& what) {
  Check(got == want, what, std::string("got ") + Name(got) + ", expected " + Name(want));
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n        | " + line;
  return out.empty() ? std::string(" (none)") : out;
}

// Polls every 100 ms, as the window program does after starting the player.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (ready()) return true;
    if (Clock::now() >= end) return false;
    Sleep(100);
  }
}

// The stand-in's log, read line by line; Take() returns the lines written since the last Take().
class StandInLog {
 public:
  explicit StandInLog(std::u16string path) : path_(std::move(path)) {}
  const std::u16string& path() const { return path_; }

  std::vector<std::string> All() const {
    std::vector<std::string> lines;
    const HANDLE file = CreateFileW(Wide(path_), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  std::vector<std::string> Take() {
    std::vector<std::string> lines = All();
    std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(std::min(taken_, lines.size())),
                                   lines.end());
    taken_ = lines.size();
    return fresh;
  }

  // Waits until a line equal to wanted has been written (not consumed).
  bool WaitForLine(const std::string& wanted, std::chrono::milliseconds limit) const {
    return WaitFor(
        [&] {
          for (const std::string& line : All()) {
            if (line == wanted) return true;
          }
          return false;
        },
        limit);
  }

 private:
  std::u16string path_;
  size_t taken_ = 0;
};

void CheckLines(StandInLog& log, const std::vector<std::string>& want, const std::string& what) {
  const std::vector<std::string> got = log.Take();
  Check(got == want, what, "the stand-in received" + Join(got) + "\n        expected" + Join(want));
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string CopyDataLine(const std::string& ansiBytes) {
  return "player msg=0x004a wParam=0x0 dwData=100 cbData=" + std::to_string(ansiBytes.size() + 1) +
         " bytes=" + Hex(ansiBytes) + "00";
}

std::string CommandLine(unsigned id) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "player msg=0x0111 wParam=0x%x lParam=0x0", id);
  return buffer;
}

const std::string kClearLine = "player msg=0x0400 wParam=0x0 lParam=0x65";
const std::string kKaraokeLine = "plugin msg=0x0111 wParam=0xffffc354 lParam=0x0";

std::u16string FolderOf(const std::u16string& path) { return path.substr(0, path.find_last_of(u'\\') + 1); }

std::u16string ModulePath() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), n);
}

void SetEnvironment(const wchar_t* name, const wchar_t* value) { SetEnvironmentVariableW(name, value); }

// Asks the running stand-in to close and waits until its window is gone.
bool CloseStandIn(norvik::PlayerChannel& channel) {
  const HWND player = FindWindowA("Winamp v1.x", nullptr);
  if (player != nullptr) PostMessageW(player, WM_CLOSE, 0, 0);
  return WaitFor([&] { return !channel.IsRunning(); }, 10s);
}

// Launches the stand-in through the channel and polls until its window is there, like the
// window program's start-and-wait. Returns the time it took, or a negative value.
double LaunchAndWait(norvik::PlayerChannel& channel, const std::u16string& playerPath, bool& runningAtOnce) {
  const auto start = Clock::now();
  if (!channel.Launch(playerPath)) return -1;
  runningAtOnce = channel.IsRunning();
  if (!WaitFor([&] { return channel.IsRunning(); }, 15s)) return -1;
  return Seconds(Clock::now() - start);
}

// The stand-in's windows can be found a moment before it logs "ready" (under load, after
// the next check has read the log): wait for that line before reading on.
bool WaitForReadyLine(const StandInLog& log) {
  return WaitFor([&] {
    const std::vector<std::string> lines = log.All();
    return std::find(lines.begin(), lines.end(), "ready") != lines.end();
  }, 15s);
}

}  // namespace

int main() {
  const auto runStart = Clock::now();
  std::printf("Windows player channel against a stand-in player (ANSI code page %u)\n", GetACP());
  if (GetACP() != 932) {
    std::printf("FAIL  the ANSI code page is %u, not 932: the Japanese checks would not mean anything\n", GetACP());
    return 1;
  }

  // The player lives in a folder with a space and Japanese letters in it, and a decoy
  // Program.exe sits where a command line without quotes would be taken to end.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::u16string base =
      FromWide(temp) + u"norvik-contract-" + FromWide(std::to_wstring(GetCurrentProcessId()).c_str()) + u"\\";
  const std::u16string programFiles = base + u"Program Files\\";
  const std::u16string playerFolder = programFiles + u"ソ表 Player\\";
  const std::u16string playerPath = playerFolder + u"player.exe";
  const std::u16string decoyPath = base + u"Program.exe";
  const std::u16string standIn = FolderOf(ModulePath()) + u"norvik_standin.exe";
  const bool prepared = CreateDirectoryW(Wide(base), nullptr) && CreateDirectoryW(Wide(programFiles), nullptr) &&
                        CreateDirectoryW(Wide(playerFolder), nullptr) &&
                        CopyFileW(Wide(standIn), Wide(playerPath), TRUE) &&
                        CopyFileW(Wide(standIn), Wide(decoyPath), TRUE);
  if (!prepared) {
    std::printf("FAIL  could not copy %s into %s (error %lu)\n", Utf8(standIn).c_str(), Utf8(base).c_str(),
                GetLastError());
    return 1;
  }
  StandInLog log(base + u"standin.log");
  SetEnvironment(L"NORVIK_STANDIN_LOG", Wide(log.path()));

  const std::unique_ptr<norvik::PlayerChannel> channel = norvik::MakePlayerChannel();

  // --- No player running: nothing is sent, nothing is started.
  Check(!channel->IsRunning(), "no player: IsRunning is false");
  CheckResult(channel->Command(PlayerCommand::Play), SendResult::NotRunning, "no player: Command");
  CheckResult(channel->Clear(), SendResult::NotRunning, "no player: Clear");
  CheckResult(channel->Append({u"C:\\a.mp3"}), SendResult::NotRunning, "no player: Append");
  CheckResult(channel->Append({}), SendResult::NotRunning, "no player: Append of no files");
  Check(!channel->IsKaraokeReachable(), "no plug-in: IsKaraokeReachable is false");
  CheckResult(channel->StartKaraoke(), KaraokeResult::NotFound, "no plug-in: StartKaraoke");

  struct Refusal {
    const char* what;
    std::u16string path;
  };
  const Refusal refusals[] = {
      {"an empty player path", u""},
      {"a player path naming no file", playerFolder + u"missing.exe"},
      {"a player path naming a folder", programFiles},
      {"a player path with a quote in it", playerFolder + u"\"player.exe"},
  };
  for (const Refusal& refusal : refusals) {
    Check(!channel->Launch(refusal.path), std::string("Launch refuses ") + refusal.what);
  }

  // --- The start path: the player comes up 1.5 s after it was started; the caller polls.
  SetEnvironment(L"NORVIK_STANDIN_DELAY_MS", L"1500");
  SetEnvironment(L"NORVIK_STANDIN_PLUGIN", L"1");
  bool runningAtOnce = true;
  const double upAfter = LaunchAndWait(*channel, playerPath, runningAtOnce);
  Check(upAfter >= 0, "Launch starts the player from a path with a space and Japanese letters, found by polling");
  Check(!runningAtOnce, "right after Launch the slow player is not up yet (the caller has to wait)");
  if (upAfter < 0) {
    std::printf("FAIL  the stand-in did not come up; stopping%s\n", Join(log.All()).c_str());
    return 1;
  }
  std::printf("      the player was up after %.1f s\n", upAfter);
  WaitForReadyLine(log);
  CheckLines(log,
             {"start module=" + Utf8(playerPath) + " cmdline=\"" + Utf8(playerPath) + "\"", "ready"},
             "the player itself was started (not the decoy Program.exe), its command line the path in quotes");

  // --- Transport: WM_COMMAND with the button's identifier, lParam 0.
  struct Transport {
    const char* what;
    PlayerCommand command;
    unsigned id;
  };
  const Transport transport[] = {
      {"PLAY", PlayerCommand::Play, 40045},         {"STOP", PlayerCommand::Stop, 40047},
      {"PAUSE", PlayerCommand::Pause, 40046},       {"Prev Track", PlayerCommand::Previous, 40044},
      {"Next Track", PlayerCommand::Next, 40048},
  };
  for (const Transport& t : transport) {
    CheckResult(channel->Command(t.command), SendResult::Ok, std::string(t.what) + ": Command");
    CheckLines(log, {CommandLine(t.id)}, std::string(t.what) + ": WM_COMMAND " + std::to_string(t.id) + ", lParam 0");
  }

  // --- Clear: WM_USER, wParam 0, lParam 101.
  CheckResult(channel->Clear(), SendResult::Ok, "Clear");
  CheckLines(log, {kClearLine}, "Clear: WM_USER, wParam 0, lParam 101");

  // --- Append: one WM_COPYDATA per path, code 100, the path's CP932 bytes and a zero byte.
  struct Path {
    const char* what;
    std::u16string path;
    std::string cp932;
  };
  const Path paths[] = {
      {"a plain path with spaces", u"C:\\Music\\My Album\\01 Track.mp3", "C:\\Music\\My Album\\01 Track.mp3"},
      {"Japanese with trail byte 0x5C (ソ 83 5C, 表 95 5C)", u"D:\\音楽\\ソ表\\表ソ.mp3",
       "D:\\\x89\xb9\x8a\x79\\\x83\x5c\x95\x5c\\\x95\x5c\x83\x5c.mp3"},
      {"half-width katakana, one byte each", u"C:\\ｿﾌﾄ.mp3", "C:\\\xbf\xcc\xc4.mp3"},
      {"letters CP932 lacks become its default character, no look-alikes", u"C:\\Music\\Ä한ä.mp3",
       "C:\\Music\\???.mp3"},
      {"a path longer than MAX_PATH", u"C:\\" + std::u16string(300, u'x') + u".mp3",
       "C:\\" + std::string(300, 'x') + ".mp3"},
      {"an empty path (a zero byte alone)", u"", ""},
  };
  for (const Path& p : paths) {
    CheckResult(channel->Append({p.path}), SendResult::Ok, std::string("Append: ") + p.what);
    CheckLines(log, {CopyDataLine(p.cp932)}, std::string("Append: ") + p.what + ", cbData = bytes + 1");
  }

  // Replacing the playlist is Clear then Append: one message each, in order.
  CheckResult(channel->Clear(), SendResult::Ok, "NEW: Clear");
  CheckResult(channel->Append({u"C:\\1.mp3", u"C:\\2.mp3", u"C:\\3.mp3"}), SendResult::Ok, "NEW: Append of three");
  CheckLines(log, {kClearLine, CopyDataLine("C:\\1.mp3"), CopyDataLine("C:\\2.mp3"), CopyDataLine("C:\\3.mp3")},
             "NEW: the clear message, then one message per path in list order");
  CheckResult(channel->Append({}), SendResult::Ok, "Append of no files to a running player");
  CheckLines(log, {}, "Append of no files sends nothing");

  // No 16-bit limit on one hand-over: more paths than a signed 16-bit count holds, all
  // arriving in order.
  {
    constexpr int kMany = 33000;
    std::vector<std::u16string> many;
    std::vector<std::string> want;
    many.reserve(kMany);
    want.reserve(kMany);
    for (int i = 0; i < kMany; ++i) {
      const std::string name = "C:\\m\\" + std::to_string(i) + ".mp3";
      many.emplace_back(name.begin(), name.end());
      want.push_back(CopyDataLine(name));
    }
    const auto start = Clock::now();
    CheckResult(channel->Append(many), SendResult::Ok, "Append of 33,000 paths in one call");
    const double took = Seconds(Clock::now() - start);
    const std::vector<std::string> got = log.Take();
    size_t firstWrong = 0;
    while (firstWrong < got.size() && firstWrong < want.size() && got[firstWrong] == want[firstWrong]) ++firstWrong;
    Check(got.size() == want.size() && firstWrong == want.size(), "all 33,000 paths arrived, one message each, in order",
          "received " + std::to_string(got.size()) + ", first difference at " + std::to_string(firstWrong));
    std::printf("      33,000 paths took %.1f s\n", took);
  }

  // --- Karaoke: WM_COMMAND 0xFFFFC354 (not sign-extended), lParam 0, to the plug-in's window.
  Check(channel->IsKaraokeReachable(), "plug-in up: IsKaraokeReachable");
  CheckResult(channel->StartKaraoke(), KaraokeResult::Ok, "StartKaraoke");
  CheckLines(log, {kKaraokeLine}, "StartKaraoke: the plug-in's window gets WM_COMMAND 0xFFFFC354, lParam 0, and "
                                  "nothing else is sent");

  // --- A player that stops answering: the send gives up after the time-out, the rest of the
  // hand-over is not sent. The stand-in sleeps 11.5 s inside its window procedure.
  {
    const HWND player = FindWindowA("Winamp v1.x", nullptr);
    PostMessageW(player, kFreezeMessage, 11500, 0);
    Check(log.WaitForLine("freeze 11500", 5s), "the stand-in hangs");
    log.Take();
    auto start = Clock::now();
    const SendResult hung = channel->Append({u"C:\\late 1.mp3", u"C:\\late 2.mp3", u"C:\\late 3.mp3"});
    const double waited = Seconds(Clock::now() - start);
    CheckResult(hung, SendResult::Failed, "a hung player: Append fails");
    Check(waited >= 9.0 && waited < 12.0, "a hung player: the send gave up after the 10 s time-out",
          "it took " + std::to_string(waited) + " s");
    std::printf("      the time-out came after %.1f s\n", waited);

    // By now the player has not fetched a message for over 5 s: a hung player, so the next
    // send fails at once instead of after another whole time-out.
    start = Clock::now();
    CheckResult(channel->Command(PlayerCommand::Play), SendResult::Failed, "a player hung for long: Command fails");
    const double again = Seconds(Clock::now() - start);
    Check(again < 1.0, "a player hung for long: the send gives up at once",
          "it took " + std::to_string(again) + " s");
    std::printf("      the next send gave up after %.2f s\n", again);

    Check(log.WaitForLine("thaw", 10s), "the stand-in answers again");
    CheckResult(channel->Command(PlayerCommand::Stop), SendResult::Ok, "after the hang: Command reaches it again");
    // A message that timed out may still be handled late (the system keeps it queued); what
    // matters is that nothing after it was sent.
    std::vector<std::string> got = log.Take();
    std::printf("      after the hang the stand-in received:%s\n", Join(got).c_str());
    std::vector<std::string> rest;
    for (const std::string& line : got) {
      if (line != "thaw" && line != CopyDataLine("C:\\late 1.mp3")) rest.push_back(line);
    }
    Check(rest == std::vector<std::string>{CommandLine(40047)},
          "after a time-out nothing more of the hand-over was sent (no second or third path, no PLAY)",
          "the stand-in received" + Join(got));
  }

  // --- A player without the plug-in: StartKaraoke finds nothing and sends nothing.
  Check(CloseStandIn(*channel), "the stand-in closes");
  log.Take();
  SetEnvironment(L"NORVIK_STANDIN_DELAY_MS", L"0");
  SetEnvironment(L"NORVIK_STANDIN_PLUGIN", L"0");
  Check(LaunchAndWait(*channel, playerPath, runningAtOnce) >= 0, "a second start of the player");
  WaitForReadyLine(log);
  Check(!channel->IsKaraokeReachable(), "no plug-in: IsKaraokeReachable is false");
  CheckResult(channel->StartKaraoke(), KaraokeResult::NotFound, "no plug-in: StartKaraoke");
  CheckLines(log, {"start module=" + Utf8(playerPath) + " cmdline=\"" + Utf8(playerPath) + "\"", "ready"},
             "no plug-in: nothing was sent");
  Check(CloseStandIn(*channel), "the stand-in closes");

  for (const std::u16string& file : {playerPath, decoyPath, log.path()}) DeleteFileW(Wide(file));
  for (const std::u16string& folder : {playerFolder, programFiles, base}) RemoveDirectoryW(Wide(folder));

  const double total = Seconds(Clock::now() - runStart);
  std::printf("player channel contract: %d checks passed, %d failed (%.1f s)\n", g_passed, g_failed, total);
  return g_failed == 0 ? 0 : 1;
}
