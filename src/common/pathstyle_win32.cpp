// Paths on Windows.
#include "common/pathstyle.h"

namespace norvik {

QChar PathSeparator() { return QLatin1Char('\\'); }

Qt::CaseSensitivity PathCase() { return Qt::CaseInsensitive; }

}  // namespace norvik
