// Texts of the main window's drive list. The texts that name the player are in
// player/playertexts.h.
#pragma once

#include <QString>

namespace norvik::apptexts {

// Drive list failures: "<drive>ドライブが準備されていません" and "Error No.<n>:<description>".
inline QString DriveNotReadySuffix() { return QStringLiteral("ドライブが準備されていません"); }
inline constexpr int kDriveNotReadyError = 68;
inline constexpr int kPathNotFoundError = 76;
inline QString PathNotFoundDescription() { return QStringLiteral("パスが見つかりません"); }
inline QString ErrorNumberMessage(int number, const QString& description) {
  return QStringLiteral("Error No.") + QString::number(number) + QLatin1Char(':') + description;
}

}  // namespace norvik::apptexts
