// Texts of the main window's start, player locator and drive list.
#pragma once

#include <QString>

namespace norvik::apptexts {

inline QString FirstStartMessage() {
  return QStringLiteral("初期設定をします。WINAMP の実行ファイルの場所を指定してください");
}
inline QString FirstStartTitle() { return QStringLiteral("初期設定"); }
inline QString LocatorTitle() { return QStringLiteral("WINAMP.exeのある場所を設定してください"); }
inline QString PlayerNotSetMessage() {
  return QStringLiteral(
      "WINAMPは設定されていません。後で設定するには設定メニューを利用してください");
}

// The locator lists only the player's executable: winamp.exe on Windows; elsewhere the
// player is Audacious.
inline QString LocatorFilter() {
#ifdef Q_OS_WIN
  return QStringLiteral("winamp.exe (winamp.exe)");
#else
  return QStringLiteral("audacious (audacious)");
#endif
}

// Drive list failures: "<drive>ドライブが準備されていません" and "Error No.<n>:<description>".
inline QString DriveNotReadySuffix() { return QStringLiteral("ドライブが準備されていません"); }
inline constexpr int kDriveNotReadyError = 68;
inline constexpr int kPathNotFoundError = 76;
inline QString PathNotFoundDescription() { return QStringLiteral("パスが見つかりません"); }
inline QString ErrorNumberMessage(int number, const QString& description) {
  return QStringLiteral("Error No.") + QString::number(number) + QLatin1Char(':') + description;
}

}  // namespace norvik::apptexts
