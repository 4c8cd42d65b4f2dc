// Peak memory: VmHWM of /proc/self/status where there is one (Linux), else getrusage.
// ru_maxrss alone will not do for a child started by a large parent: Linux carries it over
// the exec from the forked copy of the parent.
#include "support/peakmemory.h"

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>

namespace norvik::bench {

double PeakResidentMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (!line.startsWith("VmHWM:")) continue;
      bool ok = false;
      const double kb = line.mid(6).trimmed().split(' ').value(0).toDouble(&ok);
      if (ok) return kb / 1024.0;
    }
  }
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace norvik::bench
