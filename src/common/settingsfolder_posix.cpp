// The settings' per-user folder on Linux and other POSIX systems: the configuration folder.
#include <QStandardPaths>

#include "common/settingsfolder.h"

namespace norvik {

QString PerUserSettingsLocation() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

}  // namespace norvik
