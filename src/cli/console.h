// The console as norvik-cli needs it, one source per platform.
#pragma once

namespace norvik::cli {

// Standard output and error carry the program's bytes unchanged (no CR LF translation).
void PrepareConsole();

// Whether standard error is a terminal (progress is drawn only then).
bool StderrIsTerminal();

}  // namespace norvik::cli
