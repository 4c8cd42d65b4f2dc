// Early write-back on Linux: sync_file_range starts the write-out and returns.
#include "db/writeback.h"

#ifdef __linux__
#include <fcntl.h>
#endif

namespace norvik {

void StartWriteBack(int handle, qint64 offset, qint64 length) {
#ifdef __linux__
  if (handle >= 0 && length > 0) ::sync_file_range(handle, offset, length, SYNC_FILE_RANGE_WRITE);
#else
  (void)handle;
  (void)offset;
  (void)length;
#endif
}

}  // namespace norvik
