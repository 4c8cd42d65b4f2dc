// The build's pause points, for the tests of a whole program: a test started the program to
// stop it at a named step of the build (to interrupt it there, kill it, or start a second
// build while it holds its lock) instead of racing it over a large tree.
//
// Only a build configured with NORVIK_TEST_PAUSE_POINTS (CMake; the default where the
// tests are built, never in a package) reads anything: there, a process started with
// NORVIK_PAUSE_AT=<step> and NORVIK_PAUSE_FILE=<path> makes the file <path> when it reaches
// that step (the step's name in it) and stays there until the file is removed. In every
// other build a pause point does nothing.
#pragma once

namespace norvik {

// The steps: "locked" (the lock is held, nothing walked yet) and "tags" (the walk is done,
// the new database is open, no tag read yet).
void PausePoint(const char* step);

}  // namespace norvik
