// Cancelling the running build from outside it.
//
// Every build has a cancel token of its own (common/canceltoken.h): the one its caller gives
// (BuildSettings::Cancel: the search pass's, or norvik-cli build's, which its Ctrl+C handler
// sets) or one it makes. While the build runs, that token is the running build's, and
// CancelRunningBuild sets it: the progress window's Cancel button and its close box, and the
// main window when it closes. A Cancel made while no build runs belongs to no build and is
// lost.
#pragma once

#include "common/canceltoken.h"

namespace norvik {

// Sets the running build's cancel token; nothing when no build runs.
void CancelRunningBuild();

// Makes token the running build's for as long as it lives (the build holds one).
class RunningBuildToken {
 public:
  explicit RunningBuildToken(CancelToken& token);
  ~RunningBuildToken();
  RunningBuildToken(const RunningBuildToken&) = delete;
  RunningBuildToken& operator=(const RunningBuildToken&) = delete;

 private:
  CancelToken* before_;
};

}  // namespace norvik
