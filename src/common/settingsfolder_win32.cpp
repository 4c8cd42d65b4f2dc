// The settings' per-user folder on Windows: the roaming application data. Qt's
// AppConfigLocation is the local one there, so the roaming folder is AppDataLocation.
#include <QStandardPaths>

#include "common/settingsfolder.h"

namespace norvik {

QString PerUserSettingsLocation() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

}  // namespace norvik
