// A real command-line player for the tests (Strawberry, Clementine, VLC): private HOME, XDG
// folders and TMPDIR (Strawberry keeps one instance per user through a socket in the temporary folder,
// so without its own a test's commands would reach another test's player), offscreen Qt, on
// the private session bus and without network that tests/support/isolated_run.sh gives the
// test executable. The player is started through a wrapper named like the player (its file
// name picks the row of the player table), which writes every process id it starts, so that
// the player is stopped by MPRIS Quit and then by its process id, also when a test fails.
// Linux only.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

namespace norvik::testing {

class PlayerHost {
 public:
  // Who the player runs as: this process's user, or (for a player that refuses root: VLC)
  // the unprivileged user nobody, through setpriv, with its private folders given to that
  // user and a session bus of the host's own that both users may use (the session bus of
  // isolated_run.sh admits its own user only). Nobody needs root; without it the host has a
  // Problem().
  enum class User { ThisOne, Nobody };
  // Where the player's /tmp is: the machine's, or (for a player that keeps its one instance
  // in /tmp whatever TMPDIR says: Qmmp's /tmp/qmmp.sock.UID) the host's own tmp folder bound
  // on /tmp in a mount namespace of the player's, with the host's folder outside /tmp (in the
  // working folder) so that the player still sees the test's files, and a session bus of
  // the host's own whose socket is there too. It needs root too.
  enum class Tmp { Machine, OwnMount };
  // program: the player's executable on PATH ("strawberry"); mpris: its bus name; store: its
  // playlist store, an SQLite file under the host's folder ("data/strawberry/strawberry/
  // strawberry.db"), and the column of playlist_items that holds an item's URL. Sets this
  // process's HOME, XDG folders and TMPDIR (the player and norvik-cli inherit them).
  // mpris ending in '*' is a name prefix (VLC's ".instanceNNN"). With User::Nobody the host
  // also points DBUS_SESSION_BUS_ADDRESS at its own bus: make it before anything in the
  // process uses the session bus.
  PlayerHost(const QString& program, const QString& mpris, const QString& store,
             const QString& urlColumn, User user = User::ThisOne, Tmp tmp = Tmp::Machine);
  ~PlayerHost();
  PlayerHost(const PlayerHost&) = delete;
  PlayerHost& operator=(const PlayerHost&) = delete;

  // Empty when the host cannot be used (the reason, for a skip).
  const QString& Problem() const { return problem_; }
  // The wrapper: the PlayerPath the program gets.
  QString PlayerPath() const;
  // The player's real executable.
  const QString& RealPlayer() const { return real_; }
  QString Folder() const { return dir_.path(); }

  bool NameOwned() const;
  // The player's bus name that has an owner now (for a prefix the first owned name that
  // starts with it); empty when none.
  QString OwnedName() const;
  // Starts the player through the wrapper with arguments, without waiting for it.
  bool StartDetached(const QStringList& arguments) const;
  bool WaitUntilUp(int ms = 20000) const;
  // MPRIS Quit, then every process the wrapper started ended by its id; waits for them.
  void Stop();

  // Reading the player back over MPRIS: the current track's local path and its track id,
  // and the playback status ("Playing", "Paused", "Stopped"); empty when it does not answer.
  QString CurrentPath() const;
  QString CurrentTrackId() const;
  QString Status() const;
  bool WaitForStatus(const QString& status, int ms = 10000) const;
  // The playing position in microseconds (-1 when it does not answer); waits until it is
  // past at (the track really plays, not only asked to).
  qint64 Position() const;
  bool WaitForPositionPast(qint64 at, int ms = 10000) const;
  // The player's own playlist store (its database, written a moment after each change): the
  // local paths of the playlist's items, in order; empty when it cannot be read yet.
  QStringList StoredPlaylist() const;
  // Lets events run until StoredPlaylist() == paths or ms have passed.
  bool WaitForStoredPlaylist(const QStringList& paths, int ms = 30000) const;
  // Sends a Player method (Next, Play...) over MPRIS.
  bool Call(const QString& method) const;
  // Runs the real player with arguments and waits for it to end (a command to the running
  // player, e.g. Strawberry's -k N).
  bool RunPlayer(const QStringList& arguments) const;

 private:
  QString PidFile() const;
  QStringList Stored(qsizetype expected) const;
  bool GiveToNobody(const QString& root);
  bool StartOwnBus(const QString& root);
  QTemporaryDir dir_;
  QProcess* bus_ = nullptr;  // the host's own session bus (User::Nobody, Tmp::OwnMount)
  QString problem_;
  QString real_;
  QString mpris_;
  QString name_;
  QString store_;
  QString urlColumn_;
};

}  // namespace norvik::testing
