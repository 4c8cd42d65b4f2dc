// Peak resident memory on Windows: the peak working set from GetProcessMemoryInfo.
#include <windows.h>
// psapi.h needs the types of windows.h first.
#include <psapi.h>

#include "support/peakmemory.h"

namespace norvik::bench {

std::size_t PeakResidentBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
  return counters.PeakWorkingSetSize;
}

}  // namespace norvik::bench
