// The texts that name the player: see playertexts.h.
#include "player/playertexts.h"

namespace norvik::playertexts {
namespace {

// Latin letters and digits as their full-width forms, as the tool tip has always written
// the player's name ("Ｗｉｎａｍｐ").
QString FullWidth(const QString& text) {
  QString wide;
  wide.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    wide.append(u > 0x20 && u < 0x7F ? QChar(char16_t(u - 0x20 + 0xFF00)) : c);
  }
  return wide;
}

}  // namespace

QString SendToPlayerCaption(const ChosenPlayer& player) {
  return player.captionName + QStringLiteral("へ");
}
QString SendToPlayerToolTip(const ChosenPlayer& player) {
  return QStringLiteral("プレイリストの内容を") + FullWidth(player.displayName) +
         QStringLiteral("に送信します");
}
QString KaraokeToolTip(const ChosenPlayer& player) {
  return player.profile->karaoke ? PlatformKaraokeToolTip() : NoKaraokeMessage(player);
}
QString PlayerMenuTitle(const ChosenPlayer& player) { return player.menuTitle; }
QString ChoosePlayerItem(const ChosenPlayer& player) {
  return player.captionName + QStringLiteral("の指定");
}
QString FirstStartMessage(const ChosenPlayer& player) {
  return QStringLiteral("初期設定をします。") + player.captionName +
         QStringLiteral(" の実行ファイルの場所を指定してください");
}
QString FirstStartTitle() { return QStringLiteral("初期設定"); }
QString LocatorTitle(const ChosenPlayer& player) {
  return ProgramFileName(player.captionName) + QStringLiteral("のある場所を設定してください");
}
QString PlayerNotSetMessage(const ChosenPlayer& player) {
  return player.captionName +
         QStringLiteral("は設定されていません。後で設定するには設定メニューを利用してください");
}
QString NotAProgramMessage() {
  return QStringLiteral("実行できるプログラムではありません\r\nプレーヤーの実行ファイルを指定してください");
}
QString NoKaraokeMessage(const ChosenPlayer& player) {
  return player.displayName + QStringLiteral("にはカラオケモードがありません");
}

}  // namespace norvik::playertexts
