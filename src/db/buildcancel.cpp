// The running build's cancel token. Builds run on the user-interface thread, one at a time;
// the pointer is atomic all the same, so that any thread may cancel.
#include "db/buildcancel.h"

#include <atomic>

namespace norvik {
namespace {
std::atomic<CancelToken*> g_running{nullptr};
}

void CancelRunningBuild() {
  if (CancelToken* token = g_running.load()) token->Cancel();
}

RunningBuildToken::RunningBuildToken(CancelToken& token) : before_(g_running.exchange(&token)) {}

RunningBuildToken::~RunningBuildToken() { g_running.store(before_); }

}  // namespace norvik
