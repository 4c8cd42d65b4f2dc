// The player's texts on Linux, where the player is Audacious and the karaoke plug-in is its
// lyrics plug-in (lyricwiki-qt, shown as "Lyrics"): see playertexts.h.
#include "player/playertexts.h"

namespace norvik::playertexts {

QString SendToPlayerCaption() { return QStringLiteral("Audaciousへ"); }
QString SendToPlayerToolTip() {
  return QStringLiteral("プレイリストの内容をＡｕｄａｃｉｏｕｓに送信します");
}
QString KaraokeToolTip() { return QStringLiteral("Lyrics Plug-in の カラオケモードで再生を開始"); }
QString PlayerMenuTitle() { return QStringLiteral("Audacious"); }
QString ChoosePlayerItem() { return QStringLiteral("Audaciousの指定"); }
QString FirstStartMessage() {
  return QStringLiteral("初期設定をします。Audacious の実行ファイルの場所を指定してください");
}
QString FirstStartTitle() { return QStringLiteral("初期設定"); }
QString LocatorTitle() { return QStringLiteral("Audaciousのある場所を設定してください"); }
QString LocatorFilter() { return QStringLiteral("audacious (audacious)"); }
QString PlayerNotSetMessage() {
  return QStringLiteral(
      "Audaciousは設定されていません。後で設定するには設定メニューを利用してください");
}
QString KaraokePluginName() { return QStringLiteral("Lyrics"); }

}  // namespace norvik::playertexts
