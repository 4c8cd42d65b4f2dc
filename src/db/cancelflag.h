// The process-wide cancel request of long database operations.
//
// The progress window's Cancel button sets it; every build and every search pass clears it
// when it starts; the walk and the build read it after each event pass.
#pragma once

namespace norvik {

bool CancelFlag();
void SetCancelFlag(bool on);

}  // namespace norvik
