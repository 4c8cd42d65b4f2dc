// The texts that name the outside player or its lyrics plug-in. They take the player's names
// from its row of the player table (playerprofiles.h), so that Winamp's and Audacious's texts
// stay as they were ("WINAMPへ", "Audaciousの指定") and any other player gets the same texts
// with its own name ("Strawberryへ"). What differs by platform (the lyrics plug-in, the
// locator's program form) is in playertexts_win32.cpp and playertexts_posix.cpp. The main
// window, the hand-over and norvik-cli take them from here, so a text that names the player
// is never written twice.
#pragma once

#include <QString>

#include "player/playerprofiles.h"

namespace norvik::playertexts {

// The send-to-player button (sendToPlayerButton) and its tool tip.
QString SendToPlayerCaption(const ChosenPlayer& player);
QString SendToPlayerToolTip(const ChosenPlayer& player);
// The karaoke button's tool tip (for a player without karaoke mode: that it has none).
QString KaraokeToolTip(const ChosenPlayer& player);
// The top-level menu of the five transport items.
QString PlayerMenuTitle(const ChosenPlayer& player);
// The application menu's item that runs the locator.
QString ChoosePlayerItem(const ChosenPlayer& player);
// The first-start question, its title, the locator's title and filter (Qt's form: any
// program, the table's players found on PATH first), and the message after a locator
// cancelled while no player is set.
QString FirstStartMessage(const ChosenPlayer& player);
QString FirstStartTitle();
QString LocatorTitle(const ChosenPlayer& player);
QString LocatorFilter();
QString PlayerNotSetMessage(const ChosenPlayer& player);
// Shown when a chosen file is no program that can be run.
QString NotAProgramMessage();
// The lyrics plug-in's name in the not-found message.
QString KaraokePluginName();
// The platform's own player's karaoke button tool tip.
QString PlatformKaraokeToolTip();
// The program's file as the locator's title names it ("WINAMP.exe" on Windows).
QString ProgramFileName(const QString& name);

// Shown when the player cannot be started or a hand-over to it fails.
inline QString LaunchFailedMessage() {
  return QStringLiteral("アプリケーションの起動に失敗しました\r\nプログラムのパスを確認してください");
}
// Shown when the lyrics plug-in cannot be reached: "<name>" が見つかりません.
inline QString PluginNotFoundMessage() {
  return QLatin1Char('"') + KaraokePluginName() + QStringLiteral("\" が見つかりません");
}
// Shown by the karaoke button and items of a player that has no karaoke mode.
QString NoKaraokeMessage(const ChosenPlayer& player);

}  // namespace norvik::playertexts
