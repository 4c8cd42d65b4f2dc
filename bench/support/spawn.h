// Starting a program as a shell does, timed from the start to its end, one source per
// platform: posix_spawn and waitpid on POSIX (no pipes, no event loop, so that a program
// that ends in a millisecond is measured as it runs), QProcess on Windows.
#pragma once

#include <QString>
#include <QStringList>

namespace norvik::bench {

struct TimedRun {
  double ms = -1;     // from the start to the end of the process; negative: not started
  int exitCode = -1;  // -1 when it did not end normally
};

// Runs program with args, its standard input, output and error on the null device.
TimedRun RunTimed(const QString& program, const QStringList& args);

}  // namespace norvik::bench
