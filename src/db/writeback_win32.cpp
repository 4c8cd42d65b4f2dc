// Early write-back on Windows: there is no call that starts it without waiting; the final
// FlushFileBuffers does all of it.
#include "db/writeback.h"

namespace norvik {

void StartWriteBack(int, qint64, qint64) {}

}  // namespace norvik
