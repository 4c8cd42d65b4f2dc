// The per-user folder of the settings file where the program's folder cannot hold it (one
// per platform: settingsfolder_posix.cpp, settingsfolder_win32.cpp).
#pragma once

#include <QString>

namespace norvik {

// Windows: the roaming application data (%APPDATA%\norvik), which follows the user from
// machine to machine. Elsewhere: QStandardPaths::AppConfigLocation (~/.config/norvik).
QString PerUserSettingsLocation();

}  // namespace norvik
