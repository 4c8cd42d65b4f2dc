// The cancel request of one operation (a build, a search pass, a table load).
//
// Whoever starts an operation owns its token and hands it to the operation, which reads it
// at its own pace; the user's Cancel, or anything else that is to stop it, sets it. Setting
// and reading are single lock-free atomic operations, so a token may be set from any thread
// and from a signal handler (norvik-cli build's Ctrl+C).
#pragma once

#include <atomic>

namespace norvik {

class CancelToken {
 public:
  CancelToken() = default;
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  // Asks the operation to stop. Async-signal-safe.
  void Cancel() noexcept { requested_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const noexcept { return requested_.load(std::memory_order_relaxed); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets the token");
  std::atomic<bool> requested_{false};
};

}  // namespace norvik
