// The processes of a real player a test started, known by their ids (the player hosts'
// wrappers write each id into a file): whether one is gone, and ending them. Linux only.
#pragma once

#include <QList>
#include <QString>

namespace norvik::testing {

// Whether the process is gone (or only a zombie left for whoever reaps it).
bool Gone(qint64 pid);
// Whether the process has the file at path open (on any descriptor).
bool HoldsOpen(qint64 pid, const QString& path);
// The process ids in the file at path, one a line; none when it cannot be read.
QList<qint64> PidsInFile(const QString& path);
// Lets each process end by itself for up to graceMs, then ends it by SIGKILL and waits for it.
void EndByPid(const QList<qint64>& pids, int graceMs);

}  // namespace norvik::testing
