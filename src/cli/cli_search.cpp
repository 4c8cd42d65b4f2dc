// norvik-cli search.
#include "cli/commands.h"

namespace norvik::cli {

int RunSearch(const QStringList& /*args*/) {
  Err(QStringLiteral("norvik-cli: 'search' is not available yet\n"));
  return 2;
}

}  // namespace norvik::cli
