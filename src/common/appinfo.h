// The program's name and version as the user sees them.
#pragma once

#include <QString>

namespace norvik {

// The application's title: captions of windows and of message boxes without their own.
inline QString AppTitle() { return QStringLiteral("Norvik"); }

// "Ver.<major>.<minor>.<revision>", from the project version.
inline QString VersionText() {
  return QStringLiteral("Ver.%1.%2.%3")
      .arg(NORVIK_VERSION_MAJOR)
      .arg(NORVIK_VERSION_MINOR)
      .arg(NORVIK_VERSION_PATCH);
}

}  // namespace norvik
