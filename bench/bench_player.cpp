// The hand-over of 1,000 and 10,000 files to a running headless Audacious: the whole
// SendToPlayer until the player's Length shows them all, against a bare loop of blocking
// AddUrl calls over the same files in the same run. A timer probe measures the longest
// time the event loop was held during the hand-over. Runs on a private session bus
// (scripts/bench starts it under dbus-run-session).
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
#include "support/qtwait.h"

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
  return status;
}
