// Peak resident memory on Linux and other POSIX systems: getrusage's ru_maxrss.
#include <sys/resource.h>

#include "support/peakmemory.h"

namespace norvik::bench {

std::size_t PeakResidentBytes() {
  struct rusage usage {};
  if (::getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss < 0) return 0;
  // Linux reports kilobytes.
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

}  // namespace norvik::bench
