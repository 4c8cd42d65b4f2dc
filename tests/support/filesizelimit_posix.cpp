// The file-size limit of a test's child process: see filesizelimit.h.
#include "support/filesizelimit.h"

#include <QProcess>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace norvik::testing {

bool LimitFileSize(qint64 limit) {
  std::signal(SIGXFSZ, SIG_IGN);
  const struct rlimit rl {rlim_t(limit), rlim_t(limit)};
  return ::setrlimit(RLIMIT_FSIZE, &rl) == 0;
}

QByteArray RunWithFileSizeLimit(qint64 limit, const std::function<QByteArray()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return "<no pipe>";
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return "<no child>";
  }
  if (pid == 0) {
    ::close(fds[0]);
    const QByteArray report = LimitFileSize(limit) ? work() : QByteArray("<no limit>");
    for (qsizetype sent = 0; sent < report.size();) {
      const ssize_t n = ::write(fds[1], report.constData() + sent, size_t(report.size() - sent));
      if (n <= 0) break;
      sent += n;
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  QByteArray report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return "<child lost>";
  if (WIFSIGNALED(status)) return "<child ended by signal " + QByteArray::number(WTERMSIG(status)) + '>';
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<child failed>";
  return report;
}

CliRun RunCliWithFileSizeLimit(const QStringList& args, qint64 limit) {
  return RunCliWith(args, [limit](QProcess& p) {
    p.setChildProcessModifier([limit] {
      if (!LimitFileSize(limit)) ::_exit(127);
    });
  });
}

}  // namespace norvik::testing
