// Waiting in window tests: lets events run until a condition holds.
#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace norvik::testing {

// Lets events run until cond holds or ms milliseconds have passed; whether it held.
inline bool WaitFor(const std::function<bool()>& cond, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!cond()) {
    if (clock.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

}  // namespace norvik::testing
