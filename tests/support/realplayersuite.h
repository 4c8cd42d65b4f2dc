// What every suite against a real player shares: the player's host for the whole suite (the
// suite's SetUpTestSuite makes it, it is ended after the last test), a test skipped with the
// host's reason where the player cannot run here, silent tracks in a folder of the host's,
// and the hand-over and the commands through the channel the program itself picks for the
// player's path.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>

#include "player/playerbridge.h"
#include "support/audacioushost.h"
#include "support/files.h"
#include "support/playerhost.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"

namespace norvik::testing {

// Suite is the deriving suite, so that each suite has a host of its own.
template <class Suite>
class RealPlayerSuite : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    delete host_;
    host_ = nullptr;
  }
  void SetUp() override {
    if (host_ == nullptr) GTEST_SKIP() << "the suite made no player host";
    if (!host_->Problem().isEmpty()) GTEST_SKIP() << host_->Problem().toStdString();
  }

  // Silent tracks of the given length in music/folderName of the host's folder (open to the
  // player's user), each made once.
  static QStringList Tracks(const QString& folderName, const QStringList& names,
                            double seconds = 2.0) {
    const QString folder = host_->Folder() + QStringLiteral("/music/") + folderName;
    QStringList paths;
    for (const QString& name : names) {
      const QString path = folder + QLatin1Char('/') + name;
      if (!QFileInfo::exists(path)) {
        EXPECT_TRUE(AudaciousHost::WriteSilentMp3(path, seconds)) << name.toStdString();
      }
      paths.append(path);
    }
    return paths;
  }

  PlayerOutcome Send(const QStringList& paths, bool append) {
    const PlayerHooks hooks = PatientHooks();
    const auto channel = MakePlayerChannelFor(host_->PlayerPath(), hooks);
    return SendToPlayer(paths, append, host_->PlayerPath(), *channel, prompt_, hooks);
  }
  PlayerOutcome Command(PlayerCommand c) {
    const PlayerHooks hooks = PatientHooks();
    const auto channel = MakePlayerChannelFor(host_->PlayerPath(), hooks);
    return SendPlayerCommand(c, host_->PlayerPath(), *channel, prompt_, hooks);
  }
  // The program's hooks with its start and answer limits measured on a clock that runs at a
  // quarter of the real pace: a loaded test machine (a sanitizer build beside the players)
  // can take longer than the limit to start a player, and these suites test what the
  // program does with the player once it is up, not how fast the machine starts it.
  static PlayerHooks PatientHooks() {
    PlayerHooks hooks = DefaultPlayerHooks();
    const auto start = std::chrono::steady_clock::now();
    hooks.Now = [start] { return start + (std::chrono::steady_clock::now() - start) / 4; };
    return hooks;
  }
  // The player's own settings file, written before its first start (folder made as needed).
  static void WritePlayerSettings(const QString& folder, const QString& name,
                                  const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
    WriteWholeFile(folder + u'/' + name, bytes);
  }
  // Once the player reports path as its current track.
  static bool Plays(const QString& path) {
    return WaitFor([&] { return host_->CurrentPath() == path; });
  }

  static inline PlayerHost* host_ = nullptr;
  ScriptedPrompt prompt_;
};

}  // namespace norvik::testing
