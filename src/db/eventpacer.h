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
  bool Due() const { return intervalMs_ <= 0 || !clock_.isValid() || clock_.elapsed() >= intervalMs_; }
  // Called when the pass is over; the interval counts from here.
  void Passed() {
    if (intervalMs_ > 0) clock_.start();
  }

 private:
  int intervalMs_;
  QElapsedTimer clock_;
};

}  // namespace norvik
