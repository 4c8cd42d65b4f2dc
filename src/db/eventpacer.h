// Paces the event passes of a long loop on the window's thread: a pass is due for the first
// item and then once the interval has gone by since the last pass ended, so a loop of small
// steps spends its time on the steps, not on passes nobody could see.
#pragma once

#include <QElapsedTimer>

namespace norvik {

class EventPacer {
 public:
  // intervalMs <= 0: every item is due.
  explicit EventPacer(int intervalMs) : intervalMs_(intervalMs) {}

  // Whether every item is due (an event pass for each).
  bool EveryItem() const { return intervalMs_ <= 0; }
  // Whether a pass is due; once due, it stays due until Passed. The clock is read at every
  // kClockStride-th call only: a read costs about as much as a small step of the loop, and a
  // pass then comes at most that many items late.
  bool Due() {
    if (intervalMs_ <= 0 || !clock_.isValid() || due_) return true;
    if (++calls_ < kClockStride) return false;
    calls_ = 0;
    due_ = clock_.elapsed() >= intervalMs_;
    return due_;
  }
  // Called when the pass is over; the interval counts from here.
  void Passed() {
    if (intervalMs_ <= 0) return;
    clock_.start();
    due_ = false;
    calls_ = 0;
  }

  static constexpr int kClockStride = 16;

 private:
  int intervalMs_;
  QElapsedTimer clock_;
  bool due_ = false;
  int calls_ = 0;
};

}  // namespace norvik
