#include "support/buildrun.h"

#include <algorithm>

namespace norvik::bench {

Spread SpreadOf(std::vector<double> runs) {
  Spread s;
  if (runs.empty()) return s;
  std::sort(runs.begin(), runs.end());
  const std::size_t n = runs.size();
  s.Median = n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
  s.Min = runs.front();
  s.Max = runs.back();
  return s;
}

}  // namespace norvik::bench
