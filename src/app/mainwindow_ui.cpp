// The main window.
#include "app/mainwindow_ui.h"
#include "app/mainwindow_combo_ui.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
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
#include "common/twips_ui.h"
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

namespace {

Qt::CheckState CheckStateOf(int value) {
  if (value == 0) return Qt::Unchecked;
  if (value == 2) return Qt::PartiallyChecked;
  return Qt::Checked;
}

int ValueOf(const QCheckBox* box) {
  switch (box->checkState()) {
    case Qt::Unchecked: return 0;
    case Qt::PartiallyChecked: return 2;
    case Qt::Checked: return 1;
  }
  return 0;
}

void SetCheckValue(QCheckBox* box, int value) {
  const Qt::CheckState state = CheckStateOf(value);
  box->setTristate(state == Qt::PartiallyChecked);
  box->setCheckState(state);
}

// Whether a drive of the drive list can be read now (a drive without its medium cannot).
bool DriveReady(const DriveEntry& drive) {
  const QStorageInfo volume(drive.Root);
  return QFileInfo(drive.Root).isDir() && volume.isValid() && volume.isReady();
}

QString NativeFolder(const QString& folder) {
  return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

}  // namespace

MainWindow::MainWindow(UserPrompt* prompt)
    : QMainWindow(nullptr), prompt_(prompt), scale_(ScreenTwipsScale()) {
  if (prompt_ == nullptr) {
    ownPrompt_ = std::make_unique<QtUserPrompt>(this);
    prompt_ = ownPrompt_.get();
  }
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(AppTitle());
  // The controls are laid out for a 9-point font; the UI font changes only its family.
  QFont designFont = font();
  designFont.setPointSize(9);
  setFont(designFont);
  endProgram_ = [] { QCoreApplication::exit(0); };  // ends nested loops (dialogs) as well
  openDocument_ = [](const QString& path) { return OpenDocument(path); };

  BuildControls();
  BuildMenus();
  ConnectHandlers();
  FillDriveList();

  // The folder lists start on the folder the program was started in.
  const QString start = NativeFolder(QDir::currentPath());
  const int drive = DriveIndexForFolder(drives_, start);
  if (drive >= 0) {
    const QSignalBlocker blocker(driveList_);
    driveList_->setCurrentIndex(drive);
  }
  SetSearchFolder(start);

  resize(scale_.ToPixels(kDesignClientWidth, kDesignClientHeight) +
         QSize(0, menuBar()->sizeHint().height()));
  LayoutControls();
}

bool MainWindow::SetSearchFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  const QFileInfo info(folder);
  if (!info.isDir()) return false;
  const QString path = NativeFolder(folder);
  const int drive = DriveIndexForFolder(drives_, path);
  const QString root =
      drive >= 0 ? drives_[drive].Root : QDir::toNativeSeparators(QDir::rootPath());
  const bool changed = path != searchFolder_;
  settingFolder_ = true;
  if (root != dirTreeRoot_) {
    dirTreeRoot_ = root;
    folderModel_->setRootPath(QDir::fromNativeSeparators(root));
    folderTree_->setRootIndex(folderModel_->index(QDir::fromNativeSeparators(root)));
  }
  const QModelIndex index = folderModel_->index(QDir::fromNativeSeparators(path));
  if (index.isValid()) {
    folderTree_->setCurrentIndex(index);
    revealFolder_ = true;
    RevealCurrentFolder();
  } else {
    folderTree_->clearSelection();  // e.g. a hidden folder: held, though the tree does not show it
  }
  settingFolder_ = false;
  searchFolder_ = path;
  driveFolders_.insert(root, path);
  if (changed) OnFolderChanged();
  return true;
}

void MainWindow::RevealCurrentFolder() {
  const QModelIndex current = folderTree_->currentIndex();
  if (!current.isValid()) return;
  for (QModelIndex p = current.parent(); p.isValid() && p != folderTree_->rootIndex();
       p = p.parent())
    folderTree_->expand(p);
  folderTree_->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

void MainWindow::OnFolderTreeCurrentChanged() {
  if (settingFolder_) return;
  const QModelIndex current = folderTree_->currentIndex();
  if (!current.isValid()) return;
  const QString path = QDir::toNativeSeparators(folderModel_->filePath(current));
  if (path.isEmpty() || path == searchFolder_) return;
  searchFolder_ = path;
  driveFolders_.insert(dirTreeRoot_, path);
  OnFolderChanged();
}

void MainWindow::OnFolderChanged() {
  // The rows shown belong to the old folder's database; the next search rebuilds.
  RequestRebuild();
  narrowButton_->hide();
}

void MainWindow::OnDriveListChanged(int index) {
  if (index < 0 || index >= drives_.size()) return;
  const DriveEntry& drive = drives_[index];
  if (!DriveReady(drive)) {
    prompt_->ShowMessage(drive.Text + apptexts::DriveNotReadySuffix());
    return;  // the folder tree stays; the drive list keeps showing the drive that failed
  }
  QString folder = driveFolders_.value(drive.Root, drive.Root);
  if (!QFileInfo(folder).isDir()) folder = drive.Root;
  if (!SetSearchFolder(folder)) {
    prompt_->ShowMessage(apptexts::ErrorNumberMessage(apptexts::kPathNotFoundError,
                                                      apptexts::PathNotFoundDescription()));
  }
}

// ---- keyword box -------------------------------------------------------------------------

QStringList MainWindow::KeywordHistory() const {
  QStringList history;
  history.reserve(keywordBox_->count());
  for (int i = 0; i < keywordBox_->count(); ++i) history.append(keywordBox_->itemText(i));
  return history;
}

void MainWindow::SetKeywordHistory(const QStringList& history) {
  QLineEdit* edit = keywordBox_->lineEdit();
  const QString text = edit->text();
  const int caret = edit->cursorPosition();
  const QSignalBlocker blocker(keywordBox_);
  const QSignalBlocker editBlocker(edit);
  keywordBox_->clear();
  keywordBox_->addItems(history);
  keywordBox_->setCurrentIndex(-1);
  edit->setText(text);
  edit->setCursorPosition(caret);
}

void MainWindow::OnKeywordEdited() { completer_.TextChanged(*comboAdapter_, KeywordHistory()); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == folderTree_ || watched == folderTree_->viewport()) &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel ||
       event->type() == QEvent::KeyPress)) {
    revealFolder_ = false;  // the user moves around the tree now
  }
  if ((watched == keywordBox_ || watched == keywordBox_->lineEdit()) &&
      event->type() == QEvent::FocusOut && !keywordBoxLosingFocus_) {
    // Leaving the box, QComboBox takes a text that equals an entry as that entry picked
    // (activated); the user picked nothing, so the history rule must not see a current entry.
    keywordBoxLosingFocus_ = true;
    QCoreApplication::sendEvent(watched, event);
    keywordBoxLosingFocus_ = false;
    return true;
  }
  // With a keyboard the keys go to the box itself, the focus widget, which hands them to its
  // line edit by a direct call that no filter of the line edit sees; sent to the line edit
  // (input methods, tests) they come here through its own filter. Either way once.
  if ((watched == keywordBox_ || watched == keywordBox_->lineEdit()) &&
      event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Delete:
      case Qt::Key_Backspace: completer_.DeletionKeyPressed(); break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // The default button. Taken before the box sees it: QComboBox would take a text
        // that equals an entry as that entry picked (activated), and the history rule must
        // see what was typed as typed.
        searchButton_->click();
        return true;
      default: break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // The keypad's Enter comes with the keypad modifier.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    searchButton_->click();
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// ---- search --------------------------------------------------------------------------------

SearchCriteria MainWindow::Criteria() const {
  SearchCriteria c;
  for (std::size_t i = 0; i < fieldChecks_.size(); ++i)
    c.Fields[i] = fieldChecks_[i]->checkState() == Qt::Checked;  // a greyed box counts as off
  c.CompareFolded = foldingCheck_->checkState() == Qt::Checked;
  c.Match = MatchMode::None;
  for (std::size_t i = 0; i < modeButtons_.size(); ++i) {
    if (modeButtons_[i]->isChecked()) {
      c.Match = kButtonModes[i];
      break;
    }
  }
  c.Keyword = keywordBox_->lineEdit()->text();
  return c;
}

void MainWindow::SetBusy(bool busy) {
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

BuildSettings MainWindow::MakeBuildSettings() {
  BuildSettings s;
  s.Folder = searchFolder_;
  s.SubFolders = static_cast<SubFolderState>(ValueOf(subfoldersCheck_));
  s.DatabasePath = DatabasePath();
  BuildProgressWindow& progress = BuildProgressWindow::Instance();
  progress.SetOwner(this);  // kept above this window, no task-bar entry of its own
  s.View = &progress;
  s.ProcessEvents = [] { QCoreApplication::processEvents(); };
  s.Prompt = prompt_;
  s.DiscardCache = [this] {
    cache_.Discard();
    loader_.Discard();
  };
  // What the build writes becomes the next search's table (BuildEnded), without reading the
  // file again.
  buildBytes_.clear();
  s.OnBytesWritten = [this](QByteArrayView bytes) { buildBytes_.append(bytes); };
  progressWindowUsed_ = true;
  return s;
}

void MainWindow::RunBuild() {
  const quint64 requests = rebuildRequests_;
  BuildEnded(BuildDatabase(MakeBuildSettings()), requests);
}

void MainWindow::RequestRebuild() {
  rebuildPending_ = true;
  ++rebuildRequests_;
}

void MainWindow::BuildEnded(BuildOutcome outcome, quint64 requestsAtStart) {
  if (outcome == BuildOutcome::Completed && rebuildRequests_ == requestsAtStart)
    rebuildPending_ = false;
  // A completed build's lines are folded in the background; any other build's are dropped.
  if (outcome == BuildOutcome::Completed) {
    RemoveOlderDatabase();  // the new one is whole: an earlier version's copy is read no more
    loader_.LoadBytes(DatabasePath(), std::move(buildBytes_));
  }
  buildBytes_ = QByteArray();
}

void MainWindow::RunSearch(SearchMode mode) {
  if (IsBuildRunning()) return;  // the database is being rewritten
  QStringList history = KeywordHistory();
  if (AddToKeywordHistory(history, keywordBox_->lineEdit()->text(), completer_.CurrentEntry())) {
    SetKeywordHistory(history);
    completer_.ResetCurrentEntry();
  }

  SetBusy(true);
  repaint();
  resultView_->hide();
  sortingOn_ = false;  // rows stay in the order they are added
  resultView_->header()->setSortIndicatorShown(false);
  if (mode == SearchMode::NewSearch) results_->Clear();

  RunPass(mode);
  resultView_->show();
  SetBusy(false);
}

void MainWindow::RunPass(SearchMode mode) {
  SearchContext context;
  context.DatabasePath = DatabasePathToRead();
  context.RebuildPending = rebuildPending_;
  // A build writes the database in its own folder: the pass reads what is there after it.
  context.BuildDatabase = [this, &context] {
    RunBuild();
    context.DatabasePath = DatabasePathToRead();
  };
  context.Cache = &cache_;
  context.Loader = &loader_;  // the first pass waits for a load under way, still painting
  context.Results = results_;
  // A failure leaves the cache as it is (an export then writes what it holds).
  const SearchPassResult result = SearchDatabase(mode, Criteria(), context);
  if (result.Status == SearchPassStatus::Changed) prompt_->ShowMessage(DatabaseChangedMessage());
  if (result.UnselectRows) {
    resultView_->selectionModel()->clearSelection();
    resultView_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
  if (progressWindowUsed_) BuildProgressWindow::Instance().Hide();
  narrowButton_->setVisible(results_->RowCount() > 0);
}

void MainWindow::OnColumnClicked(int section) {
  const int old = sortColumn_;
  sortColumn_ = section;
  sortingOn_ = true;
  sortOrder_ = (old == section && sortOrder_ == Qt::AscendingOrder) ? Qt::DescendingOrder
                                                                    : Qt::AscendingOrder;
  results_->sort(sortColumn_, sortOrder_);
  QHeaderView* header = resultView_->header();
  header->setSortIndicator(sortColumn_, sortOrder_);
  header->setSortIndicatorShown(true);
}

void MainWindow::SetBuildRunning(bool running) {
  // Every command that opens the database waits for the build.
  for (QWidget* w : {static_cast<QWidget*>(searchButton_), static_cast<QWidget*>(narrowButton_)})
    w->setEnabled(!running);
  buildDatabaseAction_->setEnabled(!running);
  rebuildDatabaseAction_->setEnabled(!running);
  csvExportAction_->setEnabled(!running);
}

void MainWindow::OnBuildDatabaseCommand(bool full) {
  if (IsBuildRunning()) return;
  const quint64 requests = rebuildRequests_;
  BuildSettings settings = MakeBuildSettings();
  settings.Full = full;
  const std::optional<BuildOutcome> outcome = RunBuildCommand(
      settings, [this](bool busy) { SetBusy(busy); }, [this] { repaint(); });
  if (outcome) BuildEnded(*outcome, requests);
}

// ---- CSV export ----------------------------------------------------------------------------

void MainWindow::ExportCsv() {
  if (IsBuildRunning()) return;  // the database is being rewritten
  CsvExportContext context;
  context.Parent = this;
  context.Prompt = prompt_;
  context.Remembered = &csv_;
  context.Cache = &cache_;
  context.FillCache = [this] { FillCacheForExport(); };
  // Paints the window on a large export; input waits until it is written.
  context.Hooks.ProcessEvents = [] {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  RunCsvExport(context);
}

void MainWindow::FillCacheForExport() {
  // Emptying the box is a change of its text: the typing completion sees it.
  keywordBox_->lineEdit()->setText(QString());
  OnKeywordEdited();
  SetBusy(true);
  sortingOn_ = false;  // the pass appends rows in database order
  resultView_->header()->setSortIndicatorShown(false);
  RunPass(SearchMode::NewSearch);
  SetBusy(false);
}

// ---- settings ------------------------------------------------------------------------------

Settings MainWindow::CollectSettings() const {
  Settings s;
  s.PlayerPath = playerPath_;
  s.SearchFolder = searchFolder_;
  s.Recursive = ValueOf(subfoldersCheck_);
  const QSize outer = OuterSizeTwips();
  const QPoint position = PositionTwips();
  s.Width = outer.width();
  s.Height = outer.height();
  s.X = position.x();
  s.Y = position.y();
  s.WState = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
  for (std::size_t i = 0; i < modeButtons_.size(); ++i) s.OpValue[i] = modeButtons_[i]->isChecked();
  for (std::size_t i = 0; i < fieldChecks_.size(); ++i) s.CkValue[i] = ValueOf(fieldChecks_[i]);
  s.CkValue6 = ValueOf(foldingCheck_);
  s.KeywordHistory = KeywordHistory();
  s.Csv = csv_;
  return s;
}

void MainWindow::ApplySettings(const Settings& s) {
  SetPlayerPath(s.PlayerPath);
  SetCheckValue(subfoldersCheck_, s.Recursive);
  savedWidth_ = s.Width;
  savedHeight_ = s.Height;
  savedX_ = s.X;
  savedY_ = s.Y;
  savedState_ = s.WState;
  modeGroup_->setExclusive(false);  // the file may turn every button off
  for (std::size_t i = 0; i < modeButtons_.size(); ++i) modeButtons_[i]->setChecked(s.OpValue[i]);
  modeGroup_->setExclusive(true);
  for (std::size_t i = 0; i < fieldChecks_.size(); ++i)
    SetCheckValue(fieldChecks_[i], s.CkValue[i]);
  SetCheckValue(foldingCheck_, s.CkValue6);
  SetKeywordHistory(s.KeywordHistory);
  completer_.ResetCurrentEntry();
  csv_ = s.Csv;
}

void MainWindow::LoadSettings() {
  Settings s;
  const SettingsLoadResult result = ReadSettingsFile(SettingsFilePathToRead(), s);
  if (!result.Opened) {
    csv_ = s.Csv;  // the item lists start from one empty entry
    return;        // first start: defaults, the start folder, RebuildPending stays on
  }
  ApplySettings(s);  // what was read before a failing line stays applied
  if (!result.Complete) return;

  // The saved folder: its drive first, then the folder (both raise their change handlers).
  if (!s.SearchFolder.isEmpty()) {
    // A drive that cannot be chosen stops the loading here, without the drive list's
    // message: the drive list keeps its drive.
    const int drive = DriveIndexForFolder(drives_, s.SearchFolder);
    if (drive < 0 || !DriveReady(drives_[drive])) return;
    driveList_->setCurrentIndex(drive);
    if (!SetSearchFolder(s.SearchFolder)) return;
  }
  rebuildPending_ = !DatabaseBelongsTo(searchFolder_, DatabasePathToRead());
}

bool MainWindow::SaveSettings() {
  const SettingsWriteResult result = WriteSettingsFile(SettingsFilePath(), CollectSettings());
  if (!result.Ok) prompt_->ShowMessage(result.Message());
  if (result.Ok) RemoveOlderSettingsFile();
  return result.Ok;
}

// ---- player location, help, closing ------------------------------------------------------

void MainWindow::OnHelp() {
  const QString path = manualPath_.isEmpty() ? ManualPath() : manualPath_;
  // A desktop that cannot open the manual (no browser, no xdg-open): the program shows it.
  if (!openDocument_(path) && QFileInfo(path).isFile()) ManualWindow::ShowManual(path);
}

void MainWindow::OnAbout() { SplashWindow::ShowSplash(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  if (playerCommandRunning_) {
    // The command lets events run while it waits for the player; the window closes when
    // it is done, not under it.
    closeAfterPlayerCommand_ = true;
    event->ignore();
    return;
  }
  event->accept();
  if (closing_) return;
  closing_ = true;
  // A build in progress stops at its next event pass; the program ends right after.
  if (IsBuildRunning()) SetCancelFlag(true);
  SaveSettings();
  results_->Clear();
  playlist_->Clear();
  if (SplashWindow* splash = SplashWindow::Current()) splash->close();
  if (ManualWindow* manual = ManualWindow::Current()) manual->close();
  if (progressWindowUsed_) BuildProgressWindow::Instance().Hide();
  endProgram_();
}

}  // namespace norvik
