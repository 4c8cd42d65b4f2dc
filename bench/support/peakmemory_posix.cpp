// Peak memory from getrusage (ru_maxrss is in KB on Linux).
#include "support/peakmemory.h"

#include <sys/resource.h>

namespace norvik::bench {

double PeakResidentMegabytes() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace norvik::bench
