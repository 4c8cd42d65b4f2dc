// MainWindow: the program's main window. Its controls and menus, the folder lists, the search
// controls with the keyword history, the two lists, the start, layout and closing.
//
// The program runs while this window is open; closing it saves the settings and ends the
// program. Controls are reached by their names (keywordBox(), resultView(),
// fieldChecks(kDbAlbum), ...), which are also their object names.
#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <memory>

#include "app/drives.h"
#include "app/settings.h"
#include "common/twips.h"
#include "db/build.h"
#include "player/playerbridge.h"
#include "player/playerchannel.h"
#include "search/dbtable.h"
#include "search/keywordhistory.h"
#include "search/searchmatch.h"
#include "search/searchpass.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeView;

namespace norvik {

class PlaylistPane;
class PlaylistPaneControls;
class ResultListModel;
class UserPrompt;

// No Q_OBJECT: it has no signals or slots of its own.
class MainWindow final : public QMainWindow {
 public:
  // prompt: message boxes and file dialogs (not owned); null: Qt's own boxes.
  explicit MainWindow(UserPrompt* prompt = nullptr);
  ~MainWindow() override;

  // The start after the single-instance check: splash, font, RebuildPending, columns,
  // settings, placement, shown behind the splash, the first-start question.
  void Start();

  // The search and narrow buttons: history update, busy pointer, one pass, 絞り込み.
  void RunSearch(SearchMode mode);
  void LoadSettings();
  // False when the file could not be written (the box was shown).
  bool SaveSettings();
  // "WINAMPの指定" ("Audaciousの指定" on Linux): choose the player's executable.
  void ChoosePlayer();
  // "CSV書き出し": the whole database to a CSV file (export/csvexport_ui.h).
  void ExportCsv();

  // The player commands. Result-list commands take the selected rows in display order;
  // playlist commands take the whole pane and empty it afterwards, whatever the outcome.
  // karaoke: after the hand-over, the lyrics plug-in's karaoke mode and PLAY.
  void SendResultRows(bool append, bool karaoke);
  void SendPlaylist(bool append, bool karaoke);
  // The karaoke button: the window is minimized first; no tracks are sent.
  void KaraokeButtonCommand();
  void PlayerMenuCommand(PlayerCommand command);
  // プレイリストに追加, its result-menu item and a double click on the result list.
  void AddSelectedToPlaylist();
  PlaylistPane& Pane() { return *pane_; }

  // State the other parts read and set.
  bool RebuildPending() const { return rebuildPending_; }
  void SetRebuildPending(bool on) { rebuildPending_ = on; }
  const QString& PlayerPath() const { return playerPath_; }
  // Sets PlayerPath; the texts that name the player follow it.
  void SetPlayerPath(const QString& path);
  const CsvSettings& Csv() const { return csv_; }
  void SetCsv(const CsvSettings& csv) { csv_ = csv; }
  DbCache& Cache() { return cache_; }
  const DbCacheLoader& Loader() const { return loader_; }
  // The folder whose tree the database holds (native separators).
  const QString& SearchFolder() const { return searchFolder_; }
  // Moves the folder tree to folder; false (nothing changed) when it is not an existing folder.
  bool SetSearchFolder(const QString& folder);
  const QList<DriveEntry>& Drives() const { return drives_; }
  // The keyword history, most recent first.
  QStringList KeywordHistory() const;
  const KeywordCompleter& Completer() const { return completer_; }
  // The snapshot of the search controls a pass takes.
  SearchCriteria Criteria() const;

  // The outer size and position in twips, as the settings store them. The outer size is
  // the client area plus the classic frame around it (mainlayout.h), whatever the desktop's
  // own decorations are, so a stored size gives back the same client area.
  QSize OuterSizeTwips() const;
  QPoint PositionTwips() const;
  void SetOuterGeometryTwips(int left, int top, int width, int height);
  // The same on the screens as they are: the size at most the available geometry of the
  // screen the window lands on, the title bar on a screen, else centred on the primary
  // screen (mainlayout::FitToScreens); the minimum size rule stays. Used for the saved
  // geometry at the start, which a hand-edited settings file may put anywhere.
  void SetOuterGeometryTwipsOnScreens(int left, int top, int width, int height);
  const TwipsScale& Scale() const { return scale_; }

  // Controls.
  QComboBox* driveList() const { return driveList_; }
  QTreeView* folderTree() const { return folderTree_; }
  QFileSystemModel* folderModel() const { return folderModel_; }
  QCheckBox* subfoldersCheck() const { return subfoldersCheck_; }
  QCheckBox* foldingCheck() const { return foldingCheck_; }
  QGroupBox* fieldFrame() const { return fieldFrame_; }
  // The 選択項目 boxes, one per searched field (kDbPath is the File box).
  QCheckBox* fieldChecks(DbField field) const {
    return fieldChecks_.at(static_cast<std::size_t>(field));
  }
  QGroupBox* modeFrame() const { return modeFrame_; }
  QWidget* modePanel() const { return modePanel_; }
  // The 検索条件 buttons, MatchMode::Exact to MatchMode::Partial.
  QRadioButton* modeButtons(MatchMode mode) const { return modeButtons_.at(ButtonIndex(mode));
  }
  QPushButton* moveUpButton() const { return moveUpButton_; }
  QPushButton* moveDownButton() const { return moveDownButton_; }
  QTreeView* playlistView() const { return playlistView_; }
  QPushButton* closeButton() const { return closeButton_; }
  QPushButton* searchButton() const { return searchButton_; }
  QPushButton* narrowButton() const { return narrowButton_; }
  QToolButton* addToPlaylistButton() const { return addToPlaylistButton_; }
  QToolButton* sendToPlayerButton() const { return sendToPlayerButton_; }
  QToolButton* karaokeButton() const { return karaokeButton_; }
  QWidget* keywordBackdrop() const { return keywordBackdrop_; }
  QLabel* keywordLabel() const { return keywordLabel_; }
  QComboBox* keywordBox() const { return keywordBox_; }
  QTreeView* resultView() const { return resultView_; }
  ResultListModel* Results() const { return results_; }
  ResultListModel* Playlist() const { return playlist_; }
  QWidget* ClientArea() const;

  // Menus and their items.
  QMenu* applicationMenu() const { return applicationMenu_; }
  QMenu* playerMenu() const { return playerMenu_; }
  QMenu* otherMenu() const { return otherMenu_; }
  QMenu* resultMenu() const { return resultMenu_; }      // "ポップアップ": the result list's
  QMenu* playlistMenu() const { return playlistMenu_; }  // "ポップアップ２": the playlist's
  QAction* buildDatabaseAction() const { return buildDatabaseAction_; }
  QAction* rebuildDatabaseAction() const { return rebuildDatabaseAction_; }
  QAction* csvExportAction() const { return csvExportAction_; }
  QAction* csvImportAction() const { return csvImportAction_; }
  QAction* choosePlayerAction() const { return choosePlayerAction_; }
  QAction* quitAction() const { return quitAction_; }
  QAction* testAction() const { return testAction_; }
  QAction* helpAction() const { return helpAction_; }
  QAction* aboutAction() const { return aboutAction_; }

  // Sort state of the result list, set by the column-header clicks.
  int SortColumn() const { return sortColumn_; }
  Qt::SortOrder SortOrder() const { return sortOrder_; }
  bool SortingOn() const { return sortingOn_; }

  // Hooks for tests: what ends the program (default: leave every event loop), what opens the
  // manual (default: OpenDocument), the drive list (default: ListDrives()).
  void SetEndProgramForTesting(std::function<void()> end) { endProgram_ = std::move(end); }
  void SetOpenDocumentForTesting(std::function<bool(const QString&)> open) {
    openDocument_ = std::move(open);
  }
  // Where ヘルプ finds the manual (default: ManualPath()).
  void SetManualPathForTesting(const QString& path) { manualPath_ = path; }
  void SetDrivesForTesting(const QList<DriveEntry>& drives);
  // Whether the window shows the splash at start (tests of the window alone turn it off).
  void SetShowSplash(bool on) { showSplash_ = on; }
  // The channel the player commands use (default: MakePlayerChannelFor(PlayerPath)) and the
  // waiting.
  void SetPlayerChannelForTesting(std::unique_ptr<PlayerChannel> channel) {
    channel_ = std::move(channel);
    channelForTesting_ = true;
  }
  void SetPlayerHooksForTesting(const PlayerHooks& hooks) {
    playerHooks_ = hooks;
    if (!channelForTesting_) channel_.reset();  // made again with these hooks
  }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class ClientWidget;
  class ComboAdapter;

  void BuildControls();
  void BuildMenus();
  void ConnectHandlers();
  void ConnectPlayerCommands();
  // Runs one player command unless another one is still running (it lets events run).
  void RunPlayerCommand(const std::function<void()>& command);
  void CreateColumns();
  void FillDriveList();
  void LayoutControls();
  void PlaceWindow();
  // The window's own size in pixels (the client area and the menu bar) for an outer size in
  // twips, after the minimum rule.
  QSize PixelSizeForOuterTwips(int width, int height) const;
  void SetBuildRunning(bool running);

  // Handlers.
  void OnDriveListChanged(int index);
  void RevealCurrentFolder();
  void OnFolderTreeCurrentChanged();
  void OnFolderChanged();
  void OnKeywordEdited();
  void OnColumnClicked(int section);
  // full: データベース再作成, which reads every file instead of updating.
  void OnBuildDatabaseCommand(bool full = false);
  // The export's pass over an empty cache: the keyword box emptied, one new search.
  void FillCacheForExport();
  // The search pass of the window's choices (using the background load), then the list's
  // selection and the narrow button as it leaves them.
  void RunPass(SearchMode mode);
  // Sends paths to the player (appended or replacing its list), runs afterSend whatever the
  // outcome, then karaoke when asked and the hand-over succeeded. Karaoke asked of a player
  // without it: only its message, nothing sent.
  void HandOver(const QStringList& paths, bool append, bool karaoke,
                const std::function<void()>& afterSend = {});
  void OnHelp();
  void OnAbout();

  Settings CollectSettings() const;
  void ApplySettings(const Settings& s);
  void SetKeywordHistory(const QStringList& history);
  void SetBusy(bool busy);
  // The build as the window runs it (folder, sub-folder box, progress window, the cache hook).
  BuildSettings MakeBuildSettings();
  // The build a search starts; clears RebuildPending when it completes.
  void RunBuild();
  // A folder change or a click on サブフォルダも検索: the next search rebuilds.
  void RequestRebuild();
  // After a build: RebuildPending goes off when the build completed and nothing asked for
  // another one while it let events run (the database then holds the old choice).
  void BuildEnded(BuildOutcome outcome, quint64 requestsAtStart);

  UserPrompt* prompt_ = nullptr;
  std::unique_ptr<UserPrompt> ownPrompt_;
  TwipsScale scale_;
  bool showSplash_ = true;
  bool keywordBoxLosingFocus_ = false;  // inside the keyword box's focus-out
  bool closing_ = false;

  // MainWindow state.
  bool rebuildPending_ = false;
  quint64 rebuildRequests_ = 0;  // RequestRebuild calls so far
  QString playerPath_;
  CsvSettings csv_;
  DbCache cache_;
  DbCacheLoader loader_;   // fills the first search's table off this thread
  QByteArray buildBytes_;  // what the build running now has written
  KeywordCompleter completer_;
  std::unique_ptr<ComboAdapter> comboAdapter_;
  QString searchFolder_;
  QList<DriveEntry> drives_;
  QHash<QString, QString> driveFolders_;  // the last folder of each drive, by root
  QString dirTreeRoot_;
  bool settingFolder_ = false;
  bool revealFolder_ = false;
  int driveListIndex_ = -1;
  int savedWidth_ = 0;
  int savedHeight_ = 0;
  int savedX_ = 0;
  int savedY_ = 0;
  int savedState_ = 0;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  bool sortingOn_ = false;
  bool progressWindowUsed_ = false;

  std::function<void()> endProgram_;
  std::function<bool(const QString&)> openDocument_;
  QString manualPath_;

  // Controls.
  ClientWidget* client_ = nullptr;
  QComboBox* driveList_ = nullptr;
  QTreeView* folderTree_ = nullptr;
  QFileSystemModel* folderModel_ = nullptr;
  QCheckBox* subfoldersCheck_ = nullptr;
  QCheckBox* foldingCheck_ = nullptr;
  QGroupBox* fieldFrame_ = nullptr;
  std::array<QCheckBox*, 5> fieldChecks_{};
  QGroupBox* modeFrame_ = nullptr;
  QWidget* modePanel_ = nullptr;
  QButtonGroup* modeGroup_ = nullptr;
  std::array<QRadioButton*, 4> modeButtons_{};
  QPushButton* moveUpButton_ = nullptr;
  QPushButton* moveDownButton_ = nullptr;
  QTreeView* playlistView_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QToolButton* sendToPlayerButton_ = nullptr;
  QToolButton* karaokeButton_ = nullptr;
  QToolButton* addToPlaylistButton_ = nullptr;
  QWidget* keywordBackdrop_ = nullptr;
  QLabel* keywordLabel_ = nullptr;
  QComboBox* keywordBox_ = nullptr;
  QPushButton* searchButton_ = nullptr;
  QPushButton* narrowButton_ = nullptr;
  QTreeView* resultView_ = nullptr;
  ResultListModel* results_ = nullptr;
  ResultListModel* playlist_ = nullptr;  // the pane's model
  std::unique_ptr<PlaylistPane> pane_;  // its controls (PlaylistPaneControls) are children

  // The player.
  // The channel of playerPath_ (made again when it changes), or a test's.
  PlayerChannel& Channel();
  std::unique_ptr<PlayerChannel> channel_;
  QString channelPath_;
  bool channelForTesting_ = false;
  PlayerHooks playerHooks_;
  bool playerCommandRunning_ = false;
  bool closeAfterPlayerCommand_ = false;

  // Menus.
  QMenu* applicationMenu_ = nullptr;
  QMenu* playerMenu_ = nullptr;
  QMenu* otherMenu_ = nullptr;
  QMenu* resultMenu_ = nullptr;
  QMenu* playlistMenu_ = nullptr;
  QAction* buildDatabaseAction_ = nullptr;
  QAction* rebuildDatabaseAction_ = nullptr;
  QAction* csvExportAction_ = nullptr;
  QAction* csvImportAction_ = nullptr;
  QAction* choosePlayerAction_ = nullptr;
  QAction* quitAction_ = nullptr;
  QAction* testAction_ = nullptr;
  QAction* helpAction_ = nullptr;
  QAction* aboutAction_ = nullptr;
};

}  // namespace norvik
