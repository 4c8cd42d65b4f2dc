// The windows' icon on Windows: the executable's icon resource, which Qt's Windows platform
// gives every window class it registers (IDI_ICON1 in packaging/windows/norvik.rc.in).
#include "app/appicon_ui.h"

namespace norvik {

void ApplyApplicationIcon() {}

}  // namespace norvik
