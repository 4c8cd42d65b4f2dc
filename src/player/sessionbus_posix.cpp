// The session bus of the player channels on Linux: see sessionbus_posix.h.
#include "player/sessionbus_posix.h"

#include <QDBusError>

#include "player/playerchannel.h"

namespace norvik {

QDBusConnection SessionBus() {
  static const bool typesFirst = [] {
    qRegisterMetaType<QDBusMessage>();
    qRegisterMetaType<QDBusError>();
    return true;
  }();
  (void)typesFirst;
  return QDBusConnection::sessionBus();
}

QDBusMessage CallOnSessionBus(const QString& service, const QString& path,
                              const QString& interface, const QString& method,
                              const QList<QVariant>& arguments) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
  message.setArguments(arguments);
  return SessionBus().call(message, QDBus::Block, static_cast<int>(kPlayerSendTimeout.count()));
}

bool IsNoPlayerReply(const QDBusMessage& reply) {
  const QString error = reply.errorName();
  return error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
         error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
         error == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

}  // namespace norvik
