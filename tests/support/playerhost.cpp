// A real command-line player for the tests: see playerhost.h.
#include "support/playerhost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>

#include <sys/types.h>
#include <unistd.h>

#include "support/playerprocesses.h"
#include "support/privatefolders.h"
#include "support/qtwait.h"

namespace norvik::testing {
namespace {

const QString kObject = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The user nobody and its group on Debian.
constexpr unsigned kNobody = 65534;

}  // namespace

PlayerHost::PlayerHost(const QString& program, const QString& mpris, const QString& store,
                       const QString& urlColumn, User user, Tmp tmp)
    : dir_(tmp == Tmp::OwnMount ? QDir::currentPath() + QStringLiteral("/playerhost-XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/playerhost-XXXXXX")),
      mpris_(mpris), name_(program), store_(store), urlColumn_(urlColumn) {
  if (!dir_.isValid()) {
    problem_ = QStringLiteral("no temporary folder");
    return;
  }
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    problem_ = QStringLiteral("no private session bus: run the test through isolated_run.sh");
    return;
  }
  // Tests send traffic only to this machine: a playing track makes the player look up
  // lyrics and covers on outside hosts.
  if (qEnvironmentVariable("NORVIK_NETWORK_ISOLATED") != QLatin1String("1")) {
    problem_ = QStringLiteral("no network namespace of its own (unshare -n needs root)");
    return;
  }
  real_ = QStandardPaths::findExecutable(program);
  if (real_.isEmpty()) {
    problem_ = program + QStringLiteral(" is not installed (scripts/packages.txt)");
    return;
  }
  if (tmp == Tmp::OwnMount && ::geteuid() != 0) {
    problem_ = program + QStringLiteral(" keeps its one instance in /tmp whatever TMPDIR says, "
                                        "so it gets a /tmp of its own (a mount namespace), "
                                        "which only root can make: not root");
    return;
  }
  if (user == User::Nobody && ::geteuid() != 0) {
    problem_ = program + QStringLiteral(" refuses to run as root and is run as the user nobody, "
                                        "which only root can do: not root");
    return;
  }
  const QString root = dir_.path();
  UsePrivateFolders(root, {QStringLiteral("tmp"), QStringLiteral("bin"), QStringLiteral("music")});
  qputenv("TMPDIR", QFile::encodeName(root + QStringLiteral("/tmp")));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QByteArray run = "exec '" + QFile::encodeName(real_) + "' \"$@\"\n";
  if (tmp == Tmp::OwnMount) {
    // Whether this machine lets root bind a folder on /tmp in a namespace of its own.
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount --bind \"$0\" /tmp"), root + QStringLiteral("/tmp")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
      problem_ = QStringLiteral("no mount namespace with a /tmp of its own here (unshare -m, "
                                "mount --bind): ") + program + QStringLiteral(" would share /tmp");
      return;
    }
    // The session bus of isolated_run.sh has its socket in /tmp, which the player does not see.
    if (!StartOwnBus(root)) return;
    // The bind mount lives in the player's namespace only (unshare's private propagation),
    // and every start of the player binds the same folder, so a second start finds the
    // first one's socket there.
    run = "exec unshare -m sh -c 'mount --bind \"$0\" /tmp && exec \"$@\"' '" +
          QFile::encodeName(root) + "/tmp' '" + QFile::encodeName(real_) + "' \"$@\"\n";
  }
  if (user == User::Nobody) {
    if (!GiveToNobody(root)) return;
    run = "exec setpriv --reuid=" + QByteArray::number(kNobody) + " --regid=" +
          QByteArray::number(kNobody) + " --clear-groups '" + QFile::encodeName(real_) +
          "' \"$@\"\n";
  }
  QFile wrapper(PlayerPath());
  const QByteArray text = "#!/bin/sh\necho $$ >> '" + QFile::encodeName(PidFile()) + "'\n" + run;
  if (!wrapper.open(QIODevice::WriteOnly) || wrapper.write(text) != text.size()) {
    problem_ = QStringLiteral("could not write the wrapper");
    return;
  }
  wrapper.close();
  wrapper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

namespace {

bool ChownTree(const QString& path) {
  if (::chown(QFile::encodeName(path).constData(), kNobody, kNobody) != 0) return false;
  if (!QFileInfo(path).isDir()) return true;
  for (const QFileInfo& entry : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
    if (!ChownTree(entry.filePath())) return false;
  return true;
}

}  // namespace

// The private folders become nobody's; the host's folder and its music stay root's but can
// be entered and read; the host's own bus (StartOwnBus) admits the player as nobody and the
// test as root.
bool PlayerHost::GiveToNobody(const QString& root) {
  QFile(root).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                             QFileDevice::ReadOther | QFileDevice::ExeOther);
  for (const char* f : {"home", "config", "data", "cache", "run", "tmp"}) {
    if (!ChownTree(root + QLatin1Char('/') + QLatin1String(f))) {
      problem_ = QStringLiteral("could not give the player's folders to nobody");
      return false;
    }
  }
  return StartOwnBus(root);
}

// A session bus of the host's own, its socket in the host's folder, that admits every user;
// this process's session bus from now on.
bool PlayerHost::StartOwnBus(const QString& root) {
  const QString config = root + QStringLiteral("/bus.conf");
  QFile conf(config);
  const QByteArray text =
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n  <type>session</type>\n  <listen>unix:path=" +
      QFile::encodeName(root) +
      "/bus</listen>\n  <auth>EXTERNAL</auth>\n"
      "  <policy context=\"default\">\n    <allow user=\"*\"/>\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n"
      "    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
  if (!conf.open(QIODevice::WriteOnly) || conf.write(text) != text.size()) {
    problem_ = QStringLiteral("could not write the bus configuration");
    return false;
  }
  conf.close();
  bus_ = new QProcess();
  bus_->setProgram(QStringLiteral("dbus-daemon"));
  bus_->setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
  bus_->start();
  QByteArray address;
  if (bus_->waitForStarted(10000)) {
    WaitFor([this, &address] {
      address += bus_->readAllStandardOutput();
      return address.contains('\n') || bus_->state() == QProcess::NotRunning;
    }, 10000);
  }
  address = address.left(address.indexOf('\n')).trimmed();
  if (address.isEmpty()) {
    problem_ = QStringLiteral("could not start a session bus for two users (dbus-daemon)");
    return false;
  }
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  return true;
}

PlayerHost::~PlayerHost() {
  Stop();
  if (bus_ != nullptr) {
    bus_->kill();
    bus_->waitForFinished(5000);
    delete bus_;
  }
}

QString PlayerHost::PidFile() const { return dir_.path() + QStringLiteral("/player.pids"); }

QString PlayerHost::PlayerPath() const { return dir_.path() + QStringLiteral("/bin/") + name_; }

QString PlayerHost::OwnedName() const {
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  if (bus == nullptr) return QString();
  if (!mpris_.endsWith(QLatin1Char('*')))
    return bus->isServiceRegistered(mpris_).value() ? mpris_ : QString();
  const QString prefix = mpris_.chopped(1);
  for (const QString& name : bus->registeredServiceNames().value())
    if (name == prefix || name.startsWith(prefix + QLatin1Char('.'))) return name;
  return QString();
}

bool PlayerHost::NameOwned() const { return !OwnedName().isEmpty(); }

bool PlayerHost::StartDetached(const QStringList& arguments) const {
  QProcess p;
  p.setProgram(PlayerPath());
  p.setArguments(arguments);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  return p.startDetached();
}

bool PlayerHost::WaitUntilUp(int ms) const {
  return WaitFor([this] { return NameOwned(); }, ms);
}

bool PlayerHost::Call(const QString& method) const {
  const QDBusMessage m = QDBusMessage::createMethodCall(OwnedName(), kObject, kPlayer, method);
  return QDBusConnection::sessionBus().call(m, QDBus::Block, 10000).type() ==
         QDBusMessage::ReplyMessage;
}

void PlayerHost::Stop() {
  if (!QFile::exists(PidFile())) return;
  const QList<qint64> pids = PidsInFile(PidFile());
  // A killed Strawberry leaves its single-instance memory behind: Quit first.
  if (NameOwned()) {
    QDBusMessage quit = QDBusMessage::createMethodCall(
        OwnedName(), kObject, QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"));
    QDBusConnection::sessionBus().call(quit, QDBus::Block, 10000);
  }
  EndByPid(pids, 10000);
  QFile::remove(PidFile());
  WaitFor([this] { return !NameOwned(); }, 5000);
}

namespace {

QVariant PlayerProperty(const QString& service, const QString& name) {
  QDBusMessage m = QDBusMessage::createMethodCall(
      service, kObject, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  m.setArguments({QVariant(kPlayer), QVariant(name)});
  const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().first().value<QDBusVariant>().variant();
}

}  // namespace

QString PlayerHost::CurrentPath() const {
  const QVariantMap meta = qdbus_cast<QVariantMap>(PlayerProperty(OwnedName(), QStringLiteral("Metadata")));
  const QString url = meta.value(QStringLiteral("xesam:url")).toString();
  if (url.isEmpty()) return QString();
  return QUrl(url, QUrl::TolerantMode).toLocalFile();
}

QString PlayerHost::CurrentTrackId() const {
  const QVariantMap meta = qdbus_cast<QVariantMap>(PlayerProperty(OwnedName(), QStringLiteral("Metadata")));
  const QVariant id = meta.value(QStringLiteral("mpris:trackid"));
  return id.canConvert<QDBusObjectPath>() ? id.value<QDBusObjectPath>().path() : id.toString();
}

QString PlayerHost::Status() const {
  return PlayerProperty(OwnedName(), QStringLiteral("PlaybackStatus")).toString();
}

qint64 PlayerHost::Position() const {
  const QVariant v = PlayerProperty(OwnedName(), QStringLiteral("Position"));
  return v.isValid() ? v.toLongLong() : -1;
}

bool PlayerHost::WaitForPositionPast(qint64 at, int ms) const {
  return WaitFor([this, at] { return Position() > at; }, ms);
}

bool PlayerHost::WaitForStatus(const QString& status, int ms) const {
  return WaitFor([this, &status] { return Status() == status; }, ms);
}

QStringList PlayerHost::StoredPlaylist() const { return Stored(-1); }

// The stored playlist; with expected >= 0, empty unless it holds that many items (counted
// first, so that waiting for a long list does not read it whole at every look).
QStringList PlayerHost::Stored(qsizetype expected) const {
  const QString path = dir_.path() + QLatin1Char('/') + store_;
  if (!QFileInfo(path).isFile()) return {};
  QStringList paths;
  const QString connection = QStringLiteral("norvik-playerhost");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
    if (db.open()) {
      QSqlQuery count(db);
      const bool counted = expected < 0 ||
                           (count.exec(QStringLiteral(
                                "SELECT count(*) FROM playlist_items WHERE playlist = 1")) &&
                            count.next() && count.value(0).toLongLong() == expected);
      count.finish();
      QSqlQuery query(db);
      if (counted && query.exec(QStringLiteral("SELECT %1 FROM playlist_items WHERE playlist = 1 "
                                               "ORDER BY rowid").arg(urlColumn_))) {
        while (query.next())
          paths.append(QUrl(query.value(0).toString(), QUrl::TolerantMode).toLocalFile());
      }
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(connection);
  return paths;
}

bool PlayerHost::WaitForStoredPlaylist(const QStringList& paths, int ms) const {
  return WaitFor([this, &paths] { return Stored(paths.size()) == paths; }, ms);
}

bool PlayerHost::RunPlayer(const QStringList& arguments) const {
  QProcess p;
  p.setProgram(PlayerPath());
  p.setArguments(arguments);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start();
  return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace norvik::testing
