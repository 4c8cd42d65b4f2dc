// What the table loader and the command-line search share when they read a database file
// in parts over several threads.
#pragma once

#include <QtGlobal>

#include <vector>

#include "common/parallelrunner.h"

namespace norvik {

// The threads a load or a search takes unless told: one per core, at most eight.
inline constexpr int kMaxPartThreads = 8;
inline int DefaultPartThreads() { return WorkerCount(WorkerRule{.AtMost = kMaxPartThreads}); }

// Where the parts of an input of size bytes begin, one every partBytes; the last entry is
// size (one part for an input of at most partBytes).
inline std::vector<qint64> FixedPartBounds(qint64 size, qint64 partBytes) {
  std::vector<qint64> bounds{0};
  for (qint64 at = partBytes; at < size; at += partBytes) bounds.push_back(at);
  bounds.push_back(size);
  return bounds;
}

}  // namespace norvik
