// The main window: the player commands, the player's choice and the hand-over.
#include "app/mainwindow_ui.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include "app/apptexts.h"
#include "app/mainlayout.h"
#include "app/manualwindow_ui.h"
#include "app/shellservices.h"
#include "app/splashwindow_ui.h"
#include "common/appinfo.h"
#include "common/uifont_ui.h"
#include "common/userprompt_ui.h"
#include "db/build.h"
#include "db/buildprogresswindow_ui.h"
#include "db/cancelflag.h"
#include "db/filecontrol.h"
#include "export/csvexport_ui.h"
#include "player/playerbridge.h"
#include "player/playertexts.h"
#include "player/playlistpane.h"
#include "player/playlistpane_ui.h"
#include "search/dbtable.h"
#include "search/resultlistmodel.h"

namespace norvik {

using namespace mainlayout;

void MainWindow::ChoosePlayer() {
  const ChosenPlayer player = PlayerFor(playerPath_);
  const QString chosen = prompt_->ChooseOpenFile(
      playertexts::LocatorTitle(player), playertexts::LocatorFilter(), LocatorStartFolder());
  if (!chosen.isEmpty()) {
    if (!CanBePlayer(chosen)) {
      prompt_->ShowMessage(playertexts::NotAProgramMessage());
      if (!playerPath_.isEmpty()) return;
    } else {
      SetPlayerPath(QDir::toNativeSeparators(chosen));
      return;
    }
  }
  if (playerPath_.isEmpty()) prompt_->ShowMessage(playertexts::PlayerNotSetMessage(player));
}

void MainWindow::SetPlayerPath(const QString& path) {
  playerPath_ = path;
  // The texts that name the player follow the player chosen.
  const ChosenPlayer player = PlayerFor(playerPath_);
  if (sendToPlayerButton_ != nullptr) {
    sendToPlayerButton_->setText(playertexts::SendToPlayerCaption(player));
    sendToPlayerButton_->setToolTip(playertexts::SendToPlayerToolTip(player));
    // Another name is fitted afresh from the window's size: a shorter one may take it whole.
    QFont font = sendToPlayerButton_->font();
    font.setPointSize(this->font().pointSize());
    sendToPlayerButton_->setFont(font);
    FitFontToWidth(sendToPlayerButton_);
  }
  if (karaokeButton_ != nullptr) karaokeButton_->setToolTip(playertexts::KaraokeToolTip(player));
  if (playerMenu_ != nullptr) playerMenu_->setTitle(playertexts::PlayerMenuTitle(player));
  if (choosePlayerAction_ != nullptr)
    choosePlayerAction_->setText(playertexts::ChoosePlayerItem(player));
}

PlayerChannel& MainWindow::Channel() {
  // A test's channel stays; otherwise the channel follows the player chosen.
  if (!channelForTesting_ && (!channel_ || channelPath_ != playerPath_)) {
    channel_ = MakePlayerChannelFor(playerPath_, playerHooks_);
    channelPath_ = playerPath_;
  }
  return *channel_;
}

// ---- player commands and the playlist pane ------------------------------------------------

void MainWindow::ConnectPlayerCommands() {
  playerHooks_ = DefaultPlayerHooks();
  playerHooks_.SetBusy = [this](bool busy) {
    if (busy) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QGuiApplication::restoreOverrideCursor();
    }
  };
  const auto action = [](QMenu* menu, const char* name) {
    QAction* found = menu->findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    Q_ASSERT(found != nullptr);
    return found;
  };
  const auto on = [this](QAction* a, auto command) { connect(a, &QAction::triggered, this, command); };
  on(action(resultMenu_, "resultAddAction"), [this] { SendResultRows(true, false); });
  on(action(resultMenu_, "resultNewAction"), [this] { SendResultRows(false, false); });
  on(action(resultMenu_, "resultAddKaraokeAction"), [this] { SendResultRows(true, true); });
  on(action(resultMenu_, "resultNewKaraokeAction"), [this] { SendResultRows(false, true); });
  on(action(resultMenu_, "resultToPlaylistAction"), [this] { AddSelectedToPlaylist(); });
  on(action(playlistMenu_, "playlistAddAction"), [this] { SendPlaylist(true, false); });
  on(action(playlistMenu_, "playlistNewAction"), [this] { SendPlaylist(false, false); });
  on(action(playlistMenu_, "playlistAddKaraokeAction"), [this] { SendPlaylist(true, true); });
  on(action(playlistMenu_, "playlistNewKaraokeAction"), [this] { SendPlaylist(false, true); });
  on(action(playlistMenu_, "playlistSaveAction"), [this] { SavePlaylistFile(*pane_, *prompt_); });
  on(action(playlistMenu_, "playlistOpenAction"), [this] {
    // Rows of files in the database get their tags: the table read last, else the file's.
    std::shared_ptr<const DbTable> table = cache_.Table();
    if (!table && !IsBuildRunning()) table = LoadDbTable(DatabasePath());
    OpenPlaylistFile(*pane_, *prompt_, table.get());
  });
  on(action(playerMenu_, "playAction"), [this] { PlayerMenuCommand(PlayerCommand::Play); });
  on(action(playerMenu_, "stopAction"), [this] { PlayerMenuCommand(PlayerCommand::Stop); });
  on(action(playerMenu_, "pauseAction"), [this] { PlayerMenuCommand(PlayerCommand::Pause); });
  on(action(playerMenu_, "previousTrackAction"),
     [this] { PlayerMenuCommand(PlayerCommand::Previous); });
  on(action(playerMenu_, "nextTrackAction"), [this] { PlayerMenuCommand(PlayerCommand::Next); });
  connect(sendToPlayerButton_, &QToolButton::clicked, this, [this] { SendPlaylist(false, false); });
  connect(karaokeButton_, &QToolButton::clicked, this, [this] { KaraokeButtonCommand(); });
  connect(addToPlaylistButton_, &QToolButton::clicked, this, [this] { AddSelectedToPlaylist(); });
  connect(resultView_, &QAbstractItemView::doubleClicked, this, [this] { AddSelectedToPlaylist(); });
  new PlaylistPaneControls(*pane_, *playlistView_, *moveUpButton_, *moveDownButton_,
                           *playlistMenu_, *action(playlistMenu_, "playlistClearAction"), this);
}

void MainWindow::RunPlayerCommand(const std::function<void()>& command) {
  if (playerCommandRunning_ || closing_) return;
  playerCommandRunning_ = true;
  command();
  playerCommandRunning_ = false;
  if (closeAfterPlayerCommand_) {
    closeAfterPlayerCommand_ = false;
    close();
  }
}

void MainWindow::SendResultRows(bool append, bool karaoke) {
  // The paths are taken before anything waits, so what is sent is what was selected.
  HandOver(PathsOfRows(*results_, SelectedRows(*resultView_->selectionModel())), append, karaoke);
}

void MainWindow::SendPlaylist(bool append, bool karaoke) {
  // The pane is emptied whatever the outcome: the rows have been handed over.
  HandOver(pane_->Paths(), append, karaoke, [this] { pane_->Clear(); });
}

void MainWindow::HandOver(const QStringList& paths, bool append, bool karaoke,
                          const std::function<void()>& afterSend) {
  RunPlayerCommand([&] {
    // A player without karaoke mode: the +カラオケ再生 items say so and send nothing (the
    // player's playlist and the pane stay as they are).
    if (karaoke && !Channel().HasKaraoke()) {
      StartKaraoke(playerPath_, Channel(), *prompt_, playerHooks_);
      return;
    }
    const PlayerOutcome sent =
        SendToPlayer(paths, append, playerPath_, Channel(), *prompt_, playerHooks_);
    if (afterSend) afterSend();
    // A failed hand-over has shown its message; karaoke would only show a second one.
    if (karaoke && sent == PlayerOutcome::Ok)
      StartKaraoke(playerPath_, Channel(), *prompt_, playerHooks_);
  });
}

void MainWindow::KaraokeButtonCommand() {
  if (playerCommandRunning_ || closing_) return;
  showMinimized();
  RunPlayerCommand([this] { StartKaraoke(playerPath_, Channel(), *prompt_, playerHooks_); });
}

void MainWindow::PlayerMenuCommand(PlayerCommand command) {
  RunPlayerCommand(
      [&] { SendPlayerCommand(command, playerPath_, Channel(), *prompt_, playerHooks_); });
}

void MainWindow::AddSelectedToPlaylist() {
  pane_->AddRows(*results_, SelectedRows(*resultView_->selectionModel()));
}

}  // namespace norvik
