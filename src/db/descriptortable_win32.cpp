// Windows: a process has one handle table, and opening a file does not wait on it the way a
// Linux descriptor table's lock does; nothing to do.
#include "db/descriptortable.h"

namespace norvik {

bool UseOwnDescriptorTable() { return false; }

}  // namespace norvik
