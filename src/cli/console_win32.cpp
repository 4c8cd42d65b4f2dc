// The console on Windows: binary mode, so the CR LF that norvik-cli writes stays CR LF.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli/console.h"

namespace norvik::cli {

void PrepareConsole() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace norvik::cli
