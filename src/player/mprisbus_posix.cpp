// MPRIS 2 on the session bus: see mprisbus.h. Plain method calls, no introspection.
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>
#include <QVariant>

#include <algorithm>

#include "player/mprisbus.h"
#include "player/sessionbus_posix.h"

namespace norvik {
namespace {

const QString& ObjectPath() {
  static const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
  return path;
}
const QString& PlayerInterface() {
  static const QString name = QStringLiteral("org.mpris.MediaPlayer2.Player");
  return name;
}

QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QList<QVariant>& arguments = {}) {
  return CallOnSessionBus(service, path, interface, method, arguments);
}

QDBusMessage BusCall(const QString& method, const QList<QVariant>& arguments = {}) {
  return Call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
              QStringLiteral("org.freedesktop.DBus"), method, arguments);
}

SendResult Outcome(const QDBusMessage& reply) {
  if (reply.type() == QDBusMessage::ReplyMessage) return SendResult::Ok;
  return IsNoPlayerReply(reply) ? SendResult::NotRunning : SendResult::Failed;
}

}  // namespace

bool MprisSupported() { return SessionBus().isConnected(); }

QString MprisOwnedName(const QString& nameOrPrefix) {
  if (nameOrPrefix.isEmpty() || !SessionBus().isConnected()) return QString();
  if (!nameOrPrefix.endsWith(QLatin1Char('*'))) {
    const QDBusMessage owned = BusCall(QStringLiteral("NameHasOwner"), {QVariant(nameOrPrefix)});
    if (owned.type() != QDBusMessage::ReplyMessage || owned.arguments().isEmpty() ||
        !owned.arguments().first().toBool()) {
      return QString();
    }
    return nameOrPrefix;
  }
  const QString prefix = nameOrPrefix.chopped(1);
  const QDBusMessage names = BusCall(QStringLiteral("ListNames"));
  if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty()) return QString();
  const QStringList all = names.arguments().first().toStringList();
  for (const QString& name : all) {
    // The name itself, or one of its instances (prefix + ".instanceNNN").
    if (name == prefix || name.startsWith(prefix + QLatin1Char('.'))) return name;
  }
  return QString();
}

SendResult MprisCommand(const QString& busName, PlayerCommand command) {
  if (busName.isEmpty() || !SessionBus().isConnected()) return SendResult::NotRunning;
  QString method;
  switch (command) {
    case PlayerCommand::Previous: method = QStringLiteral("Previous"); break;
    case PlayerCommand::Play: method = QStringLiteral("Play"); break;
    case PlayerCommand::Stop: method = QStringLiteral("Stop"); break;
    case PlayerCommand::Next: method = QStringLiteral("Next"); break;
    case PlayerCommand::Pause: {
      const QDBusMessage status =
          Call(busName, ObjectPath(), QStringLiteral("org.freedesktop.DBus.Properties"),
               QStringLiteral("Get"),
               {QVariant(PlayerInterface()), QVariant(QStringLiteral("PlaybackStatus"))});
      if (status.type() != QDBusMessage::ReplyMessage) return Outcome(status);
      const QVariant value = status.arguments().isEmpty() ? QVariant() : status.arguments().first();
      const QString state = value.value<QDBusVariant>().variant().toString();
      if (state == QLatin1String("Paused")) {
        method = QStringLiteral("PlayPause");
      } else if (state == QLatin1String("Playing")) {
        method = QStringLiteral("Pause");
      } else {
        return SendResult::Ok;  // stopped: nothing to pause
      }
      break;
    }
  }
  return Outcome(Call(busName, ObjectPath(), PlayerInterface(), method));
}

}  // namespace norvik

// The module's entries (norvik-audacious.so, src/player/CMakeLists.txt): norvik-cli reaches
// MPRIS through them, so that it loads D-Bus only for its player commands.
extern "C" __attribute__((visibility("default"))) bool NorvikMprisSupported() {
  return norvik::MprisSupported();
}
extern "C" __attribute__((visibility("default"))) void NorvikMprisOwnedName(
    const char16_t* nameOrPrefix, int length, char16_t* owner, int* ownerLength) {
  const QString found = norvik::MprisOwnedName(
      QString(reinterpret_cast<const QChar*>(nameOrPrefix), length));
  const int n = static_cast<int>(std::min<qsizetype>(found.size(), *ownerLength));
  std::copy_n(reinterpret_cast<const char16_t*>(found.utf16()), n, owner);
  *ownerLength = found.size() <= *ownerLength ? n : 0;
}
extern "C" __attribute__((visibility("default"))) int NorvikMprisCommand(const char16_t* busName,
                                                                         int length, int command) {
  return static_cast<int>(norvik::MprisCommand(
      QString(reinterpret_cast<const QChar*>(busName), length), static_cast<norvik::PlayerCommand>(command)));
}
