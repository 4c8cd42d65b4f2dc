// The hand-over and the transport against a real VLC from Debian. VLC refuses to run as root,
// so the host runs it as the user nobody (support/playerhost.h, User::Nobody) with its own
// HOME, XDG folders and TMPDIR, on a session bus of the host's own that the test (root) and
// the player (nobody) may both use, without network; without root the tests are skipped with
// the reason. VLC's playlist is read by stepping through it over MPRIS (its TrackList's
// Tracks property is not kept up to date), its state from what it reports there.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "player/playerbridge.h"
#include "player/playerprofiles.h"
#include "support/audacioushost.h"
#include "support/playerhost.h"
#include "support/qtwait.h"
#include "support/realplayersuite.h"
#include "support/scriptedprompt.h"

namespace norvik {
namespace {

using testing::AudaciousHost;
using testing::PlayerHost;
using testing::ScriptedPrompt;
using testing::WaitFor;

const QString kBaseName = QStringLiteral("org.mpris.MediaPlayer2.vlc");

class VlcTest : public testing::RealPlayerSuite<VlcTest> {
 protected:
  using Base = testing::RealPlayerSuite<VlcTest>;

  static void SetUpTestSuite() {
    host_ = new PlayerHost(QStringLiteral("vlc"), kBaseName + QLatin1Char('*'), QString(), QString(),
                           PlayerHost::User::Nobody);
    if (!host_->Problem().isEmpty()) return;
    // The player's own settings in its private folder: no window, no sound device, nothing
    // looked up on other hosts.
    WritePlayerSettings(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/vlc"),
                        QStringLiteral("vlcrc"),
                        "intf=dummy\naout=dummy\nvout=dummy\nmetadata-network-access=0\n");
  }

  // Silent tracks long enough not to end while a test looks at them, in a folder nobody can
  // read (the host's folder is open to it).
  static QStringList Tracks(const QStringList& names) {
    return Base::Tracks(QStringLiteral("vlc folder"), names, 60.0);
  }
};

// NEW starts VLC with the files (playing the first), ADD appends after them, every transport
// command goes over MPRIS; a NEW to the running VLC plays its files at once.
TEST_F(VlcTest, NewStartsItAddAppendsTransportGoesOverMpris) {
  const ChosenPlayer player = PlayerFor(host_->PlayerPath());
  ASSERT_EQ(player.displayName, QStringLiteral("VLC"));
  const QStringList t = Tracks({QStringLiteral("a 1.mp3"), QStringLiteral("b#2.mp3"),
                                QStringLiteral("日本語 3.mp3")});
  ASSERT_FALSE(host_->NameOwned());
  ASSERT_EQ(Send({t[0], t[1]}, false), PlayerOutcome::Ok);
  EXPECT_EQ(host_->OwnedName(), kBaseName);  // the NEW line started it and was waited for
  EXPECT_TRUE(Plays(t[0]));
  ASSERT_EQ(Send({t[2]}, true), PlayerOutcome::Ok);

  // The order, stepped through: t0, t1 (NEW), t2 (ADD).
  ASSERT_EQ(Command(PlayerCommand::Next), PlayerOutcome::Ok);
  EXPECT_TRUE(Plays(t[1]));
  ASSERT_EQ(Command(PlayerCommand::Next), PlayerOutcome::Ok);
  EXPECT_TRUE(Plays(t[2]));
  ASSERT_EQ(Command(PlayerCommand::Previous), PlayerOutcome::Ok);
  EXPECT_TRUE(Plays(t[1]));

  // PAUSE pauses a track that really plays, and resumes it.
  EXPECT_TRUE(host_->WaitForStatus(QStringLiteral("Playing")));
  ASSERT_TRUE(host_->WaitForPositionPast(200000));
  ASSERT_EQ(Command(PlayerCommand::Pause), PlayerOutcome::Ok);
  EXPECT_TRUE(host_->WaitForStatus(QStringLiteral("Paused")));
  ASSERT_EQ(Command(PlayerCommand::Pause), PlayerOutcome::Ok);
  EXPECT_TRUE(host_->WaitForStatus(QStringLiteral("Playing")));
  ASSERT_EQ(Command(PlayerCommand::Stop), PlayerOutcome::Ok);
  EXPECT_TRUE(host_->WaitForStatus(QStringLiteral("Stopped")));
  // VLC reports Stopped a moment before its stop is over, and ignores a PLAY that comes in
  // between: PLAY is sent again until it reports Playing.
  EXPECT_TRUE(WaitFor([&] {
    return Command(PlayerCommand::Play) == PlayerOutcome::Ok &&
           host_->WaitForStatus(QStringLiteral("Playing"), 2000);
  }, 20000));

  // NEW to the running VLC: it plays the file at once (its playlist is kept).
  ASSERT_EQ(Send({t[0]}, false), PlayerOutcome::Ok);
  EXPECT_TRUE(WaitFor([&] {
    return host_->CurrentPath() == t[0] && host_->Status() == QLatin1String("Playing");
  }));
  EXPECT_TRUE(prompt_.messages.empty());
  host_->Stop();
}

// A VLC that found org.mpris.MediaPlayer2.vlc taken runs as org.mpris.MediaPlayer2.vlc.
// instanceNNN: the row's name prefix finds it, and the transport reaches it.
TEST_F(VlcTest, ItsInstanceNameIsFoundByThePrefix) {
  const QStringList t = Tracks({QStringLiteral("i 1.mp3"), QStringLiteral("i 2.mp3")});
  host_->Stop();
  QDBusConnection bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(bus.registerService(kBaseName));  // another program holds the plain name
  ASSERT_TRUE(host_->StartDetached({QStringLiteral("--dbus"), t[0], t[1]}));
  QString instance;
  EXPECT_TRUE(WaitFor([&] {
    for (const QString& name : bus.interface()->registeredServiceNames().value()) {
      if (name.startsWith(kBaseName + QStringLiteral(".instance"))) instance = name;
    }
    return !instance.isEmpty();
  }, 20000));
  ASSERT_TRUE(bus.unregisterService(kBaseName));
  ASSERT_FALSE(instance.isEmpty());
  EXPECT_EQ(host_->OwnedName(), instance);
  EXPECT_TRUE(Plays(t[0]));
  ASSERT_EQ(Command(PlayerCommand::Next), PlayerOutcome::Ok);
  EXPECT_TRUE(Plays(t[1]));
  ASSERT_TRUE(host_->WaitForPositionPast(200000));
  ASSERT_EQ(Command(PlayerCommand::Pause), PlayerOutcome::Ok);
  EXPECT_TRUE(host_->WaitForStatus(QStringLiteral("Paused")));
  ASSERT_EQ(Command(PlayerCommand::Stop), PlayerOutcome::Ok);
  EXPECT_TRUE(host_->WaitForStatus(QStringLiteral("Stopped")));
  EXPECT_TRUE(prompt_.messages.empty());
  host_->Stop();
  EXPECT_FALSE(host_->NameOwned());
}

}  // namespace
}  // namespace norvik
