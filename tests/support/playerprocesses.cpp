// The processes of a real player in the tests: see playerprocesses.h.
#include "support/playerprocesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/types.h>

#include "support/qtwait.h"

namespace norvik::testing {

bool Gone(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return close < 0 || line.mid(close + 2, 1) == "Z";
}

bool HoldsOpen(qint64 pid, const QString& path) {
  const QString wanted = QFileInfo(path).canonicalFilePath();
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    if (QFileInfo(fds.filePath(fd)).symLinkTarget() == wanted) return true;
  }
  return false;
}

QList<qint64> PidsInFile(const QString& path) {
  QFile file(path);
  QList<qint64> pids;
  if (!file.open(QIODevice::ReadOnly)) return pids;
  for (const QByteArray& line : file.readAll().split('\n')) {
    bool ok = false;
    const qint64 pid = line.trimmed().toLongLong(&ok);
    if (ok && pid > 1) pids.append(pid);
  }
  return pids;
}

void EndByPid(const QList<qint64>& pids, int graceMs) {
  for (qint64 pid : pids) {
    if (!WaitFor([pid] { return Gone(pid); }, graceMs)) {
      ::kill(static_cast<pid_t>(pid), SIGKILL);
      WaitFor([pid] { return Gone(pid); }, 5000);
    }
  }
}

}  // namespace norvik::testing
