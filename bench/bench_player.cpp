// The hand-over of 1,000 and 10,000 files to a running headless Audacious: the whole
// SendToPlayer until the player's Length shows them all, against a bare loop of blocking
// AddUrl calls over the same files in the same run. Then 10,000 files to a running headless
// Strawberry through the window's code path (SendToPlayer on MakePlayerChannelFor: one M3U8
// file and one `strawberry -l` call) until the player holds them all, the last one
// included (read from its playlist store), against one `strawberry -a FILE` call per file
// (what a naive script does), medians of interleaved runs with their minimum and maximum.
// A timer probe measures the longest time the event loop was held during the hand-over.
// Runs on a private session bus in a network namespace of its own (scripts/bench starts it
// through tests/support/isolated_run.sh).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/userprompt.h"
#include "player/playerbridge.h"
#include "player/playerchannel.h"
#include "support/audacioushost.h"
#include "support/playerhost.h"
#include "support/qtwait.h"

#include <QProcess>
#include <vector>

namespace norvik {
namespace {

using testing::AudaciousHost;

class CountingPrompt final : public UserPrompt {
 public:
  int messages = 0;
  PromptAnswer ShowMessage(const QString&, const QString&, PromptButtons, PromptIcon) override {
    ++messages;
    return PromptAnswer::Ok;
  }
  QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
  QString ChooseSaveFile(const QString&, const QString&, const QString&) override { return {}; }
};

// The longest gap between two ticks of a 5 ms timer while it runs.
class LoopProbe {
 public:
  LoopProbe() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      maxGap_ = std::max(maxGap_, clock_.restart());
    });
  }
  void Start() {
    maxGap_ = 0;
    clock_.start();
    timer_.start();
  }
  qint64 Stop() {
    timer_.stop();
    return std::max(maxGap_, clock_.elapsed());
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 maxGap_ = 0;
};

bool WaitForLength(int n) { return AudaciousHost::WaitForLength(n, 600000); }

bool ClearPlayer(PlayerChannel& channel) {
  return channel.Clear() == SendResult::Ok && WaitForLength(0);
}

struct Figures {
  double handOverMs = 0;
  double loopMs = 0;
  qint64 maxBlockedMs = 0;
  bool ok = false;
};

Figures Measure(AudaciousHost& host, PlayerChannel& channel, int n) {
  Figures f;
  QStringList paths;
  for (int i = 0; i < n; ++i) {
    const QString path = host.Folder() + QStringLiteral("/music/%1/%2.mp3").arg(n).arg(i, 5, 10, QLatin1Char('0'));
    if (!QFile::exists(path)) AudaciousHost::WriteSilentMp3(path, 0.5);
    paths.append(path);
  }
  // The bare loop: one blocking AddUrl per file.
  if (!ClearPlayer(channel)) return f;
  QElapsedTimer clock;
  clock.start();
  QDBusConnection bus = QDBusConnection::sessionBus();
  for (const QString& path : paths) {
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.atheme.audacious"), QStringLiteral("/org/atheme/audacious"),
        QStringLiteral("org.atheme.audacious"), QStringLiteral("AddUrl"));
    m.setArguments({QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    bus.call(m, QDBus::Block, 10000);
  }
  if (!WaitForLength(n)) return f;
  f.loopMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  // The hand-over, as the window makes it.
  if (!ClearPlayer(channel)) return f;
  CountingPrompt prompt;
  LoopProbe probe;
  probe.Start();
  clock.restart();
  const PlayerOutcome outcome =
      SendToPlayer(paths, false, host.PlayerPath(), channel, prompt, DefaultPlayerHooks());
  const bool arrived = outcome == PlayerOutcome::Ok && WaitForLength(n);
  f.handOverMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  f.maxBlockedMs = probe.Stop();
  f.ok = arrived && prompt.messages == 0 && AudaciousHost::Paths() == paths;
  return f;
}

// --- Strawberry -------------------------------------------------------------------------

using testing::PlayerHost;

struct Spread {
  double median = 0, min = 0, max = 0;
};
Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {};
  return {v[v.size() / 2], v.front(), v.back()};
}

// NEW of nothing: an empty playlist, as the window's NEW with no rows.
bool EmptyStrawberry(PlayerHost& host, PlayerChannel& channel) {
  CountingPrompt prompt;
  return SendToPlayer({}, false, host.PlayerPath(), channel, prompt) == PlayerOutcome::Ok &&
         host.WaitForStoredPlaylist({}, 60000);
}

int MeasureStrawberry(int n, int perFileCalls, int runs) {
  PlayerHost host(QStringLiteral("strawberry"), QStringLiteral("org.mpris.MediaPlayer2.strawberry"),
                  QStringLiteral("data/strawberry/strawberry/strawberry.db"), QStringLiteral("url"));
  if (!host.Problem().isEmpty()) {
    std::printf("strawberry: skipped: %s\n", qPrintable(host.Problem()));
    return 0;
  }
  QStringList paths;
  for (int i = 0; i < n; ++i) {
    const QString path = host.Folder() + QStringLiteral("/music/%1 曲 #%2.mp3").arg(i, 5, 10, QLatin1Char('0')).arg(i % 10);
    if (!AudaciousHost::WriteSilentMp3(path, 0.5)) return 1;
    paths.append(path);
  }
  const std::unique_ptr<PlayerChannel> channel = MakePlayerChannelFor(host.PlayerPath());
  std::fprintf(stderr, "strawberry: %d files written\n", n);
  if (!EmptyStrawberry(host, *channel)) {  // starts the player and waits for it
    std::printf("strawberry: the player did not come up\n");
    return 1;
  }
  std::vector<double> handOver, perFile, blocked;
  for (int run = 0; run < runs; ++run) {
    // The hand-over, as the window makes it.
    CountingPrompt prompt;
    LoopProbe probe;
    probe.Start();
    QElapsedTimer clock;
    clock.start();
    const PlayerOutcome outcome =
        SendToPlayer(paths, false, host.PlayerPath(), *channel, prompt, DefaultPlayerHooks());
    const bool arrived = outcome == PlayerOutcome::Ok && host.WaitForStoredPlaylist(paths, 600000);
    handOver.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    blocked.push_back(static_cast<double>(probe.Stop()));
    std::fprintf(stderr, "strawberry run %d: hand-over %.1f ms, stall %.0f ms\n", run + 1,
                 handOver.back(), blocked.back());
    if (!arrived || prompt.messages != 0) {
      std::printf("strawberry: the hand-over did not arrive whole\n");
      return 1;
    }
    // One `strawberry -a FILE` per file, each waited for, into an empty playlist.
    if (!EmptyStrawberry(host, *channel)) return 1;
    const QStringList some = paths.mid(0, perFileCalls);
    clock.restart();
    for (const QString& path : some) {
      QProcess p;
      p.setProgram(host.RealPlayer());
      p.setArguments({QStringLiteral("-a"), path});
      p.setStandardOutputFile(QProcess::nullDevice());
      p.setStandardErrorFile(QProcess::nullDevice());
      p.start();
      p.waitForFinished(30000);
    }
    if (!host.WaitForStoredPlaylist(some, 600000)) {
      std::printf("strawberry: the per-file calls did not arrive whole\n");
      return 1;
    }
    perFile.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6 * n / some.size());
    std::fprintf(stderr, "strawberry run %d: %d per-file calls %.1f ms\n", run + 1,
                 static_cast<int>(some.size()), perFile.back() * some.size() / n);
    if (!EmptyStrawberry(host, *channel)) return 1;
  }
  const Spread h = SpreadOf(handOver), p = SpreadOf(perFile), b = SpreadOf(blocked);
  std::printf("\nstrawberry: %d files, medians of %d interleaved runs (min..max)\n", n, runs);
  std::printf("  hand-over (window's path)  %10.1f ms  (%.1f..%.1f)\n", h.median, h.min, h.max);
  std::printf("  strawberry -a per file     %10.1f ms  (%.1f..%.1f)%s\n", p.median, p.min, p.max,
              perFileCalls < n ? qPrintable(QStringLiteral("  measured over %1 calls, scaled to %2")
                                                .arg(perFileCalls).arg(n))
                               : "");
  std::printf("  ratio                      %10.1fx\n", p.median / h.median);
  std::printf("  longest event-loop stall   %10.1f ms  (%.1f..%.1f)\n", b.median, b.min, b.max);
  const bool met = p.median / h.median >= 20.0 && b.max <= 100.0;
  std::printf("  %s (goal: at least 20x, at most 100 ms)\n", met ? "goal met" : "GOAL MISSED");
  return met ? 0 : 1;
}

}  // namespace
}  // namespace norvik

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  using namespace norvik;
  AudaciousHost host;
  if (!host.Problem().isEmpty() || !host.Start()) {
    std::fprintf(stderr, "bench_player: no player: %s\n", qPrintable(host.Problem()));
    return 1;
  }
  const std::unique_ptr<PlayerChannel> channel = MakePlayerChannel();
  int status = 0;
  std::printf("%-8s %14s %16s %8s %18s\n", "files", "hand-over ms", "AddUrl loop ms", "ratio",
              "longest block ms");
  for (int n : {1000, 10000}) {
    const Figures f = Measure(host, *channel, n);
    if (!f.ok) {
      std::printf("%-8d the hand-over did not arrive whole\n", n);
      status = 1;
      continue;
    }
    const double ratio = f.loopMs / f.handOverMs;
    std::printf("%-8d %14.1f %16.1f %7.1fx %18lld  %s\n", n, f.handOverMs, f.loopMs, ratio,
                static_cast<long long>(f.maxBlockedMs),
                ratio >= 10.0 && f.maxBlockedMs <= 100 ? "goal met" : "GOAL MISSED");
    std::fflush(stdout);
  }
  host.Stop();
  // NORVIK_BENCH_PLAYER_CALLS: how many per-file calls are timed (scaled to 10,000);
  // NORVIK_BENCH_PLAYER_RUNS: how many interleaved runs.
  const int calls = qEnvironmentVariableIntValue("NORVIK_BENCH_PLAYER_CALLS");
  const int runs = qEnvironmentVariableIntValue("NORVIK_BENCH_PLAYER_RUNS");
  if (MeasureStrawberry(10000, calls > 0 ? calls : 1000, runs > 0 ? runs : 5) != 0) status = 1;
  return status;
}
