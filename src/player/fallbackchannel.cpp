// The platform's channel with the player's command lines behind it: see fallbackchannel.h.
#include "player/fallbackchannel.h"

#include "player/playerprocess.h"

namespace norvik {
namespace {

class FallbackChannel final : public PlayerChannel {
 public:
  FallbackChannel(std::unique_ptr<PlayerChannel> platform,
                  std::unique_ptr<PlayerChannel> commandLine, const QString& playerPath)
      : platform_(std::move(platform)),
        commandLine_(std::move(commandLine)),
        program_(playerPath) {}

  // The bridge asks this first for every command (playerbridge.cpp): the channel decides here
  // which of the two takes it, and keeps to it for the command's other calls.
  bool StartsPlayerItself() override {
    fallBack_ = Unreachable();
    return fallBack_;
  }

  bool IsRunning() override { return Current().IsRunning(); }
  PlayerPresence Presence() override { return Current().Presence(); }
  bool Launch(const std::u16string& playerPath) override { return Current().Launch(playerPath); }
  SendResult Command(PlayerCommand command) override { return Current().Command(command); }
  SendResult Clear() override { return Current().Clear(); }
  SendResult Append(const std::vector<std::u16string>& paths) override {
    return Current().Append(paths);
  }
  SendResult HandOver(const std::vector<std::u16string>& paths, bool append) override {
    return Current().HandOver(paths, append);
  }
  int PlaylistLength() override { return Current().PlaylistLength(); }
  // The karaoke mode is the platform channel's (its plug-in's messages) in every case.
  bool HasKaraoke() override { return platform_->HasKaraoke(); }
  bool IsKaraokeReachable() override { return platform_->IsKaraokeReachable(); }
  KaraokeResult StartKaraoke() override { return platform_->StartKaraoke(); }

 private:
  PlayerChannel& Current() { return fallBack_ ? *commandLine_ : *platform_; }

  // The platform channel finds no player, but the player's process runs: it is there, out of
  // the channel's reach. (A player that is not running at all is the platform channel's to
  // start and wait for, as ever.)
  bool Unreachable() {
    return platform_->Presence() == PlayerPresence::Absent && ProgramIsRunning(program_);
  }

  std::unique_ptr<PlayerChannel> platform_;
  std::unique_ptr<PlayerChannel> commandLine_;
  QString program_;
  bool fallBack_ = false;
};

}  // namespace

std::unique_ptr<PlayerChannel> MakeFallbackChannel(std::unique_ptr<PlayerChannel> platform,
                                                   std::unique_ptr<PlayerChannel> commandLine,
                                                   const QString& playerPath) {
  return std::make_unique<FallbackChannel>(std::move(platform), std::move(commandLine), playerPath);
}

}  // namespace norvik
