// The main window's start: its handlers connected, the settings applied and the window
// placed; the columns, and the lay-out of the controls that follow the window's size.
#include "app/mainwindow_ui.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include "app/mainlayout.h"
#include "app/splashwindow_ui.h"
#include "common/uifont_ui.h"
#include "common/userprompt.h"
#include "player/playertexts.h"

namespace norvik {

using namespace mainlayout;

void MainWindow::ConnectHandlers() {
  // The tree is read in the background: show the current folder once its parents are there.
  // Until the user works in the tree, every part that arrives (and the sort that follows)
  // may move the current folder: keep it in view.
  connect(c_.FolderModel, &QFileSystemModel::directoryLoaded, this, [this] {
    if (revealFolder_) RevealCurrentFolder();
  });
  connect(c_.FolderModel, &QAbstractItemModel::layoutChanged, this, [this] {
    if (revealFolder_) RevealCurrentFolder();
  });
  c_.FolderTree->viewport()->installEventFilter(this);
  c_.FolderTree->installEventFilter(this);
  connect(c_.DriveList, &QComboBox::currentIndexChanged, this,
          [this](int i) { OnDriveListChanged(i); });
  connect(c_.FolderTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { OnFolderTreeCurrentChanged(); });
  connect(c_.SubfoldersCheck, &QCheckBox::clicked, this, [this] {
    // A greyed box from the settings goes back to on/off.
    c_.SubfoldersCheck->setTristate(false);
    RequestRebuild();
  });
  connect(c_.SearchButton, &QPushButton::clicked, this,
          [this] { RunSearch(SearchMode::NewSearch); });
  connect(c_.NarrowButton, &QPushButton::clicked, this, [this] { RunSearch(SearchMode::Narrow); });
  connect(c_.KeywordBox->lineEdit(), &QLineEdit::textEdited, this, [this] { OnKeywordEdited(); });
  connect(c_.KeywordBox, &QComboBox::activated, this, [this](int i) {
    if (!keywordBoxLosingFocus_) completer_.EntryPicked(i);
  });
  c_.KeywordBox->lineEdit()->installEventFilter(this);
  // The combo box passes its focus-out to the line edit.
  c_.KeywordBox->installEventFilter(this);
  connect(c_.CloseButton, &QPushButton::clicked, this, &QWidget::close);
  connect(c_.QuitAction, &QAction::triggered, this, &QWidget::close);
  connect(c_.ChoosePlayerAction, &QAction::triggered, this, [this] { ChoosePlayer(); });
  connect(c_.BuildDatabaseAction, &QAction::triggered, this,
          [this] { OnBuildDatabaseCommand(); });
  connect(c_.RebuildDatabaseAction, &QAction::triggered, this,
          [this] { OnBuildDatabaseCommand(true); });
  connect(c_.CsvExportAction, &QAction::triggered, this, [this] { ExportCsv(); });
  connect(c_.HelpAction, &QAction::triggered, this, [this] { OnHelp(); });
  connect(c_.AboutAction, &QAction::triggered, this, [this] { OnAbout(); });
  connect(c_.ResultView->header(), &QHeaderView::sectionClicked, this,
          [this](int section) { OnColumnClicked(section); });
  connect(c_.ResultView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    c_.ResultMenu->popup(c_.ResultView->viewport()->mapToGlobal(pos));
  });
  connect(&BuildActivity::Instance(), &BuildActivity::RunningChanged, this,
          [this](bool running) { SetBuildRunning(running); });
  ConnectPlayerCommands();
}

// ---- start -------------------------------------------------------------------------------

void MainWindow::Start() {
  if (showSplash_) {
    // The window goes behind the splash below; once the splash has gone it comes to the
    // front again, instead of staying behind other programs' windows.
    connect(SplashWindow::ShowSplash(), &QObject::destroyed, this, [this] {
      if (closing_) return;
      raise();
      activateWindow();
    });
  }
  ApplyFont(this);
  // The picture buttons' captions are long for their design width in most families (the
  // player's name, "プレイリストに追加"): a smaller size of the UI font shows them whole.
  FitFontToWidth(c_.SendToPlayerButton);
  FitFontToWidth(c_.AddToPlaylistButton);
  LayoutControls();  // the lists' rows at the UI font
  core_->SetRebuildPending(true);
  CreateColumns();
  LoadSettings();
  // The saved database is reused: the first search should find it read already.
  core_->PreloadDatabase();
  PlaceWindow();
  // Typing goes to the keyword box from the start.
  c_.KeywordBox->setFocus(Qt::OtherFocusReason);
  if (core_->PlayerPath().isEmpty()) {
    prompt_->ShowMessage(playertexts::FirstStartMessage(PlayerFor(core_->PlayerPath())),
                         playertexts::FirstStartTitle());
    ChoosePlayer();
  }
}

void MainWindow::CreateColumns() {
  const auto widths = ResultColumnWidths(kResultView.Width);
  QHeaderView* h1 = c_.ResultView->header();
  for (int c = 0; c < kResultColumnCount; ++c)
    h1->resizeSection(c, scale_.ToPixelsX(widths[static_cast<std::size_t>(c)]));
  const auto widths2 = PlaylistColumnWidths();
  QHeaderView* h2 = c_.PlaylistView->header();
  for (int c = 0; c < kResultColumnCount; ++c)
    h2->resizeSection(c, scale_.ToPixelsX(widths2[static_cast<std::size_t>(c)]));
}

void MainWindow::LayoutControls() {
  if (isMinimized() || c_.ResultView == nullptr) return;
  const int w = scale_.ToTwipsX(c_.Client->width()) + kDesignFrameWidth;
  const int h = scale_.ToTwipsY(c_.Client->height()) + kDesignFrameHeight;
  const ResizedControls r = LayoutForOuterSize(w, h);
  c_.ResultView->setGeometry(scale_.ToPixels(
      TwipsRect{kResultView.Left, kResultView.Top, r.ResultViewWidth, r.ResultViewHeight}));
  c_.CloseButton->setGeometry(scale_.ToPixels(
      TwipsRect{r.CloseButtonLeft, kCloseButton.Top, kCloseButton.Width, kCloseButton.Height}));
  c_.SendToPlayerButton->setGeometry(
      scale_.ToPixels(TwipsRect{r.CloseButtonLeft, kSendToPlayerButton.Top,
                                kSendToPlayerButton.Width, kSendToPlayerButton.Height}));
  // The playlist's last row in sight is a whole one, not half under the scroll bar: the
  // pane is as high as the whole rows that its design height holds.
  QRect playlist = scale_.ToPixels(
      TwipsRect{kPlaylistView.Left, kPlaylistView.Top, r.PlaylistViewWidth, kPlaylistView.Height});
  playlist.setHeight(WholeRowsHeight(*c_.PlaylistView, playlist.height()));
  c_.PlaylistView->setGeometry(playlist);
}

}  // namespace norvik
