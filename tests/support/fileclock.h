// Waiting for the file system's clock, for the update's tests.
#pragma once

#include <QString>

namespace norvik::testing {

// Waits until the clock that stamps files in folder has moved on by more than a millisecond
// since every change made so far: a build begun afterwards (its index takes the time of a
// file it makes) then comes later than each of those changes, as it does when a user edits
// files and builds afterwards. Times set from the system clock are passed as well. Waits
// for the state, with a probe file it removes again.
void WaitForTheFileClockToPass(const QString& folder);

}  // namespace norvik::testing
