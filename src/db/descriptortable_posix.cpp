// A thread's own descriptor table on Linux: close_range with CLOSE_RANGE_UNSHARE unshares the
// table and closes every copy above the standard three in one call (the kernel copies only
// those three); where it is missing (kernels before 5.9), unshare(CLONE_FILES), which keeps
// the copies until the thread ends. Closing them at once matters beyond tidiness: an ended
// thread wakes the one joining it when it lets go of its memory, a moment before it lets go
// of its descriptor table. Other POSIX systems keep the one table.
#include "db/descriptortable.h"

#ifdef __linux__
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef SYS_close_range
#include <linux/close_range.h>
#endif
#endif

namespace norvik {

bool UseOwnDescriptorTable() {
#ifdef __linux__
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_UNSHARE) == 0) return true;
#endif
  return ::unshare(CLONE_FILES) == 0;
#else
  return false;
#endif
}

}  // namespace norvik
