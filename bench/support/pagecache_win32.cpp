// Windows: the benchmarks do not drop the system's file cache.
#include "support/buildrun.h"

namespace norvik::bench {

bool DropPageCache() { return false; }

}  // namespace norvik::bench
