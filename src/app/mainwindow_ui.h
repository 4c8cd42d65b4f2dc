// MainWindow: the program's main window. Its controls and menus, the folder lists, the search
// controls with the keyword history, the two lists, the start, layout and closing.
//
// The program runs while this window is open; closing it saves the settings and ends the
// program. Controls are reached by their names (keywordBox(), resultView(),
// fieldChecks(kDbAlbum), ...), which are also their object names. What the window does
// with the database, the player and the settings file is the application core's
// (core/appcore.h): the window reads its controls, calls the core and shows the results.
#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <memory>

#include "app/drives.h"
#include "app/maincontrols_ui.h"
#include "common/twips.h"
#include "core/appcore.h"
#include "core/settings.h"
#include "db/build.h"
#include "player/playerbridge.h"
#include "player/playerchannel.h"
#include "search/dbtable.h"
#include "search/keywordhistory.h"
#include "search/searchmatch.h"
#include "search/searchpass.h"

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

  // The application core behind the window, and the state of it the other parts read and set.
  AppCore& Core() { return *core_; }
  bool RebuildPending() const { return core_->RebuildPending(); }
  void SetRebuildPending(bool on) { core_->SetRebuildPending(on); }
  const QString& PlayerPath() const { return core_->PlayerPath(); }
  // Sets PlayerPath; the texts that name the player follow it.
  void SetPlayerPath(const QString& path);
  const CsvSettings& Csv() const { return core_->Csv(); }
  void SetCsv(const CsvSettings& csv) { core_->SetCsv(csv); }
  DbCache& Cache() { return core_->Cache(); }
  const DbCacheLoader& Loader() const { return core_->Loader(); }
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
  QComboBox* driveList() const { return c_.DriveList; }
  QTreeView* folderTree() const { return c_.FolderTree; }
  QFileSystemModel* folderModel() const { return c_.FolderModel; }
  QCheckBox* subfoldersCheck() const { return c_.SubfoldersCheck; }
  QCheckBox* foldingCheck() const { return c_.FoldingCheck; }
  QGroupBox* fieldFrame() const { return c_.FieldFrame; }
  // The 選択項目 boxes, one per searched field (kDbPath is the File box).
  QCheckBox* fieldChecks(DbField field) const {
    return c_.FieldChecks.at(static_cast<std::size_t>(field));
  }
  QGroupBox* modeFrame() const { return c_.ModeFrame; }
  QWidget* modePanel() const { return c_.ModePanel; }
  // The 検索条件 buttons, MatchMode::Exact to MatchMode::Partial.
  QRadioButton* modeButtons(MatchMode mode) const {
    return c_.ModeButtons.at(ButtonIndex(mode));
  }
  QPushButton* moveUpButton() const { return c_.MoveUpButton; }
  QPushButton* moveDownButton() const { return c_.MoveDownButton; }
  QTreeView* playlistView() const { return c_.PlaylistView; }
  QPushButton* closeButton() const { return c_.CloseButton; }
  QPushButton* searchButton() const { return c_.SearchButton; }
  QPushButton* narrowButton() const { return c_.NarrowButton; }
  QToolButton* addToPlaylistButton() const { return c_.AddToPlaylistButton; }
  QToolButton* sendToPlayerButton() const { return c_.SendToPlayerButton; }
  QToolButton* karaokeButton() const { return c_.KaraokeButton; }
  QWidget* keywordBackdrop() const { return c_.KeywordBackdrop; }
  QLabel* keywordLabel() const { return c_.KeywordLabel; }
  QComboBox* keywordBox() const { return c_.KeywordBox; }
  QTreeView* resultView() const { return c_.ResultView; }
  ResultListModel* Results() const { return c_.Results; }
  ResultListModel* Playlist() const;
  QWidget* ClientArea() const;

  // Menus and their items.
  QMenu* applicationMenu() const { return c_.ApplicationMenu; }
  QMenu* playerMenu() const { return c_.PlayerMenu; }
  QMenu* otherMenu() const { return c_.OtherMenu; }
  QMenu* resultMenu() const { return c_.ResultMenu; }      // "ポップアップ": the result list's
  QMenu* playlistMenu() const { return c_.PlaylistMenu; }  // "ポップアップ２": the playlist's
  QAction* buildDatabaseAction() const { return c_.BuildDatabaseAction; }
  QAction* rebuildDatabaseAction() const { return c_.RebuildDatabaseAction; }
  QAction* csvExportAction() const { return c_.CsvExportAction; }
  QAction* csvImportAction() const { return c_.CsvImportAction; }
  QAction* choosePlayerAction() const { return c_.ChoosePlayerAction; }
  QAction* quitAction() const { return c_.QuitAction; }
  QAction* testAction() const { return c_.TestAction; }
  QAction* helpAction() const { return c_.HelpAction; }
  QAction* aboutAction() const { return c_.AboutAction; }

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
    core_->SetPlayerChannel(std::move(channel));
  }
  void SetPlayerHooksForTesting(const PlayerHooks& hooks) { core_->SetPlayerHooks(hooks); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class ComboAdapter;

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
  // The search pass of the window's choices (the core's, with the background load), then
  // the list's selection and the narrow button as it leaves them.
  void RunPass(SearchMode mode);
  // The core's hand-over as one player command (RunPlayerCommand).
  void HandOver(const QStringList& paths, bool append, bool karaoke,
                const std::function<void()>& afterSend = {});
  void OnHelp();
  void OnAbout();

  Settings CollectSettings() const;
  void ApplySettings(const Settings& s);
  void SetKeywordHistory(const QStringList& history);
  void SetBusy(bool busy);
  // The build as the window runs it: the folder, the sub-folder box, the progress window.
  BuildSettings MakeBuildSettings();
  // A folder change or a click on サブフォルダも検索: the next search rebuilds.
  void RequestRebuild() { core_->RequestRebuild(); }

  UserPrompt* prompt_ = nullptr;
  std::unique_ptr<UserPrompt> ownPrompt_;
  std::unique_ptr<AppCore> core_;
  TwipsScale scale_;
  MainControls c_;
  std::unique_ptr<PlaylistPane> pane_;  // its controls (PlaylistPaneControls) are children
  bool showSplash_ = true;
  bool keywordBoxLosingFocus_ = false;  // inside the keyword box's focus-out
  bool closing_ = false;

  KeywordCompleter completer_;
  std::unique_ptr<ComboAdapter> comboAdapter_;

  // The folder lists.
  QString searchFolder_;
  QList<DriveEntry> drives_;
  QHash<QString, QString> driveFolders_;  // the last folder of each drive, by root
  QString dirTreeRoot_;
  bool settingFolder_ = false;
  bool revealFolder_ = false;

  // The place and state the settings file gave (WindowState, X, Y, Width, Height).
  Settings saved_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  bool sortingOn_ = false;
  bool progressWindowUsed_ = false;
  bool playerCommandRunning_ = false;
  bool closeAfterPlayerCommand_ = false;

  std::function<void()> endProgram_;
  std::function<bool(const QString&)> openDocument_;
  QString manualPath_;
};

}  // namespace norvik
