// A real Audacious for the tests, on a private session bus, with no sound device and no
// display: a private HOME and XDG folders in a temporary folder, the SDL output selected
// before the first start (SDL_AUDIODRIVER=dummy plays silently in real time), playback not
// resumed on start. The player is started through a small wrapper script, which is the
// PlayerPath the program gets: it writes the player's process id, so the player is stopped
// by that id at the end, also when a test fails (it would outlive its bus).
//
// The test executable runs under dbus-run-session (tests/CMakeLists.txt: *_audacious tests).
// Linux only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace norvik::testing {

class AudaciousHost {
 public:
  enum class Interface { Headless, Qt };

  // Sets this process's HOME, XDG folders and SDL driver (the player and norvik-cli inherit
  // them) and writes the player's settings. Call once, before anything uses the bus.
  AudaciousHost();
  ~AudaciousHost();
  AudaciousHost(const AudaciousHost&) = delete;
  AudaciousHost& operator=(const AudaciousHost&) = delete;

  // Empty when the host could not be prepared (the reason).
  const QString& Problem() const { return problem_; }

  // The wrapper script that starts the player with the interface: a PlayerPath.
  QString PlayerPath(Interface ui = Interface::Headless) const;
  // A folder for the tests' own files.
  QString Folder() const { return dir_.path(); }

  // Starts the player through the wrapper and waits until it answers; false on failure.
  bool Start(Interface ui = Interface::Headless);
  // Whether the player's name has an owner on the bus.
  static bool NameOwned();
  // Stops the player by its process id (every one the wrapper started) and waits for it.
  void Stop();
  // The process ids of every player the wrapper started since the last Stop, in order.
  QList<qint64> Pids() const;

  // Reading the player back over D-Bus. -1 / empty when it does not answer.
  static int Length();
  static QString SongFilename(int position);  // the encoded file URL
  static QString Status();                    // "playing", "paused", "stopped"
  static int Position();
  static bool PluginIsEnabled(const QString& plugin);
  // Lets events run until Length() == n or ms have passed.
  static bool WaitForLength(int n, int ms = 20000);
  static bool WaitForStatus(const QString& status, int ms = 10000);
  static bool WaitForPosition(int position, int ms = 10000);
  // The playlist as local paths, in order.
  static QStringList Paths();

  // MPEG-1 Layer III frames of silence (44.1 kHz mono), about seconds long.
  static QByteArray SilentMp3(double seconds);
  // Writes a silent MP3 file at path (folders created); false on failure.
  static bool WriteSilentMp3(const QString& path, double seconds = 5.0);

 private:
  QString PidFile() const;
  QTemporaryDir dir_;
  QString problem_;
};

// A test suite that shares one AudaciousHost among its tests: made before the first test,
// its player stopped after the last. Base: the fixture it builds on (a started window's).
template <class Base = ::testing::Test>
class AudaciousSuiteOn : public Base {
 protected:
  static void SetUpTestSuite() { host_ = new AudaciousHost(); }
  static void TearDownTestSuite() {
    delete host_;
    host_ = nullptr;
  }
  static inline AudaciousHost* host_ = nullptr;
};
using AudaciousSuite = AudaciousSuiteOn<>;

}  // namespace norvik::testing
