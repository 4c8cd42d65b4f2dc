#include "support/clirun.h"

#include <QProcess>

#include "support/testpaths.h"

namespace norvik::testing {

QString CliPath() { return ProgramPath(QStringLiteral("norvik-cli")); }

CliRun RunCli(const QStringList& args, const QString& workingDir, const QString& program) {
  QProcess p;
  if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
  p.start(program, args);
  CliRun run;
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

}  // namespace norvik::testing
