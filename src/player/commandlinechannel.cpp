// The channel to a command-line player: see commandlinechannel.h.
#include "player/commandlinechannel.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

#include "player/m3u8.h"
#include "player/mprisbus.h"
#include "player/playerbridge.h"
#include "player/playerprocess.h"

namespace norvik {
namespace {

QString FromUtf16(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// Every file as its absolute path with the platform's separators: a path never starts with
// '-' or (on Windows) '/', so the player cannot take it for one of its options.
QString AbsolutePath(const QString& path) {
  return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

class CommandLineChannel final : public PlayerChannel {
 public:
  CommandLineChannel(const ChosenPlayer& player, const QString& program,
                     const ChannelWaiting& waiting)
      : profile_(*player.profile), program_(program), waiting_(waiting) {}

  bool HasKaraoke() override { return false; }
  bool StartsPlayerItself() override { return true; }

  // Its MPRIS name owned, or its player's process found where that tells (CanTell).
  bool IsRunning() override {
    return !OwnedName().isEmpty() ||
           (CanTell() && ProgramIsRunning(PlayerProgram(profile_, program_)));
  }

  bool Launch(const std::u16string& playerPath) override {
    program_ = FromUtf16(playerPath);
    return StartPlayerAlone();
  }

  SendResult Command(PlayerCommand command) override {
    const QString owner = OwnedName();
    if (!owner.isEmpty()) return MprisCommand(owner, command);
    bool available = false;
    const QStringList words = CommandWords(TransportCommand(profile_, command), &available);
    if (!available) return SendResult::NotRunning;
    return Start(words, IsRunning());
  }

  SendResult Clear() override { return HandOver({}, false); }
  SendResult Append(const std::vector<std::u16string>& paths) override { return HandOver(paths, true); }

  bool IsKaraokeReachable() override { return false; }
  KaraokeResult StartKaraoke() override { return KaraokeResult::NotFound; }

  SendResult HandOver(const std::vector<std::u16string>& given, bool append) override {
    QStringList paths;
    paths.reserve(static_cast<qsizetype>(given.size()));
    for (const std::u16string& p : given) paths.append(AbsolutePath(FromUtf16(p)));
    if (!Runnable(Commands())) return SendResult::NotRunning;

    const bool running = IsRunning();
    if (paths.isEmpty() && append) {
      // ADD with nothing only starts the player when it is not running.
      if (running) return SendResult::Ok;
      return StartPlayerAlone() && (!CanTell() || WaitUntilRunning()) ? SendResult::Ok
                                                                       : SendResult::NotRunning;
    }
    const QString playlist = profile_.playlists ? HandOverPlaylistPath() : QString();
    HandOverPlan plan = PlanHandOver(profile_, Commands(), paths, append, playlist);
    if (plan.viaPlaylistFile) {
      QList<PlaylistFileEntry> entries;
      entries.reserve(paths.size());
      for (const QString& p : paths) entries.append({p, QString()});
      QDir().mkpath(QFileInfo(playlist).absolutePath());
      // A playlist file that cannot be written: the files go on command lines after all.
      if (!WriteM3u8File(playlist, entries).Ok)
        plan = PlanHandOver(profile_, Commands(), paths, append, QString());
    }
    if (plan.commands.isEmpty()) return SendResult::NotRunning;
    // A player that is not running is started by the first command line. With more than
    // one to run, it is started alone first and waited for, so that no later batch can
    // reach it before the first one.
    bool up = running;
    if (!up && CanTell() && plan.commands.size() > 1) {
      if (!StartPlayerAlone() || !WaitUntilRunning()) return SendResult::NotRunning;
      up = true;
    }
    for (const QStringList& arguments : plan.commands) {
      const SendResult sent = Start(arguments, up);
      if (sent != SendResult::Ok) return sent;
      up = CanTell();
      if (waiting_.Wait) waiting_.Wait(std::chrono::milliseconds{0});
    }
    return SendResult::Ok;
  }

 private:
  // Whether the channel can tell the player running: by its MPRIS name on a session bus, or
  // (Windows) by its process, for a row of the table (a program in no row may be anything,
  // also one that ends at once).
  bool CanTell() const {
    if (profile_.mpris != nullptr && MprisSupported()) return true;
    return profile_.displayName != nullptr && ProcessAloneTellsRunning();
  }

  QString OwnedName() const {
    return CanTell() ? MprisOwnedName(QString::fromLatin1(profile_.mpris)) : QString();
  }

  // The program the row's command lines run (the player, or its command program).
  QString Commands() const { return CommandProgram(profile_, program_); }

  static bool Runnable(const QString& program) {
    const QFileInfo file(program);
    return !program.isEmpty() && file.isFile() && file.isExecutable();
  }

  // One command line. With the player running (and the channel able to tell), it hands its
  // files to the player and ends: it is waited for, up to kPlayerSendTimeout, so that the
  // next one comes after it. Otherwise it is the player itself: started and, where the
  // channel can tell, waited for until the player is up.
  SendResult Start(const QStringList& arguments, bool playerRunning) {
    if (!Runnable(Commands())) return SendResult::NotRunning;
    if (!playerRunning) {
      if (!StartDetached(Commands(), arguments)) return SendResult::NotRunning;
      return !CanTell() || WaitUntilRunning() ? SendResult::Ok : SendResult::NotRunning;
    }
    QProcess process;
    Prepare(process, Commands(), arguments);
    process.start();
    if (!process.waitForStarted(static_cast<int>(kPlayerSendTimeout.count())))
      return SendResult::NotRunning;
    const auto deadline = Now() + kPlayerSendTimeout;
    while (!process.waitForFinished(20)) {
      if (process.state() == QProcess::NotRunning) break;
      if (Now() >= deadline) return SendResult::Failed;  // the helper is ended with process
      if (waiting_.Wait) waiting_.Wait(std::chrono::milliseconds{0});
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
      return SendResult::Failed;
    return SendResult::Ok;
  }

  // The player outlives this process and gets none of its standard channels, so that its
  // messages never land in the output of a script that started it through norvik-cli.
  static void Prepare(QProcess& process, const QString& program, const QStringList& arguments) {
    process.setProgram(QFileInfo(program).absoluteFilePath());
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
  }

  static bool StartDetached(const QString& program, const QStringList& arguments) {
    if (!Runnable(program)) return false;
    QProcess process;
    Prepare(process, program, arguments);
    return process.startDetached();
  }

  // The player itself, with nothing to do: it comes up as it would from its menu entry.
  bool StartPlayerAlone() { return StartDetached(PlayerProgram(profile_, program_), {}); }

  bool WaitUntilRunning() {
    const auto deadline = Now() + kPlayerStartTimeout;
    for (;;) {
      if (IsRunning()) return true;
      if (Now() >= deadline) return false;
      if (waiting_.Wait) waiting_.Wait(kPlayerPollInterval);
    }
  }

  std::chrono::steady_clock::time_point Now() const {
    return waiting_.Now ? waiting_.Now() : std::chrono::steady_clock::now();
  }

  const PlayerProfile& profile_;
  QString program_;
  ChannelWaiting waiting_;
};

}  // namespace

int CommandLineLength(const QString& program, const QStringList& arguments) {
  qsizetype length = program.size() + 2;
  for (const QString& a : arguments) length += a.size() + 3;
  return static_cast<int>(std::min<qsizetype>(length, std::numeric_limits<int>::max()));
}

HandOverPlan PlanHandOver(const PlayerProfile& profile, const QString& program,
                          const QStringList& paths, bool append, const QString& playlistFile,
                          int limit) {
  HandOverPlan plan;
  bool haveFirst = false;
  bool haveMore = false;
  const QStringList first = CommandWords(append ? profile.append : profile.replace, &haveFirst);
  const QStringList more = CommandWords(profile.append, &haveMore);
  if (!haveFirst) return plan;
  const bool playlist = profile.playlists && !playlistFile.isEmpty();
  if (CommandLineLength(program, first + paths) <= limit && !(paths.isEmpty() && playlist)) {
    plan.commands.append(first + paths);
    return plan;
  }
  if (playlist) {
    plan.commands.append(first + QStringList{QDir::toNativeSeparators(playlistFile)});
    plan.viaPlaylistFile = true;
    return plan;
  }
  // Batches, in order: each command line as full as the limit allows, at least one file.
  QStringList command = first;
  bool opened = false;  // command holds a file
  for (const QString& path : paths) {
    if (opened && CommandLineLength(program, command) + path.size() + 3 > limit) {
      plan.commands.append(command);
      if (!haveMore) return {};  // the rest could not follow: nothing is sent
      command = more;
      opened = false;
    }
    command.append(path);
    opened = true;
  }
  if (opened) plan.commands.append(command);
  return plan;
}

QString HandOverPlaylistPath() {
  // Two names in turn, the one written longer ago (or not at all) next: a player started
  // with the one file may read it a moment after it came up, and the next hand-over must
  // not have rewritten it by then.
  const QString folder =
      QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/norvik/");
  const QFileInfo one(folder + QStringLiteral("handover-1.m3u8"));
  const QFileInfo two(folder + QStringLiteral("handover-2.m3u8"));
  if (!one.exists()) return one.filePath();
  if (!two.exists()) return two.filePath();
  return one.lastModified() <= two.lastModified() ? one.filePath() : two.filePath();
}

std::unique_ptr<PlayerChannel> MakeCommandLineChannel(const ChosenPlayer& player,
                                                      const QString& program,
                                                      const ChannelWaiting& waiting) {
  return std::make_unique<CommandLineChannel>(player, program, waiting);
}

}  // namespace norvik
