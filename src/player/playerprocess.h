// Whether a player's program runs now, found by its process: what tells a command-line
// player running where its MPRIS name is not on the bus (a player whose MPRIS plug-in is
// off). On Linux a process of this user whose executable is the program (/proc/PID/exe);
// on Windows nothing is looked for and the answer is false.
#pragma once

#include <QString>

namespace norvik {

// Whether a process runs whose executable is program (a full path; symbolic links followed).
bool ProgramIsRunning(const QString& program);

}  // namespace norvik
