// The player's texts that differ on Linux, where the platform's own player is Audacious and
// the karaoke plug-in is its lyrics plug-in (lyricwiki-qt, shown as "Lyrics"): see
// playertexts.h.
#include <QFileInfo>

#include "player/playertexts.h"

namespace norvik::playertexts {

QString PlatformKaraokeToolTip() {
  return QStringLiteral("Lyrics Plug-in の カラオケモードで再生を開始");
}
QString ProgramFileName(const QString& name) { return name; }
QString LocatorFilter() {
  // The table's players found on PATH first, by their file names; then any file (whether it
  // can be run is checked when it is chosen).
  QStringList names;
  for (const QString& path : KnownPlayersOnPath()) names.append(QFileInfo(path).fileName());
  const QString any = QStringLiteral("プログラム (*)");
  if (names.isEmpty()) return any;
  return QStringLiteral("音楽プレーヤー (") + names.join(QLatin1Char(' ')) + QStringLiteral(");;") +
         any;
}
QString KaraokePluginName() { return QStringLiteral("Lyrics"); }

}  // namespace norvik::playertexts
