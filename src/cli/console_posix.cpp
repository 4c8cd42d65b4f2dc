// The console on POSIX systems: bytes pass unchanged already.
#include <unistd.h>

#include <cstdio>

#include "cli/console.h"

namespace norvik::cli {

void PrepareConsole() {}

// As Qt's application object reads them, without making one.
QStringList CommandArguments(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
  return args;
}

bool StderrIsTerminal() { return isatty(fileno(stderr)) != 0; }

}  // namespace norvik::cli
