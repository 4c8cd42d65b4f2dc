// norvik-cli's help, run as a user would: every command's --help prints its usage to
// standard output and succeeds; the program's help lists every command.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "support/clirun.h"

namespace norvik {
namespace {

using testing::CliRun;
using testing::RunCli;

const char* const kCommands[] = {"scan", "build", "search", "export", "send", "player", "karaoke"};

TEST(CliHelp, EveryCommandsHelpGoesToStandardOutput) {
  for (const char* command : kCommands) {
    const QString name = QLatin1String(command);
    // Alone, and among other arguments (which are not looked at then).
    for (const QStringList& rest :
         {QStringList{QStringLiteral("--help")},
          QStringList{QStringLiteral("x"), QStringLiteral("--bogus"), QStringLiteral("--help")}}) {
      const CliRun r = RunCli(QStringList{name} + rest);
      EXPECT_EQ(r.exitCode, 0) << command << ": " << r.err.constData();
      const QByteArray usage = QByteArray("Usage: norvik-cli ") + command + ' ';
      EXPECT_TRUE(r.out.startsWith(usage))
          << command << ": " << r.out.constData();
      EXPECT_TRUE(r.err.isEmpty()) << command << ": " << r.err.constData();
      EXPECT_GE(r.out.count('\n'), 3) << command;  // the synopsis, a blank line, what it does
    }
  }
}

TEST(CliHelp, TheProgramsHelpListsEveryCommandsUsage) {
  const CliRun r = RunCli({QStringLiteral("--help")});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* command : kCommands) {
    const CliRun own = RunCli({QLatin1String(command), QStringLiteral("--help")});
    // The first line of the command's usage, after "Usage: norvik-cli ".
    QByteArray synopsis = own.out.left(own.out.indexOf('\n'));
    synopsis.remove(0, int(qstrlen("Usage: norvik-cli ")));
    const QByteArray listed = QByteArray("  ") + synopsis;
    EXPECT_TRUE(r.out.contains(listed)) << command << "\n" << r.out.constData();
  }
}

TEST(CliHelp, AfterTwoDashesHelpIsAnArgument) {
  QTemporaryDir dir;
  // The keyword "--help" is searched for: the database given does not exist.
  const CliRun r = RunCli({QStringLiteral("search"), QStringLiteral("--db"),
                           dir.filePath(QStringLiteral("none.txt")), QStringLiteral("--"),
                           QStringLiteral("--help")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_TRUE(r.err.contains("database not found")) << r.err.constData();
}

TEST(CliHelp, AUsageErrorShowsTheSameUsageOnStandardError) {
  const struct {
    const char* command;
    const char* wrong;  // an argument the command refuses
  } cases[] = {{"build", "--nonsense"}, {"search", "--mode"},   {"export", "--nonsense"},
               {"send", "--player"},    {"player", "rewind"},   {"karaoke", "extra"}};
  for (const auto& c : cases) {
    const QString command = QString::fromLatin1(c.command);
    const CliRun help = RunCli({command, QStringLiteral("--help")});
    const CliRun wrong = RunCli({command, QString::fromLatin1(c.wrong)});
    EXPECT_EQ(wrong.exitCode, 2) << c.command;
    EXPECT_TRUE(wrong.out.isEmpty()) << c.command;
    const QByteArray prefix = QByteArray("norvik-cli ") + QByteArray(c.command) + QByteArray(": ");
    EXPECT_TRUE(wrong.err.startsWith(prefix))
        << wrong.err.constData();
    EXPECT_TRUE(wrong.err.endsWith(help.out)) << wrong.err.constData();
  }
}

#ifdef Q_OS_LINUX
TEST(CliHelp, TheProgramLoadsNoDBusLibrary) {
  // The dynamic loader lists what it maps at the start (LD_TRACE_LOADED_OBJECTS, as ldd):
  // the player's D-Bus channel is a module loaded by the player commands only.
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
  p.setProcessEnvironment(env);
  p.start(testing::CliPath(), {QStringLiteral("--help")});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QByteArray loaded = p.readAllStandardOutput();
  EXPECT_TRUE(loaded.contains("libQt6Core")) << loaded.constData();
  EXPECT_FALSE(loaded.toLower().contains("dbus")) << loaded.constData();
}
#endif

}  // namespace
}  // namespace norvik
