// The process-wide cancel request of long database operations.
//
// The progress window's Cancel button sets it, and norvik-cli build's Ctrl+C; every build
// of the window and every search pass clears it when it starts (norvik-cli build keeps a
// request made since the command started); the walk and the build read it after each event
// pass.
#pragma once

namespace norvik {

bool CancelFlag();
void SetCancelFlag(bool on);

}  // namespace norvik
