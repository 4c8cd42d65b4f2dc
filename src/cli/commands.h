// The commands of norvik-cli. Each lives in its own file and returns the exit status; the
// table of commands, their operands and options is in main.cpp.
#pragma once

#include <QStringList>

#include "cli/options.h"

namespace norvik::cli {

int RunScan(const CommandLine& line);
int RunBuild(const CommandLine& line);
int RunSearch(const CommandLine& line);
int RunExport(const CommandLine& line);
int RunSend(const CommandLine& line);
int RunPlayer(const CommandLine& line);
int RunKaraoke(const CommandLine& line);

// The exit statuses of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;         // the command could not do all it was asked
inline constexpr int kExitUsage = 2;          // a usage error, or a file or folder that is not there
inline constexpr int kExitPlayerFailed = 3;   // the player did not start, stopped answering or refused
inline constexpr int kExitPluginNotFound = 4; // karaoke: the lyrics plug-in is not there
inline constexpr int kExitLocked = 4;         // build: another build holds the database
inline constexpr int kExitInterrupted = 130;  // build: Ctrl+C (128 + SIGINT), nothing changed

// The usage of command as its --help prints it ("Usage: norvik-cli search KEYWORD ...", a
// blank line, what it does); empty for an unknown command. Made from the command table.
QString CommandUsage(const QString& command);
// A usage error of command: "norvik-cli COMMAND: message" and the command's usage on
// standard error; returns kExitUsage.
int UsageError(const QString& command, const QString& message);

// Qt's application object, made on first use: the commands that need it (the program folder
// rule, the player's event loop and bus) call this before; the others never pay for it.
void NeedApplication();

// The database a command writes (build): the value of its --db, else mp3db.txt in the
// program folder.
QString DatabaseOf(const CommandLine& line);
// The database a command reads (search, export): the value of its --db, else the program
// folder's mp3db.txt, or while only an earlier version's copy exists, that copy
// (DatabasePathToRead()).
QString DatabaseToReadOf(const CommandLine& line);

// The line that ends a completed build on standard error: the files written to the
// database, the seconds the build took, and how many files were read and how many lines
// were kept from the last build.
QString BuildSummary(qint64 files, qint64 milliseconds, qint64 read, qint64 kept);

// Writes text to standard output or standard error, in the program's code page.
void Out(const QString& text);
void Err(const QString& text);

}  // namespace norvik::cli
