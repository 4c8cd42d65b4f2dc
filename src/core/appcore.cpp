// The application core.
#include "core/appcore.h"

#include <utility>

#include "common/userprompt.h"
#include "db/filecontrol.h"
#include "search/resultlistmodel.h"

namespace norvik {

AppCore::AppCore(UserPrompt& prompt) : prompt_(prompt), hooks_(DefaultPlayerHooks()) {}

AppCore::~AppCore() = default;

// ---- the table cache -----------------------------------------------------------------------

void AppCore::RequestRebuild() {
  rebuildPending_ = true;
  ++rebuildRequests_;
}

void AppCore::PreloadDatabase() {
  if (!rebuildPending_) loader_.LoadFile(DatabasePathToRead());
}

// ---- the build -----------------------------------------------------------------------------

BuildSettings AppCore::PrepareBuild(BuildSettings settings) {
  if (settings.DatabasePath.isEmpty()) settings.DatabasePath = DatabasePath();
  if (settings.Prompt == nullptr) settings.Prompt = &prompt_;
  settings.DiscardCache = [this] {
    cache_.Discard();
    loader_.Discard();
  };
  if (settings.Tally == nullptr) settings.Tally = &tally_;
  // What the build writes becomes the next search's table, without reading the file again.
  buildBytes_.clear();
  if (keepBuiltTable_) {
    settings.OnBytesWritten = [this, own = std::move(settings.OnBytesWritten)](
                                  QByteArrayView bytes) {
      buildBytes_.append(bytes);
      if (own) own(bytes);
    };
  }
  return settings;
}

void AppCore::BuildEnded(BuildOutcome outcome, quint64 requestsAtStart, bool ownDatabase,
                         const BuildSettings& prepared) {
  if (outcome == BuildOutcome::Completed) {
    if (rebuildRequests_ == requestsAtStart) rebuildPending_ = false;
    // The new database is whole: an earlier version's copy is read no more.
    if (ownDatabase) RemoveOlderDatabase();
    // A completed build's lines are folded in the background; any other build's are dropped.
    // An update that changed nothing wrote no bytes: the file it left is read instead.
    if (keepBuiltTable_) {
      if (prepared.Tally->Unchanged) loader_.LoadFile(prepared.DatabasePath);
      else loader_.LoadBytes(prepared.DatabasePath, std::move(buildBytes_));
    }
  }
  buildBytes_ = QByteArray();
}

BuildOutcome AppCore::Build(BuildSettings settings, bool ownDatabase) {
  const quint64 requests = rebuildRequests_;
  const BuildSettings prepared = PrepareBuild(std::move(settings));
  const BuildOutcome outcome = BuildDatabase(prepared);
  BuildEnded(outcome, requests, ownDatabase, prepared);
  return outcome;
}

std::optional<BuildOutcome> AppCore::BuildCommand(BuildSettings settings,
                                                  const std::function<void(bool busy)>& setBusy,
                                                  const std::function<void()>& repaint) {
  if (IsBuildRunning()) return std::nullopt;
  const quint64 requests = rebuildRequests_;
  const BuildSettings prepared = PrepareBuild(std::move(settings));
  const std::optional<BuildOutcome> outcome = RunBuildCommand(prepared, setBusy, repaint);
  if (outcome) BuildEnded(*outcome, requests, true, prepared);
  return outcome;
}

// ---- the search pass -----------------------------------------------------------------------

SearchPassResult AppCore::Search(SearchMode mode, const SearchCriteria& criteria,
                                 ResultListModel& results,
                                 const std::function<BuildSettings()>& makeBuild) {
  SearchContext context;
  context.DatabasePath = DatabasePathToRead();
  context.RebuildPending = rebuildPending_;
  // A build writes the database in its own folder: the pass reads what is there after it.
  // The build runs with the pass's cancel token, so the pass sees a Cancel of it.
  context.BuildDatabase = [this, &context, &makeBuild](CancelToken& cancel) {
    BuildSettings settings = makeBuild ? makeBuild() : BuildSettings();
    settings.Cancel = &cancel;
    Build(std::move(settings));
    context.DatabasePath = DatabasePathToRead();
  };
  context.Cache = &cache_;
  context.Loader = &loader_;  // the first pass waits for a load under way, still painting
  context.Results = &results;
  // A failure leaves the cache as it is (an export then writes what it holds).
  const SearchPassResult result = SearchDatabase(mode, criteria, context);
  if (result.Status == SearchPassStatus::Changed) prompt_.ShowMessage(DatabaseChangedMessage());
  return result;
}

// ---- the player ----------------------------------------------------------------------------

void AppCore::SetPlayerHooks(const PlayerHooks& hooks) {
  hooks_ = hooks;
  if (!channelSet_) channel_.reset();  // made again with these hooks
}

void AppCore::SetPlayerChannel(std::unique_ptr<PlayerChannel> channel) {
  channel_ = std::move(channel);
  channelSet_ = true;
}

PlayerChannel& AppCore::Channel() {
  // A channel set stays; otherwise the channel follows the player chosen.
  if (!channelSet_ && (!channel_ || channelPath_ != playerPath_)) {
    channel_ = MakePlayerChannelFor(playerPath_, hooks_);
    channelPath_ = playerPath_;
  }
  return *channel_;
}

PlayerOutcome AppCore::HandOver(const QStringList& paths, bool append, bool karaoke,
                                const std::function<void()>& afterSend) {
  // A player without karaoke mode: the +カラオケ再生 items say so and send nothing (the
  // player's playlist and the pane stay as they are).
  if (karaoke && !Channel().HasKaraoke()) return Karaoke();
  const PlayerOutcome sent = SendToPlayer(paths, append, playerPath_, Channel(), prompt_, hooks_);
  if (afterSend) afterSend();
  // A failed hand-over has shown its message; karaoke would only show a second one.
  if (karaoke && sent == PlayerOutcome::Ok) return Karaoke();
  return sent;
}

PlayerOutcome AppCore::Karaoke() { return StartKaraoke(playerPath_, Channel(), prompt_, hooks_); }

PlayerOutcome AppCore::Transport(PlayerCommand command) {
  return SendPlayerCommand(command, playerPath_, Channel(), prompt_, hooks_);
}

// ---- the settings --------------------------------------------------------------------------

SettingsLoadResult AppCore::LoadSettings(Settings& settings, const QString& baseName) {
  const SettingsLoadResult result = ReadSettingsFile(SettingsFilePathToRead(baseName), settings);
  csv_ = settings.Csv;  // without a file: the item lists start from one empty entry
  if (result.Opened) playerPath_ = settings.PlayerPath;
  return result;
}

void AppCore::DecideRebuildFor(const QString& folder) {
  rebuildPending_ = !DatabaseBelongsTo(folder, DatabasePathToRead());
}

SettingsWriteResult AppCore::SaveSettings(Settings settings) {
  settings.PlayerPath = playerPath_;
  settings.Csv = csv_;
  const SettingsWriteResult result = WriteSettingsFile(SettingsFilePath(), settings);
  if (!result.Ok) {
    prompt_.ShowMessage(result.Message());
  } else {
    RemoveOlderSettingsFile();
  }
  return result;
}

}  // namespace norvik
