// Paths on Linux and other POSIX systems.
#include "common/pathstyle.h"

namespace norvik {

QChar PathSeparator() { return QLatin1Char('/'); }

Qt::CaseSensitivity PathCase() { return Qt::CaseSensitive; }

}  // namespace norvik
