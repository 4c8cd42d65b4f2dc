// Dropping the page cache on Linux.
#include <QFile>

#include <unistd.h>

#include "support/buildrun.h"

namespace norvik::bench {

bool DropPageCache() {
  ::sync();
  QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
  if (!drop.open(QIODevice::WriteOnly)) return false;
  return drop.write("3\n") == 2;
}

}  // namespace norvik::bench
