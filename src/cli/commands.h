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

// Writes text to standard output or standard error, in the program's code page.
void Out(const QString& text);
void Err(const QString& text);

}  // namespace norvik::cli
