// norvik-cli scan.
#include "cli/commands.h"

namespace norvik::cli {

int RunScan(const QStringList& /*args*/) {
  Err(QStringLiteral("norvik-cli: 'scan' is not available yet\n"));
  return 2;
}

}  // namespace norvik::cli
