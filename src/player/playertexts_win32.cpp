// The player's texts that differ on Windows, where the platform's own player is Winamp and
// the karaoke plug-in is Quillo's: see playertexts.h.
#include "player/playertexts.h"

namespace norvik::playertexts {

QString PlatformKaraokeToolTip() {
  return QStringLiteral("Quillo's Plug-in の カラオケモードで再生を開始");
}
QString ProgramFileName(const QString& name) { return name + QStringLiteral(".exe"); }
QString LocatorFilter() { return QStringLiteral("プログラム (*.exe)"); }
QString KaraokePluginName() { return QStringLiteral("Quillo's Lyrics Plug-in"); }

}  // namespace norvik::playertexts
