// norvik-cli build.
#include "cli/commands.h"

namespace norvik::cli {

int RunBuild(const QStringList& /*args*/) {
  Err(QStringLiteral("norvik-cli: 'build' is not available yet\n"));
  return 2;
}

}  // namespace norvik::cli
