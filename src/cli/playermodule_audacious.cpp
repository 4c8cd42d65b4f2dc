// norvik-cli's player channel where the player is Audacious, and MPRIS for the command-line
// players: the window program's code, loaded from its module (norvik-audacious.so,
// src/player/CMakeLists.txt) when a player command first needs it. The module alone links Qt's D-Bus library, so search,
// build and the other commands never load it. It is looked for by absolute path only:
// beside the program, then in ../<libdir>/norvik/ beside the program's folder (an installed
// program in /usr/bin); never on a search path.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include "cli/commands.h"
#include "player/mprisbus.h"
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

namespace {

// The module, loaded once (it stays loaded); null when it is missing or does not load (told
// on standard error once).
QLibrary* PlayerModule() {
  static QLibrary* loaded = [] () -> QLibrary* {
    cli::NeedApplication();
    const QString name = QStringLiteral(NORVIK_PLAYER_MODULE);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString places[] = {folder + QLatin1Char('/') + name,
                              folder + QStringLiteral("/../" NORVIK_PLAYER_MODULE_SUBDIR "/") + name};
    for (const QString& path : places) {
      if (!QFileInfo(path).isFile()) continue;
      auto* module = new QLibrary(QFileInfo(path).canonicalFilePath());
      if (module->load()) return module;
      cli::Err(QStringLiteral("norvik-cli: cannot load the player channel %1: %2\n")
                   .arg(path, module->errorString()));
      delete module;
      return nullptr;
    }
    cli::Err(QStringLiteral("norvik-cli: the player channel %1 is not beside the program (%2)\n")
                 .arg(name, folder));
    return nullptr;
  }();
  return loaded;
}

template <class Function>
Function Entry(const char* name) {
  QLibrary* module = PlayerModule();
  return module != nullptr ? reinterpret_cast<Function>(module->resolve(name)) : nullptr;
}

}  // namespace

std::unique_ptr<PlayerChannel> MakePlayerChannel() {
  using Make = PlayerChannel* (*)();
  if (const auto make = Entry<Make>("NorvikMakePlayerChannel"))
    return std::unique_ptr<PlayerChannel>(make());
  return std::make_unique<NoPlayerChannel>();
}

// MPRIS (mprisbus.h) for the command-line players, from the same module.
bool MprisSupported() {
  using Supported = bool (*)();
  const auto supported = Entry<Supported>("NorvikMprisSupported");
  return supported != nullptr && supported();
}

QString MprisOwnedName(const QString& nameOrPrefix) {
  using Owned = void (*)(const char16_t*, int, char16_t*, int*);
  const auto owned = Entry<Owned>("NorvikMprisOwnedName");
  if (owned == nullptr) return QString();
  char16_t buffer[512];
  int length = 512;
  owned(reinterpret_cast<const char16_t*>(nameOrPrefix.utf16()),
        static_cast<int>(nameOrPrefix.size()), buffer, &length);
  return QString(reinterpret_cast<const QChar*>(buffer), length);
}

SendResult MprisCommand(const QString& busName, PlayerCommand command) {
  using Send = int (*)(const char16_t*, int, int);
  const auto send = Entry<Send>("NorvikMprisCommand");
  if (send == nullptr) return SendResult::NotRunning;
  return static_cast<SendResult>(send(reinterpret_cast<const char16_t*>(busName.utf16()),
                                      static_cast<int>(busName.size()), static_cast<int>(command)));
}

}  // namespace norvik
