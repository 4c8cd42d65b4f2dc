// The console as norvik-cli needs it, one source per platform.
#pragma once

#include <QStringList>

namespace norvik::cli {

// Standard output and error carry the program's bytes unchanged (no CR LF translation).
void PrepareConsole();

// The command's arguments after the program's name, as the system gave them (on Windows the
// wide command line, read by Qt's application object, which is made for it).
QStringList CommandArguments(int argc, char** argv);

// Whether standard error is a terminal (progress is drawn only then).
bool StderrIsTerminal();

}  // namespace norvik::cli
