// Early write-back on POSIX systems: Linux has sync_file_range; elsewhere nothing is done.
#include "export/writeback.h"

#include <fcntl.h>

namespace norvik {

void StartWriteback(int fd, qint64 offset, qint64 length) {
#ifdef SYNC_FILE_RANGE_WRITE
  if (fd >= 0 && length > 0) sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  (void)offset;
  (void)length;
#endif
}

}  // namespace norvik
