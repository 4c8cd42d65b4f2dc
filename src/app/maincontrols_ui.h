// The main window's controls and menus, built at the places of the layout table
// (mainlayout.h) with their captions, tool tips and object names. The window connects
// them to its handlers; tests find them by those names.
#pragma once

#include <QString>

#include <array>
#include <functional>

#include "common/twips.h"
#include "player/playerprofiles.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeView;
class QWidget;

namespace norvik {

class ResultListModel;

struct MainControls {
  QWidget* Client = nullptr;  // the client area (object name "ClientArea")
  QComboBox* DriveList = nullptr;
  QTreeView* FolderTree = nullptr;
  QFileSystemModel* FolderModel = nullptr;
  QCheckBox* SubfoldersCheck = nullptr;
  QCheckBox* FoldingCheck = nullptr;
  QGroupBox* FieldFrame = nullptr;
  std::array<QCheckBox*, 5> FieldChecks{};  // by DbField
  QGroupBox* ModeFrame = nullptr;
  QWidget* ModePanel = nullptr;
  QButtonGroup* ModeGroup = nullptr;
  std::array<QRadioButton*, 4> ModeButtons{};  // by ButtonIndex (kButtonModes)
  QPushButton* MoveUpButton = nullptr;
  QPushButton* MoveDownButton = nullptr;
  QTreeView* PlaylistView = nullptr;
  QPushButton* CloseButton = nullptr;
  QToolButton* SendToPlayerButton = nullptr;
  QToolButton* KaraokeButton = nullptr;
  QToolButton* AddToPlaylistButton = nullptr;
  QWidget* KeywordBackdrop = nullptr;
  QLabel* KeywordLabel = nullptr;
  QComboBox* KeywordBox = nullptr;
  QPushButton* SearchButton = nullptr;
  QPushButton* NarrowButton = nullptr;
  QTreeView* ResultView = nullptr;
  ResultListModel* Results = nullptr;

  QMenu* ApplicationMenu = nullptr;
  QMenu* PlayerMenu = nullptr;
  QMenu* OtherMenu = nullptr;
  QMenu* ResultMenu = nullptr;    // "ポップアップ": the result list's
  QMenu* PlaylistMenu = nullptr;  // "ポップアップ２": the playlist's
  QAction* BuildDatabaseAction = nullptr;
  QAction* RebuildDatabaseAction = nullptr;
  QAction* CsvExportAction = nullptr;
  QAction* CsvImportAction = nullptr;
  QAction* ChoosePlayerAction = nullptr;
  QAction* QuitAction = nullptr;
  QAction* TestAction = nullptr;
  QAction* HelpAction = nullptr;
  QAction* AboutAction = nullptr;
};

// Builds the client area of window (its central widget, at least the design size) and the
// controls on it at scale; the texts that name the player are player's. resized runs
// whenever the client area's size changed. The playlist view gets no model here.
MainControls BuildMainControls(QMainWindow& window, const TwipsScale& scale,
                               const ChosenPlayer& player, std::function<void()> resized);

// The menu bar's menus and items, the two pop-up menus hidden among them.
void BuildMainMenus(QMainWindow& window, const ChosenPlayer& player, MainControls& controls);

// The item of menu named name (a direct child).
QAction* MenuItem(QMenu* menu, const char* name);

// The height of list at most maxHeight whose rows area holds whole rows: its frame, its
// header and its horizontal scroll bar (always shown) around them.
int WholeRowsHeight(const QTreeView& list, int maxHeight);

}  // namespace norvik
