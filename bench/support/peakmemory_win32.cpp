// Peak memory from GetProcessMemoryInfo (the peak working set).
#include "support/peakmemory.h"

#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <psapi.h>

namespace norvik::bench {

double PeakResidentMegabytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

}  // namespace norvik::bench
