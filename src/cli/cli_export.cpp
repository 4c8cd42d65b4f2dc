// norvik-cli export.
#include "cli/commands.h"

namespace norvik::cli {

int RunExport(const QStringList& /*args*/) {
  Err(QStringLiteral("norvik-cli: 'export' is not available yet\n"));
  return 2;
}

}  // namespace norvik::cli
