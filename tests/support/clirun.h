// Runs bin/norvik-cli as a user would, for the command-line tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

namespace norvik::testing {

struct CliRun {
  int exitCode = -1;  // -1 when it did not start, crashed or did not finish in time
  QByteArray out;
  QByteArray err;  // with -1, ending with a line of the test's saying which of them and why
};

// The norvik-cli of this build tree.
QString CliPath();

CliRun RunCli(const QStringList& args, const QString& workingDir = QString(),
              const QString& program = CliPath());
// The same with input written to its standard input, which is then closed.
CliRun RunCliWithInput(const QStringList& args, const QByteArray& input,
                       const QString& workingDir = QString(), const QString& program = CliPath());
// The same with the process set up by prepare before it starts (its environment, a
// child-process modifier).
CliRun RunCliWith(const QStringList& args, const std::function<void(QProcess&)>& prepare);

}  // namespace norvik::testing
