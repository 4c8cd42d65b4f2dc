// The start-up of norvik-cli as a whole process against `rg --version`, measured in the same
// run: `norvik-cli --help`, a search over an empty database (given with --db, and found in
// the program folder as a user's search finds it), the build of an empty folder, and a
// search with --exact-compare (no folded forms of the keyword to collect). Each figure is
// the median of interleaved rounds (every command once per round, in turn), with the
// minimum and maximum; a round's time for a command is the mean of a few back-to-back runs.
// Where the system tells (Linux), it also prints the shared libraries each command loads.
//
// Options: --rounds N (at least 5; default 15), --runs N (runs per round; default 20).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "support/spawn.h"

namespace {

using norvik::bench::RunTimed;

struct Command {
  const char* what;
  QString program;
  QStringList args;
  bool goal;  // at most kGoalRatio times the anchor
};

constexpr double kGoalRatio = 2.0;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The shared libraries the dynamic loader maps for the command, by name ("" where the system
// does not tell).
QStringList LoadedLibraries(const Command& c) {
  QStringList names;
#ifdef Q_OS_LINUX
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
  p.setProcessEnvironment(env);
  p.start(c.program, c.args);
  p.waitForFinished(-1);
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const QByteArray name = line.trimmed().split(' ').first();
    if (name.contains(".so")) names.append(QString::fromUtf8(name));
  }
#else
  Q_UNUSED(c);
#endif
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int rounds = 15;
  int runs = 20;
  const QStringList args = QCoreApplication::arguments();
  for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--rounds")) rounds = std::max(5, args[i + 1].toInt());
    if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());
  }
  const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
  if (rg.isEmpty()) {
    std::printf("ripgrep (rg) is not installed (scripts/packages.txt): no anchor, nothing measured\n");
    return 0;
  }
  const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
  const QString cli = bin + QStringLiteral("norvik-cli") + QStringLiteral(NORVIK_EXECUTABLE_SUFFIX);
  QTemporaryDir dir;
  if (!dir.isValid() || !QFileInfo(cli).isExecutable()) {
    std::printf("no temporary folder or no %s\n", qPrintable(cli));
    return 1;
  }
  // An empty database given by path, and a copy of the program (with the files beside it)
  // whose program folder holds an empty database.
  const QString empty = dir.filePath(QStringLiteral("empty.txt"));
  QFile(empty).open(QIODevice::WriteOnly);
  const QString emptyFolder = dir.filePath(QStringLiteral("music"));
  QDir().mkpath(emptyFolder);
  const QString prog = dir.filePath(QStringLiteral("prog"));
  QDir().mkpath(prog);
  for (const QFileInfo& f : QDir(bin).entryInfoList(QDir::Files))
    QFile::copy(f.filePath(), prog + QLatin1Char('/') + f.fileName());
  const QString copied = prog + QStringLiteral("/norvik-cli") + QStringLiteral(NORVIK_EXECUTABLE_SUFFIX);
  QFile(prog + QStringLiteral("/mp3db.txt")).open(QIODevice::WriteOnly);

  std::vector<Command> commands{
      {"rg --version (anchor)", rg, {QStringLiteral("--version")}, false},
      {"norvik-cli --help", cli, {QStringLiteral("--help")}, true},
      {"norvik-cli search love --db EMPTY", cli,
       {QStringLiteral("search"), QStringLiteral("love"), QStringLiteral("--db"), empty}, true},
      {"norvik-cli search love (program folder's empty database)", copied,
       {QStringLiteral("search"), QStringLiteral("love")}, true},
      {"norvik-cli search love --exact-compare --db EMPTY", cli,
       {QStringLiteral("search"), QStringLiteral("love"), QStringLiteral("--exact-compare"),
        QStringLiteral("--db"), empty},
       false},
      {"norvik-cli build EMPTY-FOLDER --db FILE", cli,
       {QStringLiteral("build"), emptyFolder, QStringLiteral("--db"),
        dir.filePath(QStringLiteral("built.txt"))},
       false},
  };
  std::vector<std::vector<double>> times(commands.size());
  for (Command& c : commands) {
    const norvik::bench::TimedRun first = RunTimed(c.program, c.args);  // warms the page cache
    if (first.ms < 0 || first.exitCode != 0) {
      std::printf("%s: did not run (exit %d)\n", c.what, first.exitCode);
      return 1;
    }
  }
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < commands.size(); ++k) {
      double total = 0;
      for (int i = 0; i < runs; ++i) total += RunTimed(commands[k].program, commands[k].args).ms;
      times[k].push_back(total / runs);
    }
  }

  std::printf("== norvik-cli start-up, whole process (median of %d interleaved rounds of %d runs, "
              "min..max)\n", rounds, runs);
  const double anchor = Median(times.front());
  bool goalsMet = true;
  for (std::size_t k = 0; k < commands.size(); ++k) {
    const Command& c = commands[k];
    const std::vector<double>& ms = times[k];
    const double median = Median(ms);
    const double ratio = median / anchor;
    std::printf("  %-58s %6.2f ms (%5.2f..%5.2f) = %.2f x", c.what, median,
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ratio);
    if (c.goal) {
      const bool ok = ratio <= kGoalRatio;
      goalsMet = goalsMet && ok;
      std::printf("  goal at most %.1f x: %s", kGoalRatio, ok ? "met" : "NOT met");
    }
    std::printf("\n");
  }
  std::printf("\n== shared libraries loaded\n");
  for (const Command& c : commands) {
    const QStringList libs = LoadedLibraries(c);
    if (libs.isEmpty()) continue;
    const bool dbus = std::any_of(libs.begin(), libs.end(), [](const QString& l) {
      return l.contains(QLatin1String("DBus")) || l.contains(QLatin1String("dbus"));
    });
    std::printf("  %-58s %3d%s\n", c.what, int(libs.size()), dbus ? "  (with D-Bus)" : "");
  }
  // The verdict is printed, not returned: scripts/bench goes on with the other benchmarks.
  std::printf("\nall goals %s\n", goalsMet ? "met" : "NOT met");
  return 0;
}
