// Timed program runs on Windows: see spawn.h.
#include "support/spawn.h"

#include <QElapsedTimer>
#include <QProcess>

namespace norvik::bench {

TimedRun RunTimed(const QString& program, const QStringList& args) {
  QProcess p;
  p.setStandardInputFile(QProcess::nullDevice());
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  TimedRun run;
  QElapsedTimer clock;
  clock.start();
  p.start(program, args);
  if (!p.waitForFinished(-1)) return run;
  run.ms = double(clock.nsecsElapsed()) / 1e6;
  run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return run;
}

}  // namespace norvik::bench
