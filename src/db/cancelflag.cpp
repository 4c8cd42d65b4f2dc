// The cancel request. Only the user-interface thread touches it; a signal handler of the
// command-line build may set it too, hence the atomic.
#include "db/cancelflag.h"

#include <atomic>

namespace norvik {
namespace {
std::atomic<bool> g_cancel{false};
}

bool CancelFlag() { return g_cancel.load(std::memory_order_relaxed); }
void SetCancelFlag(bool on) { g_cancel.store(on, std::memory_order_relaxed); }

}  // namespace norvik
