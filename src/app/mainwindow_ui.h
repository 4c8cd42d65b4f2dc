// MainForm: the program's main window. Its controls and menus, the folder lists, the search
// controls with the keyword history, the two lists, the start, layout and closing.
//
// The program runs while this window is open; closing it saves the settings and ends the
// program. Controls are reached by their names (Combo1(), ListView1(), Check1(3), ...).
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
#include "app/twips.h"
#include "db/build.h"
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

class ResultListModel;
class UserPrompt;

// No Q_OBJECT: the folder's headers are also compiled into the widget-free logic library.
class MainForm final : public QMainWindow {
 public:
  // prompt: message boxes and file dialogs (not owned); null: Qt's own boxes.
  explicit MainForm(UserPrompt* prompt = nullptr);
  ~MainForm() override;

  // The start after the single-instance check: splash, font, RebuildPending, columns,
  // settings, placement, shown behind the splash, the first-start question.
  void Start();

  // The search and narrow buttons: history update, busy pointer, one pass, 絞り込み.
  void RunSearch(SearchMode mode);
  void LoadSettings();
  // False when the file could not be written (the box was shown).
  bool SaveSettings();
  // "WINAMPの指定": choose the player's executable.
  void SetWinAmp();

  // State the other parts read and set.
  bool RebuildPending() const { return rebuildPending_; }
  void SetRebuildPending(bool on) { rebuildPending_ = on; }
  const QString& WinampPath() const { return winampPath_; }
  void SetWinampPath(const QString& path) { winampPath_ = path; }
  const CsvSettings& Csv() const { return csv_; }
  void SetCsv(const CsvSettings& csv) { csv_ = csv; }
  DbCache& Cache() { return cache_; }
  // The folder whose tree the database holds (native separators).
  const QString& Dir1Folder() const { return dir1Folder_; }
  // Moves Dir1 to folder; false (nothing changed) when it is not an existing folder.
  bool SetDir1Folder(const QString& folder);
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
  const TwipsScale& Scale() const { return scale_; }

  // Controls.
  QComboBox* Drive1() const { return drive1_; }
  QTreeView* Dir1() const { return dir1_; }
  QFileSystemModel* Dir1Model() const { return dirModel_; }
  QCheckBox* Check5() const { return check5_; }
  QCheckBox* Check6() const { return check6_; }
  QGroupBox* FieldFrame() const { return fieldFrame_; }
  QCheckBox* Check1(int i) const { return check1_.at(static_cast<std::size_t>(i - 1)); }  // 1..5
  QGroupBox* ModeFrame() const { return modeFrame_; }
  QWidget* OptionPanel() const { return optionPanel_; }
  QRadioButton* Option1(int i) const {  // 1..4
    return option1_.at(static_cast<std::size_t>(i - 1));
  }
  QPushButton* UP_button() const { return upButton_; }
  QPushButton* DOWN_button() const { return downButton_; }
  QTreeView* ListView2() const { return listView2_; }
  QPushButton* Command1() const { return command1_; }
  QPushButton* Command3() const { return command3_; }
  QPushButton* Command4() const { return command4_; }
  QToolButton* Command2() const { return command2_; }
  QToolButton* Command5() const { return command5_; }
  QToolButton* Command6() const { return command6_; }
  QWidget* Shape1() const { return shape1_; }
  QLabel* Label1() const { return label1_; }
  QComboBox* Combo1() const { return combo1_; }
  QTreeView* ListView1() const { return listView1_; }
  ResultListModel* Results() const { return results_; }
  ResultListModel* Playlist() const { return playlist_; }
  QWidget* ClientArea() const;

  // Menus and their items.
  QMenu* ApplicationMenu() const { return menuApplication_; }
  QMenu* WinampMenu() const { return menuWinamp_; }
  QMenu* OtherMenu() const { return menuOther_; }
  QMenu* Li1Popup() const { return li1popup_; }  // "ポップアップ": the result list's
  QMenu* Li2Popup() const { return li2popup_; }  // "ポップアップ２": the playlist's
  QAction* BuildDatabaseAction() const { return actBuild_; }
  QAction* CsvExportAction() const { return actCsvExport_; }
  QAction* CsvImportAction() const { return actCsvImport_; }
  QAction* SetWinAmpAction() const { return actSetWinAmp_; }
  QAction* M100() const { return actQuit_; }
  QAction* TestAction() const { return actTest_; }
  QAction* M21() const { return actHelp_; }
  QAction* M23() const { return actAbout_; }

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
  void SetDrivesForTesting(const QList<DriveEntry>& drives);
  // Whether the window shows the splash at start (tests of the window alone turn it off).
  void SetShowSplash(bool on) { showSplash_ = on; }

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
  void CreateColumns();
  void FillDriveList();
  void LayoutControls();
  void PlaceWindow();
  void SetBuildRunning(bool running);

  // Handlers.
  void OnDrive1Changed(int index);
  void RevealDir1Current();
  void OnDir1CurrentChanged();
  void OnDir1Changed();
  void OnCombo1Edited();
  void OnColumnClicked(int section);
  void OnBuildDatabaseCommand();
  void OnHelp();
  void OnAbout();

  Settings CollectSettings() const;
  void ApplySettings(const Settings& s);
  void SetKeywordHistory(const QStringList& history);
  void SetBusy(bool busy);
  // The build as the window runs it (folder, sub-folder box, Form3, the cache hook).
  BuildSettings MakeBuildSettings();
  // The build a search starts; clears RebuildPending when it completes.
  void RunBuild();
  // A folder change or a click on Check5: the next search rebuilds.
  void RequestRebuild();
  // After a build: RebuildPending goes off when the build completed and nothing asked for
  // another one while it let events run (the database then holds the old choice).
  void BuildEnded(BuildOutcome outcome, quint64 requestsAtStart);

  UserPrompt* prompt_ = nullptr;
  std::unique_ptr<UserPrompt> ownPrompt_;
  TwipsScale scale_;
  bool showSplash_ = true;
  bool started_ = false;
  bool combo1LosingFocus_ = false;  // inside the keyword box's focus-out
  bool closing_ = false;

  // MainForm state.
  bool rebuildPending_ = false;
  quint64 rebuildRequests_ = 0;  // RequestRebuild calls so far
  QString winampPath_;
  CsvSettings csv_;
  DbCache cache_;
  KeywordCompleter completer_;
  std::unique_ptr<ComboAdapter> comboAdapter_;
  QString dir1Folder_;
  QList<DriveEntry> drives_;
  QHash<QString, QString> driveFolders_;  // the last folder of each drive, by root
  QString dirTreeRoot_;
  bool settingDir1_ = false;
  bool revealDir1_ = false;
  int drive1Index_ = -1;
  int savedWidth_ = 0;
  int savedHeight_ = 0;
  int savedX_ = 0;
  int savedY_ = 0;
  int savedState_ = 0;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  bool sortingOn_ = false;
  bool form3Used_ = false;

  std::function<void()> endProgram_;
  std::function<bool(const QString&)> openDocument_;

  // Controls.
  ClientWidget* client_ = nullptr;
  QComboBox* drive1_ = nullptr;
  QTreeView* dir1_ = nullptr;
  QFileSystemModel* dirModel_ = nullptr;
  QCheckBox* check5_ = nullptr;
  QCheckBox* check6_ = nullptr;
  QGroupBox* fieldFrame_ = nullptr;
  std::array<QCheckBox*, 5> check1_{};
  QGroupBox* modeFrame_ = nullptr;
  QWidget* optionPanel_ = nullptr;
  QButtonGroup* optionGroup_ = nullptr;
  std::array<QRadioButton*, 4> option1_{};
  QPushButton* upButton_ = nullptr;
  QPushButton* downButton_ = nullptr;
  QTreeView* listView2_ = nullptr;
  QPushButton* command1_ = nullptr;
  QToolButton* command5_ = nullptr;
  QToolButton* command6_ = nullptr;
  QToolButton* command2_ = nullptr;
  QWidget* shape1_ = nullptr;
  QLabel* label1_ = nullptr;
  QComboBox* combo1_ = nullptr;
  QPushButton* command3_ = nullptr;
  QPushButton* command4_ = nullptr;
  QTreeView* listView1_ = nullptr;
  ResultListModel* results_ = nullptr;
  ResultListModel* playlist_ = nullptr;

  // Menus.
  QMenu* menuApplication_ = nullptr;
  QMenu* menuWinamp_ = nullptr;
  QMenu* menuOther_ = nullptr;
  QMenu* li1popup_ = nullptr;
  QMenu* li2popup_ = nullptr;
  QAction* actBuild_ = nullptr;
  QAction* actCsvExport_ = nullptr;
  QAction* actCsvImport_ = nullptr;
  QAction* actSetWinAmp_ = nullptr;
  QAction* actQuit_ = nullptr;
  QAction* actTest_ = nullptr;
  QAction* actHelp_ = nullptr;
  QAction* actAbout_ = nullptr;
};

}  // namespace norvik
