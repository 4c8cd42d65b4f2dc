// The single-instance lock, the timed wait that keeps events running, and the manual's path.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/shellservices.h"
#include "app/singleinstance.h"

namespace norvik {
namespace {

// Tries out three small services for real: a lock taken by several holders in one process, a wait
// measured with a clock, and the path of the manual. The wait tests queue a timer or a call first
// and then look at what had run when WaitSeconds returned, so they need a running application
// object.
TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstEnds) {
  const QString path = InstanceLockPath(QStringLiteral("/opt/norvik-test/norvik"),
                                        QDir::tempPath() + QStringLiteral("/norvik-home-test"));
  {
    SingleInstance first(path);
    ASSERT_TRUE(first.TryAcquire());
    EXPECT_TRUE(first.TryAcquire());  // asking again keeps the lock
    SingleInstance second(path);
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_FALSE(second.Held());
  }
  // The inner block has destroyed both holders by now. Without that block the first would still
  // hold the lock and this request would be refused.
  SingleInstance later(path);
  EXPECT_TRUE(later.TryAcquire());
}

TEST(SingleInstance, LockIsPerExecutableAndUserAndOutsideTheProgramFolder) {
  const QString exe = QStringLiteral("/opt/norvik/norvik");
  const QString a = InstanceLockPath(exe, QStringLiteral("/home/a"));
  EXPECT_EQ(a, InstanceLockPath(exe, QStringLiteral("/home/a/")));  // same folder
  EXPECT_NE(a, InstanceLockPath(exe, QStringLiteral("/home/b")));
  EXPECT_NE(a, InstanceLockPath(QStringLiteral("/opt/other/norvik"), QStringLiteral("/home/a")));
  EXPECT_EQ(QFileInfo(a).absolutePath(), QDir(QDir::tempPath()).absolutePath());
}

TEST(WaitSeconds, ReturnsAfterTheTimeAndRunsEventsMeanwhile) {
  bool ran = false;
  QTimer::singleShot(20, [&ran] { ran = true; });
  QElapsedTimer clock;
  clock.start();
  WaitSeconds(0.25f);
  // 0.25 s is 250 ms. There is no upper limit, as a busy machine may return later.
  EXPECT_GE(clock.elapsed(), 250);
  EXPECT_TRUE(ran);
}

TEST(WaitSeconds, NothingToWaitRunsPendingEventsOnce) {
  bool ran = false;
  // A queued call runs only when events are processed, so the flag shows that a wait of 0 still
  // does that.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&ran] { ran = true; },
                            Qt::QueuedConnection);
  WaitSeconds(0);
  EXPECT_TRUE(ran);
}

TEST(WaitSeconds, EndsWhenTheApplicationQuits) {
  // A wait must not keep a closing program alive.
  QElapsedTimer clock;
  clock.start();
  // The quit comes after 50 ms. The limit of 10000 ms leaves room for a slow machine, yet lies
  // well under the 30 s asked for.
  QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
  WaitSeconds(30);
  EXPECT_LT(clock.elapsed(), 10000);
}

TEST(Manual, LiesInTheManualFolderBesideTheProgram) {
  const QString path = QDir::fromNativeSeparators(ManualPath());
  EXPECT_EQ(path, QCoreApplication::applicationDirPath() + QStringLiteral("/manual/index.html"));
}

}  // namespace
}  // namespace norvik
