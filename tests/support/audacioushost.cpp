// A real Audacious for the tests: see audacioushost.h.
#include "support/audacioushost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <sys/types.h>

#include "support/files.h"
#include "support/playerprocesses.h"
#include "support/privatefolders.h"
#include "support/qtwait.h"

namespace norvik::testing {
namespace {

// The player uses the same text as bus name and as interface name, so Call passes it for both.
const QString kService = QStringLiteral("org.atheme.audacious");
const QString kPath = QStringLiteral("/org/atheme/audacious");

// Blocks for up to 10 seconds without running events. A failure comes back as an error message in
// the reply, which Answer sorts out.
QDBusMessage Call(const QString& method, const QList<QVariant>& args = {}) {
  QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kService, method);
  m.setArguments(args);
  return QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
}

// An error or an empty reply becomes an invalid QVariant, so callers can tell no answer from a
// real 0 or an empty text.
QVariant Answer(const QString& method, const QList<QVariant>& args = {}) {
  const QDBusMessage reply = Call(method, args);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().first();
}

// Writes a file, its folder made first.
bool WriteFile(const QString& path, const QByteArray& bytes) {
  return QDir().mkpath(QFileInfo(path).absolutePath()) && WriteFileBytes(path, bytes);
}

}  // namespace

AudaciousHost::AudaciousHost() {
  if (!dir_.isValid()) {
    problem_ = QStringLiteral("no temporary folder");
    return;
  }
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    problem_ = QStringLiteral("no private session bus: run the test under dbus-run-session");
    return;
  }
  const QString audacious = QStandardPaths::findExecutable(QStringLiteral("audacious"));
  if (audacious.isEmpty()) {
    problem_ = QStringLiteral("audacious is not installed (scripts/packages.txt)");
    return;
  }
  const QString root = dir_.path();
  const QString config = root + QStringLiteral("/config");
  UsePrivateFolders(root, {QStringLiteral("config/audacious"), QStringLiteral("music")});
  qputenv("SDL_AUDIODRIVER", "dummy");
  // The SDL output before the first start; no playback resumed from an earlier run.
  bool ok = WriteFile(config + QStringLiteral("/audacious/plugin-registry"),
                      "format 10\noutput /sdlout.so\nenabled 1\n");
  ok = ok && WriteFile(config + QStringLiteral("/audacious/config"),
                       "[audacious]\nresume_playback_on_startup=FALSE\n");
  // The wrappers: the player's process id, then the player itself with its interface.
  const QByteArray pidFile = QFile::encodeName(PidFile());
  const QByteArray player = QFile::encodeName(audacious);
  ok = ok && WriteFile(PlayerPath(Interface::Headless),
                       "#!/bin/sh\necho $$ >> '" + pidFile + "'\nexec '" + player +
                           "' --headless \"$@\"\n");
  ok = ok && WriteFile(PlayerPath(Interface::Qt),
                       "#!/bin/sh\necho $$ >> '" + pidFile +
                           "'\nQT_QPA_PLATFORM=offscreen exec '" + player + "' --qt \"$@\"\n");
  for (Interface ui : {Interface::Headless, Interface::Qt}) {
    QFile(PlayerPath(ui)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
  }
  if (!ok) problem_ = QStringLiteral("could not write the player's files");
}

// Stop() runs while dir_ still exists; it needs the process id file in there, which goes with the
// temporary folder afterwards.
AudaciousHost::~AudaciousHost() { Stop(); }

QString AudaciousHost::PidFile() const { return dir_.path() + QStringLiteral("/player.pids"); }

QString AudaciousHost::PlayerPath(Interface ui) const {
  // The file name picks the player's row of the player table: "audacious".
  return dir_.path() + (ui == Interface::Qt ? QStringLiteral("/bin/qt/audacious")
                                            : QStringLiteral("/bin/headless/audacious"));
}

bool AudaciousHost::Start(Interface ui) {
  if (!problem_.isEmpty()) return false;
  // A player that died while coming up (it happens under heavy load) gets a second start.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!QProcess::startDetached(PlayerPath(ui), {})) return false;
    // The name is checked first because a call to a name without an owner may make the bus start a
    // service by itself, past the wrapper. Length() then shows that the player really answers and
    // does not merely hold the name.
    if (WaitFor([] { return NameOwned() && Length() >= 0; }, 15000)) return true;
    // Ends what is left of the failed attempt and removes its process id file, so the next attempt
    // starts afresh.
    Stop();
  }
  return false;
}

bool AudaciousHost::NameOwned() {
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  return bus != nullptr && bus->isServiceRegistered(kService).value();
}

QList<qint64> AudaciousHost::Pids() const { return PidsInFile(PidFile()); }

void AudaciousHost::Stop() {
  const QList<qint64> pids = Pids();
  for (qint64 pid : pids)
    if (!Gone(pid)) ::kill(static_cast<pid_t>(pid), SIGTERM);
  EndByPid(pids, 5000);
  QFile::remove(PidFile());
  WaitFor([] { return !NameOwned(); }, 5000);
}

// An empty playlist gives 0, no answer gives -1; Start() relies on the difference.
int AudaciousHost::Length() {
  const QVariant v = Answer(QStringLiteral("Length"));
  return v.isValid() ? v.toInt() : -1;
}

QString AudaciousHost::SongFilename(int position) {
  // D-Bus arguments are typed, so the position is sent as an unsigned number and not as an int.
  return Answer(QStringLiteral("SongFilename"), {QVariant::fromValue(static_cast<uint>(position))})
      .toString();
}

QString AudaciousHost::Status() { return Answer(QStringLiteral("Status")).toString(); }

int AudaciousHost::Position() {
  const QVariant v = Answer(QStringLiteral("Position"));
  return v.isValid() ? static_cast<int>(v.toUInt()) : -1;
}

bool AudaciousHost::PluginIsEnabled(const QString& plugin) {
  return Answer(QStringLiteral("PluginIsEnabled"), {QVariant(plugin)}).toBool();
}

// Each check is a blocking call, so a player that hangs can stretch the wait beyond ms.
bool AudaciousHost::WaitForLength(int n, int ms) {
  return WaitFor([n] { return Length() == n; }, ms);
}

bool AudaciousHost::WaitForStatus(const QString& status, int ms) {
  return WaitFor([&status] { return Status() == status; }, ms);
}

bool AudaciousHost::WaitForPosition(int position, int ms) {
  return WaitFor([position] { return Position() == position; }, ms);
}

QStringList AudaciousHost::Paths() {
  QStringList paths;
  const int n = Length();
  // With no answer n is -1 and the list stays empty. An entry that is not a local file gives an
  // empty text and so keeps its place.
  for (int i = 0; i < n; ++i) paths.append(QUrl(SongFilename(i)).toLocalFile());
  return paths;
}

QByteArray AudaciousHost::SilentMp3(double seconds) {
  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, no padding, mono: 417-byte frames of 1152
  // samples. All-zero side information and main data decode as silence.
  constexpr int kFrameBytes = 144 * 128000 / 44100;
  // 5 seconds give 220500 / 1152 = 191 whole frames, or 79647 bytes. Very short times still get
  // one frame.
  const int frames = std::max(1, static_cast<int>(seconds * 44100.0 / 1152.0));
  QByteArray frame(kFrameBytes, '\0');
  // The frame header: 0xFF 0xFB hold the sync bits, MPEG-1, Layer III and no checksum, 0x90 the
  // bit rate and sample rate, 0xC0 mono.
  frame[0] = static_cast<char>(0xFF);
  frame[1] = static_cast<char>(0xFB);
  frame[2] = static_cast<char>(0x90);
  frame[3] = static_cast<char>(0xC0);
  QByteArray out;
  out.reserve(frames * kFrameBytes);
  for (int i = 0; i < frames; ++i) out.append(frame);
  return out;
}

bool AudaciousHost::WriteSilentMp3(const QString& path, double seconds) {
  return WriteFile(path, SilentMp3(seconds));
}

}  // namespace norvik::testing
