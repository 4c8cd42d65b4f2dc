// The process's peak resident memory, as the system counts it (one source per platform).
#pragma once

#include <cstddef>

namespace norvik::bench {

// The largest resident set (Linux: ru_maxrss; Windows: the peak working set) this process
// has had so far, in bytes; 0 when the system does not tell it.
std::size_t PeakResidentBytes();

}  // namespace norvik::bench
