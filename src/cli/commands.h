// The commands of norvik-cli. Each lives in its own file and returns the exit status.
#pragma once

#include <QStringList>

namespace norvik::cli {

int RunScan(const QStringList& args);
int RunBuild(const QStringList& args);
int RunSearch(const QStringList& args);
int RunExport(const QStringList& args);
int RunSend(const QStringList& args);
int RunPlayer(const QStringList& args);
int RunKaraoke(const QStringList& args);

// The usage of command as its --help prints it ("Usage: norvik-cli search KEYWORD ...", a
// blank line, what it does); empty for an unknown command. Kept with the command list in
// main.cpp.
QString CommandUsage(const QString& command);
// The exit status of a usage error.
inline constexpr int kExitUsage = 2;
// A usage error of command: "norvik-cli COMMAND: message" and the command's usage on
// standard error; returns kExitUsage.
int UsageError(const QString& command, const QString& message);

// The line that ends a completed build on standard error: the files written to the
// database, the seconds the build took, and how many files were read and how many lines
// were kept from the last build.
QString BuildSummary(qint64 files, qint64 milliseconds, qint64 read, qint64 kept);

// Writes text to standard output or standard error, in the program's code page.
void Out(const QString& text);
void Err(const QString& text);

}  // namespace norvik::cli
