// A program's build stopped at a pause point: see buildpause.h.
#include "support/buildpause.h"

#include <QFile>

#include "support/qtwait.h"

namespace norvik::testing {

BuildPause::BuildPause(const QString& step) : step_(step) {}

bool BuildPause::Built() { return NORVIK_TEST_PAUSE_POINTS; }

QString BuildPause::File() const { return dir_.filePath(QStringLiteral("paused")); }

QProcessEnvironment BuildPause::Environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("NORVIK_PAUSE_AT"), step_);
  env.insert(QStringLiteral("NORVIK_PAUSE_FILE"), File());
  return env;
}

void BuildPause::Start(QProcess& p, const QString& program, const QStringList& arguments) const {
  p.setProcessEnvironment(Environment());
  p.start(program, arguments);
}

bool BuildPause::WaitUntilPaused(QProcess& p, int ms) const {
  if (!p.waitForStarted()) return false;
  // The file is there once the program has stopped at the step.
  WaitFor([&] { return p.state() != QProcess::Running || QFile::exists(File()); }, ms);
  return p.state() == QProcess::Running && QFile::exists(File());
}

void BuildPause::Release() const { QFile::remove(File()); }

}  // namespace norvik::testing
