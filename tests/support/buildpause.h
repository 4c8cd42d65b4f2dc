// A program's build stopped at one of its pause points (src/db/pausepoint.h) for as long as
// the test needs: the test starts the program with Environment(), waits until it has
// stopped there, does what it wants to do at that step (interrupts it, kills it, starts a
// second build), then releases it.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace norvik::testing {

class BuildPause {
 public:
  // step: "locked" or "tags".
  explicit BuildPause(const QString& step);
  // Whether this build has its pause points (NORVIK_TEST_PAUSE_POINTS); the tests that
  // need them skip, saying so, where it has not.
  static bool Built();
  static constexpr const char* kNotBuilt =
      "this build has no pause points (NORVIK_TEST_PAUSE_POINTS)";

  // This process's environment with the pause asked for.
  QProcessEnvironment Environment() const;
  // Starts program with arguments, stopping at the step.
  void Start(QProcess& p, const QString& program, const QStringList& arguments) const;
  // Lets events run until the process has stopped at the step (true), or until it ended or
  // ms passed (false).
  bool WaitUntilPaused(QProcess& p, int ms = 60000) const;
  // Lets the build go on from the step.
  void Release() const;

 private:
  QString File() const;
  QTemporaryDir dir_;
  QString step_;
};

}  // namespace norvik::testing
