// The icon every window of the program shows (title bar, task bar, window switcher).
#pragma once

namespace norvik {

// Linux and other POSIX systems: the icon's PNGs built into the program (every size from 16
// to 256 px). Windows: nothing to do; Qt takes the executable's icon resource (IDI_ICON1).
void ApplyApplicationIcon();

}  // namespace norvik
