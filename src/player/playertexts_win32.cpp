// The player's texts on Windows, where the player is Winamp: see playertexts.h.
#include "player/playertexts.h"

namespace norvik::playertexts {

// QStringLiteral lays out the string data at compile time, so these calls neither convert nor
// allocate.
QString SendToPlayerCaption() { return QStringLiteral("WINAMPへ"); }
QString SendToPlayerToolTip() {
  return QStringLiteral("プレイリストの内容をＷｉｎａｍｐに送信します");
}
QString KaraokeToolTip() { return QStringLiteral("Quillo's Plug-in の カラオケモードで再生を開始"); }
QString PlayerMenuTitle() { return QStringLiteral("WinAMP"); }
QString ChoosePlayerItem() { return QStringLiteral("WINAMPの指定"); }
QString FirstStartMessage() {
  return QStringLiteral("初期設定をします。WINAMP の実行ファイルの場所を指定してください");
}
QString FirstStartTitle() { return QStringLiteral("初期設定"); }
QString LocatorTitle() { return QStringLiteral("WINAMP.exeのある場所を設定してください"); }
// Qt's filter form is a label followed by patterns in parentheses; this pattern has no wildcard,
// so it matches just that file name.
QString LocatorFilter() { return QStringLiteral("winamp.exe (winamp.exe)"); }
QString PlayerNotSetMessage() {
  return QStringLiteral(
      "WINAMPは設定されていません。後で設定するには設定メニューを利用してください");
}
// PluginNotFoundMessage() adds the double quotes around this name, so it must carry none itself.
QString KaraokePluginName() { return QStringLiteral("Quillo's Lyrics Plug-in"); }

}  // namespace norvik::playertexts
