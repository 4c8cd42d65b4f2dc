// norvik-cli's player channel where the player is Audacious: the channel of the window
// program, loaded from its module (norvik-audacious.so, src/player/CMakeLists.txt) when a
// player command first needs it. The module alone links Qt's D-Bus library, so search,
// build and the other commands never load it. It is looked for by absolute path only:
// beside the program, then in ../<libdir>/norvik/ beside the program's folder (an installed
// program in /usr/bin); never on a search path.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include "cli/commands.h"
#include "player/playerchannel.h"

namespace norvik {
namespace {

// Without the module no player can be reached: nothing runs, nothing starts.
class NoPlayerChannel final : public PlayerChannel {
 public:
  bool IsRunning() override { return false; }
  bool Launch(const std::u16string&) override { return false; }
  SendResult Command(PlayerCommand) override { return SendResult::NotRunning; }
  SendResult Clear() override { return SendResult::NotRunning; }
  SendResult Append(const std::vector<std::u16string>&) override { return SendResult::NotRunning; }
  bool IsKaraokeReachable() override { return false; }
  KaraokeResult StartKaraoke() override { return KaraokeResult::NotFound; }
};

}  // namespace

std::unique_ptr<PlayerChannel> MakePlayerChannel() {
  cli::NeedApplication();
  const QString name = QStringLiteral(NORVIK_PLAYER_MODULE);
  const QString folder = QCoreApplication::applicationDirPath();
  const QString places[] = {folder + QLatin1Char('/') + name,
                            folder + QStringLiteral("/../" NORVIK_PLAYER_MODULE_SUBDIR "/") + name};
  for (const QString& path : places) {
    if (!QFileInfo(path).isFile()) continue;
    QLibrary module(QFileInfo(path).canonicalFilePath());
    using Make = PlayerChannel* (*)();
    if (const auto make = reinterpret_cast<Make>(module.resolve("NorvikMakePlayerChannel")))
      return std::unique_ptr<PlayerChannel>(make());  // the module stays loaded
    cli::Err(QStringLiteral("norvik-cli: cannot load the player channel %1: %2\n")
                 .arg(path, module.errorString()));
    return std::make_unique<NoPlayerChannel>();
  }
  cli::Err(QStringLiteral("norvik-cli: the player channel %1 is not beside the program (%2)\n")
               .arg(name, folder));
  return std::make_unique<NoPlayerChannel>();
}

}  // namespace norvik
