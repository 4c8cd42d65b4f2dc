// The player channel on Linux: Audacious, through its own D-Bus interface on the session
// bus (service and interface org.atheme.audacious, object /org/atheme/audacious). Plain
// method calls, no introspection; every call is bounded by kPlayerSendTimeout.
//
//   running      the service name has an owner (NameHasOwner) and Length answers; an owned
//                name whose Length does not answer in time is a player that stopped answering
//   transport    Reverse, Play, Pause (toggles), Stop, Advance
//   clear        Clear
//   append       AddList with the files' encoded file URLs, one call for the whole block
//                (the player drops plain paths; one AddUrl per file is far slower); the
//                player adds them in the background, in order
//   length       Length: the entries added so far (the caller waits on it, playerbridge.h)
//   karaoke      PluginEnable("lyricwiki-qt", true), then PluginIsEnabled: the lyrics
//                plug-in, which loads only with the player's Qt interface
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include "player/playerchannel.h"
#include "player/sessionbus_posix.h"

namespace norvik {
namespace {

const QString& Service() {
  static const QString name = QStringLiteral("org.atheme.audacious");
  return name;
}
const QString& ObjectPath() {
  static const QString path = QStringLiteral("/org/atheme/audacious");
  return path;
}
const QString& LyricsPlugin() {
  static const QString name = QStringLiteral("lyricwiki-qt");
  return name;
}

QString FromUtf16(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

QString MethodOf(PlayerCommand command) {
  switch (command) {
    case PlayerCommand::Previous: return QStringLiteral("Reverse");
    case PlayerCommand::Play: return QStringLiteral("Play");
    case PlayerCommand::Pause: return QStringLiteral("Pause");
    case PlayerCommand::Stop: return QStringLiteral("Stop");
    case PlayerCommand::Next: return QStringLiteral("Advance");
  }
  return QString();
}

class AudaciousChannel final : public PlayerChannel {
 public:
  bool IsRunning() override { return Presence() == PlayerPresence::Answering; }

  PlayerPresence Presence() override {
    if (!SessionBus().isConnected()) return PlayerPresence::Absent;
    // Asked of the bus itself, with the same time-out as every other call.
    const QDBusMessage answer = CallOnSessionBus(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"),
        {QVariant(Service())});
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty() ||
        !answer.arguments().first().toBool()) {
      return PlayerPresence::Absent;
    }
    // The name is owned: the player is there. Whether it answers tells the rest; an error
    // reply (it quit meanwhile) is no player.
    const QDBusMessage length = Call(QStringLiteral("Length"));
    if (length.type() == QDBusMessage::ReplyMessage) return PlayerPresence::Answering;
    return TimedOut(length) ? PlayerPresence::NotAnswering : PlayerPresence::Absent;
  }

  bool Launch(const std::u16string& playerPath) override {
    const QString path = FromUtf16(playerPath);
    if (path.isEmpty()) return false;
    const QFileInfo file(path);
    if (!file.isFile() || !file.isExecutable()) return false;
    // The player outlives this process: it gets none of its standard channels, so that its
    // messages never land in the output of a script that started it through norvik-cli.
    QProcess player;
    player.setProgram(file.absoluteFilePath());
    player.setArguments({});
    player.setStandardInputFile(QProcess::nullDevice());
    player.setStandardOutputFile(QProcess::nullDevice());
    player.setStandardErrorFile(QProcess::nullDevice());
    return player.startDetached();
  }

  SendResult Command(PlayerCommand command) override { return Send(MethodOf(command)); }

  SendResult Clear() override { return Send(QStringLiteral("Clear")); }

  SendResult Append(const std::vector<std::u16string>& paths) override {
    if (paths.empty()) return IsRunning() ? SendResult::Ok : SendResult::NotRunning;
    QStringList urls;
    urls.reserve(static_cast<qsizetype>(paths.size()));
    for (const std::u16string& path : paths)
      urls.append(QUrl::fromLocalFile(FromUtf16(path)).toString(QUrl::FullyEncoded));
    return Send(QStringLiteral("AddList"), {QVariant(urls)});
  }

  int PlaylistLength() override {
    if (!SessionBus().isConnected()) return -1;
    const QDBusMessage length = Call(QStringLiteral("Length"));
    if (length.type() != QDBusMessage::ReplyMessage || length.arguments().isEmpty()) return -1;
    bool ok = false;
    const int n = length.arguments().first().toInt(&ok);
    return ok ? n : -1;
  }

  bool IsKaraokeReachable() override { return IsRunning(); }

  KaraokeResult StartKaraoke() override {
    const QDBusMessage enabled =
        Call(QStringLiteral("PluginEnable"), {QVariant(LyricsPlugin()), QVariant(true)});
    if (enabled.type() != QDBusMessage::ReplyMessage) return Refused(enabled);
    const QDBusMessage check = Call(QStringLiteral("PluginIsEnabled"), {QVariant(LyricsPlugin())});
    if (check.type() != QDBusMessage::ReplyMessage) return Refused(check);
    const QList<QVariant> answer = check.arguments();
    if (answer.isEmpty() || !answer.first().toBool()) return KaraokeResult::NotFound;
    return KaraokeResult::Ok;
  }

 private:
  QDBusMessage Call(const QString& method, const QList<QVariant>& arguments = {}) {
    return CallOnSessionBus(Service(), ObjectPath(), Service(), method, arguments);
  }

  // Whether the call got no answer in time.
  static bool TimedOut(const QDBusMessage& reply) {
    return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout");
  }

  // An error reply other than a missing player or a time-out: the plug-in is not there
  // ("No such plugin" from a player without the Qt interface).
  static KaraokeResult Refused(const QDBusMessage& reply) {
    if (TimedOut(reply) || reply.type() != QDBusMessage::ErrorMessage) return KaraokeResult::Failed;
    return KaraokeResult::NotFound;
  }

  SendResult Send(const QString& method, const QList<QVariant>& arguments = {}) {
    if (!SessionBus().isConnected()) return SendResult::NotRunning;
    const QDBusMessage reply = Call(method, arguments);
    if (reply.type() == QDBusMessage::ReplyMessage) return SendResult::Ok;
    return IsNoPlayerReply(reply) ? SendResult::NotRunning : SendResult::Failed;
  }
};

}  // namespace

std::unique_ptr<PlayerChannel> MakePlayerChannel() { return std::make_unique<AudaciousChannel>(); }

}  // namespace norvik

// The entry of the module norvik-audacious.so, through which norvik-cli makes the channel
// (src/cli/playermodule_audacious.cpp). The caller owns the channel.
extern "C" __attribute__((visibility("default"))) norvik::PlayerChannel* NorvikMakePlayerChannel() {
  return new norvik::AudaciousChannel();
}
