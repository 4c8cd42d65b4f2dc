// The main window: the player commands, the player's choice and the hand-over.
#include "app/mainwindow_ui.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include "common/uifont_ui.h"
#include "common/userprompt.h"
#include "db/build.h"
#include "db/filecontrol.h"
#include "player/playerbridge.h"
#include "player/playertexts.h"
#include "player/playlistpane.h"
#include "player/playlistpane_ui.h"
#include "search/dbtable.h"
#include "search/resultlistmodel.h"

namespace norvik {

void MainWindow::ChoosePlayer() {
  const ChosenPlayer player = PlayerFor(core_->PlayerPath());
  const QString chosen = prompt_->ChooseOpenFile(
      playertexts::LocatorTitle(player), playertexts::LocatorFilter(), LocatorStartFolder());
  if (!chosen.isEmpty()) {
    if (!CanBePlayer(chosen)) {
      prompt_->ShowMessage(playertexts::NotAProgramMessage());
      if (!core_->PlayerPath().isEmpty()) return;
    } else {
      SetPlayerPath(QDir::toNativeSeparators(chosen));
      return;
    }
  }
  if (core_->PlayerPath().isEmpty())
    prompt_->ShowMessage(playertexts::PlayerNotSetMessage(player));
}

void MainWindow::SetPlayerPath(const QString& path) {
  core_->SetPlayerPath(path);
  // The texts that name the player follow the player chosen.
  const ChosenPlayer player = PlayerFor(core_->PlayerPath());
  if (c_.SendToPlayerButton != nullptr) {
    c_.SendToPlayerButton->setText(playertexts::SendToPlayerCaption(player));
    c_.SendToPlayerButton->setToolTip(playertexts::SendToPlayerToolTip(player));
    // Another name is fitted afresh from the window's size: a shorter one may take it whole.
    QFont font = c_.SendToPlayerButton->font();
    font.setPointSize(this->font().pointSize());
    c_.SendToPlayerButton->setFont(font);
    FitFontToWidth(c_.SendToPlayerButton);
  }
  if (c_.KaraokeButton != nullptr)
    c_.KaraokeButton->setToolTip(playertexts::KaraokeToolTip(player));
  if (c_.PlayerMenu != nullptr) c_.PlayerMenu->setTitle(playertexts::PlayerMenuTitle(player));
  if (c_.ChoosePlayerAction != nullptr)
    c_.ChoosePlayerAction->setText(playertexts::ChoosePlayerItem(player));
}

// ---- player commands and the playlist pane ------------------------------------------------

void MainWindow::ConnectPlayerCommands() {
  PlayerHooks hooks = DefaultPlayerHooks();
  hooks.SetBusy = [](bool busy) {
    if (busy) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QGuiApplication::restoreOverrideCursor();
    }
  };
  core_->SetPlayerHooks(hooks);
  const auto action = MenuItem;
  const auto on = [this](QAction* a, auto command) {
    connect(a, &QAction::triggered, this, command);
  };
  on(action(c_.ResultMenu, "resultAddAction"), [this] { SendResultRows(true, false); });
  on(action(c_.ResultMenu, "resultNewAction"), [this] { SendResultRows(false, false); });
  on(action(c_.ResultMenu, "resultAddKaraokeAction"), [this] { SendResultRows(true, true); });
  on(action(c_.ResultMenu, "resultNewKaraokeAction"), [this] { SendResultRows(false, true); });
  on(action(c_.ResultMenu, "resultToPlaylistAction"), [this] { AddSelectedToPlaylist(); });
  on(action(c_.PlaylistMenu, "playlistAddAction"), [this] { SendPlaylist(true, false); });
  on(action(c_.PlaylistMenu, "playlistNewAction"), [this] { SendPlaylist(false, false); });
  on(action(c_.PlaylistMenu, "playlistAddKaraokeAction"), [this] { SendPlaylist(true, true); });
  on(action(c_.PlaylistMenu, "playlistNewKaraokeAction"), [this] { SendPlaylist(false, true); });
  on(action(c_.PlaylistMenu, "playlistSaveAction"), [this] { SavePlaylistFile(*pane_, *prompt_); });
  on(action(c_.PlaylistMenu, "playlistOpenAction"), [this] {
    // Rows of files in the database get their tags: the table read last, else the file's.
    std::shared_ptr<const DbTable> table = Cache().Table();
    if (!table && !IsBuildRunning()) table = LoadDbTable(DatabasePath());
    OpenPlaylistFile(*pane_, *prompt_, table.get());
  });
  on(action(c_.PlayerMenu, "playAction"), [this] { PlayerMenuCommand(PlayerCommand::Play); });
  on(action(c_.PlayerMenu, "stopAction"), [this] { PlayerMenuCommand(PlayerCommand::Stop); });
  on(action(c_.PlayerMenu, "pauseAction"), [this] { PlayerMenuCommand(PlayerCommand::Pause); });
  on(action(c_.PlayerMenu, "previousTrackAction"),
     [this] { PlayerMenuCommand(PlayerCommand::Previous); });
  on(action(c_.PlayerMenu, "nextTrackAction"), [this] { PlayerMenuCommand(PlayerCommand::Next); });
  connect(c_.SendToPlayerButton, &QToolButton::clicked, this,
          [this] { SendPlaylist(false, false); });
  connect(c_.KaraokeButton, &QToolButton::clicked, this, [this] { KaraokeButtonCommand(); });
  connect(c_.AddToPlaylistButton, &QToolButton::clicked, this, [this] { AddSelectedToPlaylist(); });
  connect(c_.ResultView, &QAbstractItemView::doubleClicked, this,
          [this] { AddSelectedToPlaylist(); });
  new PlaylistPaneControls(*pane_, *c_.PlaylistView, *c_.MoveUpButton, *c_.MoveDownButton,
                           *c_.PlaylistMenu, *action(c_.PlaylistMenu, "playlistClearAction"), this);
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
  HandOver(PathsOfRows(*c_.Results, SelectedRows(*c_.ResultView->selectionModel())), append,
           karaoke);
}

void MainWindow::SendPlaylist(bool append, bool karaoke) {
  // The pane is emptied whatever the outcome: the rows have been handed over.
  HandOver(pane_->Paths(), append, karaoke, [this] { pane_->Clear(); });
}

void MainWindow::HandOver(const QStringList& paths, bool append, bool karaoke,
                          const std::function<void()>& afterSend) {
  RunPlayerCommand([&] { core_->HandOver(paths, append, karaoke, afterSend); });
}

void MainWindow::KaraokeButtonCommand() {
  if (playerCommandRunning_ || closing_) return;
  showMinimized();
  RunPlayerCommand([this] { core_->Karaoke(); });
}

void MainWindow::PlayerMenuCommand(PlayerCommand command) {
  RunPlayerCommand([&] { core_->Transport(command); });
}

void MainWindow::AddSelectedToPlaylist() {
  pane_->AddRows(*c_.Results, SelectedRows(*c_.ResultView->selectionModel()));
}

}  // namespace norvik
