// The texts that name the outside player or its lyrics plug-in, one table per platform:
// Winamp and "Quillo's Lyrics Plug-in" on Windows (playertexts_win32.cpp), Audacious and its
// "Lyrics" plug-in elsewhere (playertexts_posix.cpp). The main window, the hand-over and
// norvik-cli take them from here, so a text that names the player is never written twice.
#pragma once

#include <QString>

namespace norvik::playertexts {

// The send-to-player button (sendToPlayerButton) and its tool tip.
QString SendToPlayerCaption();
QString SendToPlayerToolTip();
// The karaoke button's tool tip.
QString KaraokeToolTip();
// The top-level menu of the five transport items.
QString PlayerMenuTitle();
// The application menu's item that runs the locator.
QString ChoosePlayerItem();
// The first-start question, its title, the locator's title and filter (Qt's form), and the
// message after a locator cancelled while no player is set.
QString FirstStartMessage();
QString FirstStartTitle();
QString LocatorTitle();
QString LocatorFilter();
QString PlayerNotSetMessage();
// The lyrics plug-in's name in the not-found message.
QString KaraokePluginName();

// Shown when the player cannot be started or a hand-over to it fails.
inline QString LaunchFailedMessage() {
  return QStringLiteral("アプリケーションの起動に失敗しました\r\nプログラムのパスを確認してください");
}
// Shown when the lyrics plug-in cannot be reached: "<name>" が見つかりません.
inline QString PluginNotFoundMessage() {
  return QLatin1Char('"') + KaraokePluginName() + QStringLiteral("\" が見つかりません");
}

}  // namespace norvik::playertexts
