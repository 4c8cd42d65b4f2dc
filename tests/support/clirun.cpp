#include "support/clirun.h"

#include <QFileInfo>
#include <QProcess>

#include <cstdio>

#include "support/testpaths.h"

namespace norvik::testing {

QString CliPath() { return ProgramPath(QStringLiteral("norvik-cli")); }

namespace {

// Why a run has no exit status, for the failing test's message: the three cases differ in
// cause (the program, the system, a hang) and look alike as -1.
QByteArray NoStatus(const QProcess& p, const QString& program) {
  QString why;
  if (p.error() == QProcess::FailedToStart) {
    why = QStringLiteral("did not start: ") + p.errorString();
  } else if (p.state() == QProcess::Starting) {
    why = QStringLiteral("did not start in time");
  } else if (p.state() != QProcess::NotRunning) {
    why = QStringLiteral("did not finish in time");
  } else {
    // A crash's status is the exception code on Windows (0xc0000005: an access violation),
    // the signal's number elsewhere.
    why = QStringLiteral("crashed, status %1 (0x%2)")
              .arg(p.exitCode())
              .arg(uint(p.exitCode()), 8, 16, QLatin1Char('0'));
  }
  return QStringLiteral("\n[test] %1 %2\n").arg(program, why).toUtf8();
}

// Starts the program; a start that fails while the program is there is tried twice more.
// Under Wine, CreateProcess now and then fails with ERROR_INTERNAL_ERROR ("内部エラーです。"):
// Wine's NtCreateUserProcess returns STATUS_INTERNAL_ERROR when the new process ends before
// its start-up is done without an exit status, which is before any of the program's own code
// runs. Seen in parallel runs, rarely (three times in about 850 runs of the command-line
// test programs); the next start always worked. Each retry is written to stderr, so the CTest log
// keeps count.
bool Start(QProcess& p, const QString& program, const QStringList& args) {
  for (int attempt = 1;; ++attempt) {
    p.start(program, args);
    if (p.waitForStarted(30000)) return true;
    if (p.error() != QProcess::FailedToStart || attempt == 3 || !QFileInfo(program).isFile())
      return false;
    std::fprintf(stderr, "[test] %s did not start (%s): started again\n",
                 qUtf8Printable(program), qUtf8Printable(p.errorString()));
  }
}

CliRun Run(const QStringList& args, const QByteArray* input, const QString& workingDir,
           const QString& program, const std::function<void(QProcess&)>& prepare = {}) {
  QProcess p;
  if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
  if (prepare) prepare(p);
  const bool started = Start(p, program, args);
  CliRun run;
  if (input != nullptr) {
    if (!started) {
      run.err = NoStatus(p, program);
      return run;
    }
    p.write(*input);
    p.closeWriteChannel();
  }
  if (!p.waitForFinished(120000)) {
    run.err = NoStatus(p, program);
    p.kill();
    p.waitForFinished();
    return run;
  }
  run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.out = p.readAllStandardOutput();
  run.err = p.readAllStandardError();
  if (run.exitCode == -1) run.err += NoStatus(p, program);
  return run;
}

}  // namespace

CliRun RunCli(const QStringList& args, const QString& workingDir, const QString& program) {
  return Run(args, nullptr, workingDir, program);
}

CliRun RunCliWithInput(const QStringList& args, const QByteArray& input,
                       const QString& workingDir, const QString& program) {
  return Run(args, &input, workingDir, program);
}

CliRun RunCliWith(const QStringList& args, const std::function<void(QProcess&)>& prepare) {
  return Run(args, nullptr, QString(), CliPath(), prepare);
}

}  // namespace norvik::testing
