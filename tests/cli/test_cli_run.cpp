// The command-line tests' runner (support/clirun.h): a run without an exit status says why,
// so a failing test's message tells a crash from a failed start or a hang.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/clirun.h"

namespace norvik {
namespace {

TEST(CliRunTest, AProgramThatDoesNotStartIsNamedWithTheSystemsReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString missing = dir.filePath(QStringLiteral("no such program"));
  const testing::CliRun r = testing::RunCli({QStringLiteral("--help")}, QString(), missing);
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_TRUE(r.err.contains(QByteArray(missing.toUtf8() + " did not start: "))) << r.err.constData();
}

#ifndef Q_OS_WIN
TEST(CliRunTest, AProgramThatIsThereButCannotStartIsTriedAgainThenNamed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString notRunnable = dir.filePath(QStringLiteral("norvik-cli"));
  QFile f(notRunnable);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\necho ran\n");
  f.close();
  ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));  // no execute bit
  const testing::CliRun r = testing::RunCliWithInput({}, "input", QString(), notRunnable);
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_TRUE(r.err.contains(QByteArray(notRunnable.toUtf8() + " did not start: ")))
      << r.err.constData();
}

TEST(CliRunTest, ACrashKeepsWhatTheProgramWroteAndGivesItsStatus) {
  const testing::CliRun r = testing::RunCli(
      {QStringLiteral("-c"), QStringLiteral("echo before >&2; kill -SEGV $$")}, QString(),
      QStringLiteral("/bin/sh"));
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_TRUE(r.err.startsWith("before\n")) << r.err.constData();
  EXPECT_TRUE(r.err.endsWith("/bin/sh crashed, status 11 (0x0000000b)\n")) << r.err.constData();
}
#endif

}  // namespace
}  // namespace norvik
