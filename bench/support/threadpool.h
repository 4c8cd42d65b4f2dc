// Runs one piece of work on several threads at once and times it, for the read loops of the
// benchmarks.
#pragma once

#include <QElapsedTimer>

#include <thread>
#include <vector>

namespace norvik::bench {

// Calls work() on threads threads (this one among them) and returns the seconds until the
// last one has returned. work takes its items itself (a shared atomic index).
template <typename Work>
double TimeOnThreads(int threads, Work&& work) {
  QElapsedTimer clock;
  clock.start();
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return double(clock.nsecsElapsed()) / 1e9;
}

}  // namespace norvik::bench
