// A real failing write for the tests: a process whose files may grow to a limit and no
// further (RLIMIT_FSIZE, with SIGXFSZ ignored, so that a write past the limit fails with
// EFBIG the way a full disk fails with ENOSPC: the write that crosses the limit is taken in
// part, the next one is refused). POSIX only (filesizelimit_posix.cpp); the tests that use
// it say so for Windows.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <functional>

#include "support/clirun.h"

namespace norvik::testing {

// Puts this process under the limit of limit bytes per file and ignores SIGXFSZ; whether
// the limit was set. Only async-signal-safe calls: also for a child between fork and exec.
bool LimitFileSize(qint64 limit);

// Runs work in a child process (fork) under a limit of limit bytes; what work returns, the
// child's report, comes back through a pipe. A child that could not be made or did not end
// normally gives a report in angle brackets that says so ("<no child>", "<no limit>",
// "<child ended by signal 11>"), which no work returns.
QByteArray RunWithFileSizeLimit(qint64 limit, const std::function<QByteArray()>& work);

// norvik-cli run as RunCli does, its files limited to limit bytes.
CliRun RunCliWithFileSizeLimit(const QStringList& args, qint64 limit);

}  // namespace norvik::testing
