// The console on Windows: binary mode, so the CR LF that norvik-cli writes stays CR LF.
#include <fcntl.h>
#include <io.h>

#include <QCoreApplication>

#include <cstdio>

#include "cli/commands.h"
#include "cli/console.h"

namespace norvik::cli {

void PrepareConsole() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// The command line in UTF-16, as Qt's application object reads it: the arguments in the
// ANSI code page could not hold every name.
QStringList CommandArguments(int, char**) {
  NeedApplication();
  return QCoreApplication::arguments().mid(1);
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace norvik::cli
