// Early write-back on Windows: the system writes back on its own; FlushFileBuffers at the
// commit waits for what is left.
#include "export/writeback.h"

namespace norvik {

void StartWriteback(int, qint64, qint64) {}

}  // namespace norvik
