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

#include "support/playerprocesses.h"
#include "support/privatefolders.h"
#include "support/qtwait.h"

namespace norvik::testing {
namespace {

const QString kObject = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

}  // namespace

PlayerHost::PlayerHost(const QString& program, const QString& mpris, const QString& store,
                       const QString& urlColumn)
    : mpris_(mpris), name_(program), store_(store), urlColumn_(urlColumn) {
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
  const QString root = dir_.path();
  UsePrivateFolders(root, {QStringLiteral("tmp"), QStringLiteral("bin"), QStringLiteral("music")});
  qputenv("TMPDIR", QFile::encodeName(root + QStringLiteral("/tmp")));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QFile wrapper(PlayerPath());
  const QByteArray text = "#!/bin/sh\necho $$ >> '" + QFile::encodeName(PidFile()) +
                          "'\nexec '" + QFile::encodeName(real_) + "' \"$@\"\n";
  if (!wrapper.open(QIODevice::WriteOnly) || wrapper.write(text) != text.size()) {
    problem_ = QStringLiteral("could not write the wrapper");
    return;
  }
  wrapper.close();
  wrapper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

PlayerHost::~PlayerHost() { Stop(); }

QString PlayerHost::PidFile() const { return dir_.path() + QStringLiteral("/player.pids"); }

QString PlayerHost::PlayerPath() const { return dir_.path() + QStringLiteral("/bin/") + name_; }

bool PlayerHost::NameOwned() const {
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  return bus != nullptr && bus->isServiceRegistered(mpris_).value();
}

bool PlayerHost::WaitUntilUp(int ms) const {
  return WaitFor([this] { return NameOwned(); }, ms);
}

bool PlayerHost::Call(const QString& method) const {
  const QDBusMessage m = QDBusMessage::createMethodCall(mpris_, kObject, kPlayer, method);
  return QDBusConnection::sessionBus().call(m, QDBus::Block, 10000).type() ==
         QDBusMessage::ReplyMessage;
}

void PlayerHost::Stop() {
  if (!QFile::exists(PidFile())) return;
  const QList<qint64> pids = PidsInFile(PidFile());
  // A killed Strawberry leaves its single-instance memory behind: Quit first.
  if (NameOwned()) {
    QDBusMessage quit = QDBusMessage::createMethodCall(
        mpris_, kObject, QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"));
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
  const QVariantMap meta = qdbus_cast<QVariantMap>(PlayerProperty(mpris_, QStringLiteral("Metadata")));
  const QString url = meta.value(QStringLiteral("xesam:url")).toString();
  if (url.isEmpty()) return QString();
  return QUrl(url, QUrl::TolerantMode).toLocalFile();
}

QString PlayerHost::CurrentTrackId() const {
  const QVariantMap meta = qdbus_cast<QVariantMap>(PlayerProperty(mpris_, QStringLiteral("Metadata")));
  const QVariant id = meta.value(QStringLiteral("mpris:trackid"));
  return id.canConvert<QDBusObjectPath>() ? id.value<QDBusObjectPath>().path() : id.toString();
}

QString PlayerHost::Status() const {
  return PlayerProperty(mpris_, QStringLiteral("PlaybackStatus")).toString();
}

qint64 PlayerHost::Position() const {
  const QVariant v = PlayerProperty(mpris_, QStringLiteral("Position"));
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
