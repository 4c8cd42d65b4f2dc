// Windows: the shell reports whether it found a program when it is asked to open a page.
#include "app/shellservices.h"

namespace norvik {

bool DesktopOpensWebPages() { return true; }

}  // namespace norvik
