// The worker-count rule of the parallel runner.
#include "common/parallelrunner.h"

#include <QThread>

namespace norvik {

int MachineCores() { return std::max(1, QThread::idealThreadCount()); }

int WorkerCount(const WorkerRule& rule) {
  std::size_t workers = 0;
  if (rule.Asked > 0) {
    workers = std::size_t(rule.Asked);
    if (rule.Items > 0) workers = std::min(workers, rule.Items);
  } else {
    const int cores = MachineCores();
    workers = std::size_t(rule.TakerBusy && cores > 2 ? cores - 1 : cores);
    if (rule.AtMost > 0) workers = std::min(workers, std::size_t(rule.AtMost));
    if (rule.Items > 0) {
      const std::size_t per = std::max<std::size_t>(1, rule.ItemsPerWorker);
      workers = std::min(workers, (rule.Items + per - 1) / per);
    }
  }
  return int(std::max<std::size_t>(1, workers));
}

}  // namespace norvik
