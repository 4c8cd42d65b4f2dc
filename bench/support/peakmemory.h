// The peak memory of this process, one source per platform.
#pragma once

namespace norvik::bench {

// The most resident memory (working set) this process has held so far, in MB.
double PeakResidentMegabytes();

}  // namespace norvik::bench
