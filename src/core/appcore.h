// AppCore: the application without its windows. What the main window and norvik-cli both
// do lives here: the search pass over the table cache (its background loader, the rebuild
// a search owes after the folder or the sub-folder box changed), the database build, the
// player commands, and the settings of the session (norvik.ini: the player, the CSV
// export's choices, the rebuild decision at the start).
//
// The window reads its controls, calls the core and shows what it returns; norvik-cli's
// build, send, player and karaoke commands run through it as well. CSV書き出し's dialog
// (export/csvexport_ui.h) writes the core's cache, filled when empty by the core's search,
// with the core's remembered choices. Message boxes go through the UserPrompt given (a
// window's boxes, or standard error).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "core/settings.h"
#include "db/build.h"
#include "export/csvsettings.h"
#include "player/playerbridge.h"
#include "player/playerchannel.h"
#include "search/dbcacheloader.h"
#include "search/dbtable.h"
#include "search/searchmatch.h"
#include "search/searchpass.h"

namespace norvik {

class ResultListModel;
class UserPrompt;

class AppCore final {
 public:
  // prompt: the message boxes (not owned; it outlives the core).
  explicit AppCore(UserPrompt& prompt);
  ~AppCore();
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;

  UserPrompt& Prompt() const { return prompt_; }

  // ---- the table cache and the rebuild a search owes -------------------------------------
  // On: the next search builds the database first (the folder or the sub-folder choice
  // changed, the saved database belongs to another folder, or none was found).
  bool RebuildPending() const { return rebuildPending_; }
  void SetRebuildPending(bool on) { rebuildPending_ = on; }
  // A folder change or a click on サブフォルダも検索: the next search rebuilds, also when a
  // build that runs now completes.
  void RequestRebuild();
  DbCache& Cache() { return cache_; }
  const DbCacheLoader& Loader() const { return loader_; }
  // Whether what a completed build writes becomes the next search's table, folded in the
  // background (default on: the window). norvik-cli's build keeps nothing.
  void SetKeepBuiltTable(bool on) { keepBuiltTable_ = on; }
  // The saved database is reused (RebuildPending off): its table is read in the background,
  // so the first search finds it read already.
  void PreloadDatabase();

  // ---- the database build ------------------------------------------------------------------
  // Runs the build of settings. An empty settings.DatabasePath is the program's database
  // (DatabasePath()), a null settings.Prompt the core's; the build drops the
  // cache and the loader's table; settings.OnBytesWritten still sees every batch. An
  // update that writes nothing (BuildTally::Unchanged) has the database file read into the
  // next search's table in the background, as a saved database is at the start. A
  // completed build turns RebuildPending off unless RequestRebuild was called while it ran
  // (the database then holds the old choice), and, when ownDatabase (the program's
  // mp3db.txt, not one named on the command line), removes an earlier version's copy.
  BuildOutcome Build(BuildSettings settings, bool ownDatabase = true);
  // The menu commands データベース作成 and データベース再作成 (settings.Full): the question, the
  // busy pointer, then Build (RunBuildCommand). Nothing when the answer was Cancel.
  std::optional<BuildOutcome> BuildCommand(BuildSettings settings,
                                           const std::function<void(bool busy)>& setBusy,
                                           const std::function<void()>& repaint);

  // ---- the search pass ---------------------------------------------------------------------
  // One pass of criteria into results: from the cache, else the loader's table (waited
  // for), else the file; with RebuildPending (or no database) the build of makeBuild()
  // first. A database that changed while it was read: DatabaseChangedMessage() is shown.
  // The caller refuses a search while a build runs (IsBuildRunning).
  SearchPassResult Search(SearchMode mode, const SearchCriteria& criteria,
                          ResultListModel& results,
                          const std::function<BuildSettings()>& makeBuild);

  // ---- the player --------------------------------------------------------------------------
  const QString& PlayerPath() const { return playerPath_; }
  void SetPlayerPath(const QString& path) { playerPath_ = path; }
  // The waiting, the busy pointer and the failure report of every player command; the
  // channel is made again with them (unless one was set).
  void SetPlayerHooks(const PlayerHooks& hooks);
  const PlayerHooks& Hooks() const { return hooks_; }
  // The channel every player command uses from now on instead of the one of PlayerPath
  // (tests, the stand-in players).
  void SetPlayerChannel(std::unique_ptr<PlayerChannel> channel);
  // The channel of PlayerPath (made again when it changes), or the one set.
  PlayerChannel& Channel();
  // Sends paths to the player (appended or replacing its list), runs afterSend whatever
  // the outcome, then the karaoke mode when asked and the hand-over succeeded. Karaoke asked
  // of a player without it: only its message, nothing sent. No paths and no append: the
  // player's playlist emptied.
  PlayerOutcome HandOver(const QStringList& paths, bool append, bool karaoke,
                         const std::function<void()>& afterSend = {});
  // The karaoke button: the lyrics plug-in's karaoke mode and PLAY.
  PlayerOutcome Karaoke();
  // PLAY, STOP, PAUSE, Prev Track, Next Track.
  PlayerOutcome Transport(PlayerCommand command);

  // ---- the session's settings --------------------------------------------------------------
  // The CSV export's choices, remembered from one export to the next and in the settings.
  const CsvSettings& Csv() const { return csv_; }
  CsvSettings& Csv() { return csv_; }
  void SetCsv(const CsvSettings& csv) { csv_ = csv; }
  // Reads the settings file of the program named baseName (default: this executable's;
  // the command line reads "norvik") into settings (settings.h: ReadSettingsFile). The
  // CSV choices are the file's from then on, and so is the player when the file opened.
  SettingsLoadResult LoadSettings(Settings& settings, const QString& baseName = QString());
  // After a complete load: RebuildPending on unless the database was built for folder.
  void DecideRebuildFor(const QString& folder);
  // Writes settings with the core's player and CSV choices to norvik.ini; a failure is
  // shown ("<number>,<description>"), success removes an earlier version's copy.
  SettingsWriteResult SaveSettings(Settings settings);

 private:
  // The build's settings as the core runs them (the prompt, the cache's hooks).
  BuildSettings PrepareBuild(BuildSettings settings);
  // After a build: RebuildPending, the earlier version's copy, the next search's table.
  void BuildEnded(BuildOutcome outcome, quint64 requestsAtStart, bool ownDatabase,
                  const BuildSettings& prepared);

  UserPrompt& prompt_;
  bool rebuildPending_ = false;
  quint64 rebuildRequests_ = 0;  // RequestRebuild calls so far
  bool keepBuiltTable_ = true;
  DbCache cache_;
  DbCacheLoader loader_;   // fills the first search's table off this thread
  QByteArray buildBytes_;  // what the build running now has written
  BuildTally tally_;       // the build's, when its caller asks for none

  QString playerPath_;
  PlayerHooks hooks_;
  std::unique_ptr<PlayerChannel> channel_;
  QString channelPath_;  // the player path channel_ was made for
  bool channelSet_ = false;

  CsvSettings csv_;
};

}  // namespace norvik
