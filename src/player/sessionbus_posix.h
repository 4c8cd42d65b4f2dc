// The session bus as the player channels on Linux use it (the Audacious channel and MPRIS):
// one connection, plain method calls, each bounded by kPlayerSendTimeout. Built only into the
// D-Bus part (norvik_player_dbus, norvik-audacious), never into the logic library.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>

namespace norvik {

// Looked up on use (Qt keeps the connection), so that nothing connects where no player is
// ever addressed. The types Qt's bus thread hands over are registered before the first
// connection, so that they outlive that thread at the process's exit: registered by the
// connection itself, they could be gone while the thread still delivered a last message, and
// a norvik-cli command that had finished printed "Trying to construct an instance of an
// invalid type" (or died under QT_FATAL_WARNINGS).
QDBusConnection SessionBus();

// A blocking method call on the session bus that waits at most kPlayerSendTimeout.
QDBusMessage CallOnSessionBus(const QString& service, const QString& path,
                              const QString& interface, const QString& method,
                              const QList<QVariant>& arguments = {});

// Whether an error reply means that no one owns the name (or the bus went away).
bool IsNoPlayerReply(const QDBusMessage& reply);

}  // namespace norvik
