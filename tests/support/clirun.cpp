#include "support/clirun.h"

#include <QProcess>

#include "support/testpaths.h"

namespace norvik::testing {

QString CliPath() { return ProgramPath(QStringLiteral("norvik-cli")); }

namespace {

CliRun Run(const QStringList& args, const QByteArray* input, const QString& workingDir,
           const QString& program, const std::function<void(QProcess&)>& prepare = {}) {
  QProcess p;
  if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
  if (prepare) prepare(p);
  p.start(program, args);
  CliRun run;
  if (input != nullptr) {
    if (!p.waitForStarted(30000)) return run;
    p.write(*input);
    p.closeWriteChannel();
  }
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return run;
  }
  run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.out = p.readAllStandardOutput();
  run.err = p.readAllStandardError();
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
