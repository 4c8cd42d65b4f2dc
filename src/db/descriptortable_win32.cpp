// Windows: a process has one handle table, and opening a file does not wait on it the way a
// Linux descriptor table's lock does; a thread's credentials are the process's token unless it
// impersonates, which is not a copy that changes nothing. Nothing to do.
#include "db/descriptortable.h"

namespace norvik {

bool UseOwnDescriptorTable() { return false; }
bool UseOwnCredentials() { return false; }

}  // namespace norvik
