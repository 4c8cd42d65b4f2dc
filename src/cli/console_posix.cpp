// The console on POSIX systems: bytes pass unchanged already.
#include <unistd.h>

#include <cstdio>

#include "cli/console.h"

namespace norvik::cli {

void PrepareConsole() {}

bool StderrIsTerminal() { return isatty(fileno(stderr)) != 0; }

}  // namespace norvik::cli
