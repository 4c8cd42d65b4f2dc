// A thread's own descriptor table on Linux: close_range with CLOSE_RANGE_UNSHARE unshares the
// table and closes every copy above the standard three in one call (the kernel copies only
// those three); where it is missing (kernels before 5.9), unshare(CLONE_FILES), which keeps
// the copies until the thread ends. Closing them at once matters beyond tidiness: an ended
// thread wakes the one joining it when it lets go of its memory, a moment before it lets go
// of its descriptor table. Other POSIX systems keep the one table.
//
// A thread's own credentials on Linux: credentials are the thread's (the C library makes a
// change of users reach every thread, the kernel does not), and every change of them, even
// one to what they already are, puts a new record in place. Setting the thread's
// keep-capabilities flag (which only matters when a process gives up root, and is cleared
// when it runs another program) to the value it has is such a change: read first, set the
// same.
#include "db/descriptortable.h"

#ifdef __linux__
#include <sched.h>
#include <sys/prctl.h>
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

bool UseOwnCredentials() {
#ifdef __linux__
  const int keep = ::prctl(PR_GET_KEEPCAPS, 0L, 0L, 0L, 0L);
  if (keep != 0 && keep != 1) return false;
  return ::prctl(PR_SET_KEEPCAPS, static_cast<unsigned long>(keep), 0L, 0L, 0L) == 0;
#else
  return false;
#endif
}

}  // namespace norvik
