// One database build once its lock is held: the walk, the new database's opening, the tag
// phase (an update's keep-or-read decision first), the commit and the closing message.
#pragma once

#include "common/canceltoken.h"
#include "common/userprompt.h"
#include "db/build.h"

namespace norvik {

// Runs the build settings describe, with the lock beside the database held by the caller
// and cancel its cancel request.
BuildOutcome RunLockedBuild(const BuildSettings& settings, UserPrompt& prompt, CancelToken& cancel);

}  // namespace norvik
