// Whether a player's program runs now, found by its process. On Linux a process of this user
// whose executable is the program (/proc/PID/exe): what tells a command-line player running
// where its MPRIS name is not on the bus (a player whose MPRIS plug-in is off). On Windows,
// where there is no MPRIS, a process whose executable is the program (the process list, then
// its full path): what tells every player of the table running.
#pragma once

#include <QString>

namespace norvik {

// Whether a process runs whose executable is program (a full path; symbolic links followed).
bool ProgramIsRunning(const QString& program);

// Whether a row's player is told running by its process alone, without a bus name to go by:
// on Windows; not on Linux, where the channel goes by the row's MPRIS name and the process
// only stands in for a player whose MPRIS plug-in is off (without a session bus nothing is
// waited for, as before).
bool ProcessAloneTellsRunning();

}  // namespace norvik
