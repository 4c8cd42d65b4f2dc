// The main window.
#include "app/mainwindow_ui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeView>

#include "app/apptexts.h"
#include "app/mainlayout.h"
#include "app/manualwindow_ui.h"
#include "app/shellservices.h"
#include "app/splashwindow_ui.h"
#include "common/appinfo.h"
#include "common/twips_ui.h"
#include "common/userprompt_ui.h"
#include "db/buildprogresswindow_ui.h"
#include "db/buildcancel.h"
#include "db/filecontrol.h"
#include "export/csvexport_ui.h"
#include "player/playlistpane.h"
#include "search/resultlistmodel.h"

namespace norvik {

using namespace mainlayout;

// The keyword box as the completion sees it.
class MainWindow::ComboAdapter final : public CompletionBox {
 public:
  explicit ComboAdapter(QComboBox* box) : box_(box) {}
  QString Text() const override { return box_->lineEdit()->text(); }
  int Caret() const override { return box_->lineEdit()->cursorPosition(); }
  void ShowEntry(int index) override {
    if (index < 0 || index >= box_->count()) return;
    // Showing an entry is not typing: no change handlers.
    const QSignalBlocker blocker(box_);
    box_->setCurrentIndex(index);
    box_->lineEdit()->setText(box_->itemText(index));
  }
  void SetText(const QString& text) override { box_->lineEdit()->setText(text); }
  void Select(int start, int length) override {
    QLineEdit* edit = box_->lineEdit();
    if (length > 0) {
      edit->setSelection(start + length, -length);  // caret at start, tail selected
    } else {
      edit->setCursorPosition(start);
    }
  }

 private:
  QComboBox* box_;
};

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

}  // namespace

MainWindow::MainWindow(UserPrompt* prompt)
    : QMainWindow(nullptr), prompt_(prompt), scale_(ScreenTwipsScale()) {
  if (prompt_ == nullptr) {
    ownPrompt_ = std::make_unique<QtUserPrompt>(this);
    prompt_ = ownPrompt_.get();
  }
  core_ = std::make_unique<AppCore>(*prompt_);
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(AppTitle());
  // The controls are laid out for a 9-point font; the UI font changes only its family.
  QFont designFont = font();
  designFont.setPointSize(9);
  setFont(designFont);
  endProgram_ = [] { QCoreApplication::exit(0); };  // ends nested loops (dialogs) as well
  openDocument_ = [](const QString& path) { return OpenDocument(path); };

  const ChosenPlayer player = PlayerFor(PlayerPath());
  c_ = BuildMainControls(*this, scale_, player, [this] { LayoutControls(); });
  BuildMainMenus(*this, player, c_);
  pane_ = std::make_unique<PlaylistPane>();
  c_.PlaylistView->setModel(&pane_->Model());
  comboAdapter_ = std::make_unique<ComboAdapter>(c_.KeywordBox);
  ConnectHandlers();
  FillDriveList();

  // The folder lists start on the folder the program was started in.
  const QString start = NativeFolder(QDir::currentPath());
  const int drive = DriveIndexForFolder(drives_, start);
  if (drive >= 0) {
    const QSignalBlocker blocker(c_.DriveList);
    c_.DriveList->setCurrentIndex(drive);
  }
  SetSearchFolder(start);

  resize(scale_.ToPixels(kDesignClientWidth, kDesignClientHeight) +
         QSize(0, menuBar()->sizeHint().height()));
  LayoutControls();
}

MainWindow::~MainWindow() {
  // The controls are deleted after this object's members. What they signal meanwhile (the
  // keyword box losing the focus takes its text as an entry picked) must not reach the
  // handlers any more.
  for (QObject* child : findChildren<QObject*>())
    QObject::disconnect(child, nullptr, this, nullptr);
}

QWidget* MainWindow::ClientArea() const { return c_.Client; }

ResultListModel* MainWindow::Playlist() const { return &pane_->Model(); }

// ---- keyword box -------------------------------------------------------------------------

QStringList MainWindow::KeywordHistory() const {
  QStringList history;
  history.reserve(c_.KeywordBox->count());
  for (int i = 0; i < c_.KeywordBox->count(); ++i) history.append(c_.KeywordBox->itemText(i));
  return history;
}

void MainWindow::SetKeywordHistory(const QStringList& history) {
  QLineEdit* edit = c_.KeywordBox->lineEdit();
  const QString text = edit->text();
  const int caret = edit->cursorPosition();
  const QSignalBlocker blocker(c_.KeywordBox);
  const QSignalBlocker editBlocker(edit);
  c_.KeywordBox->clear();
  c_.KeywordBox->addItems(history);
  c_.KeywordBox->setCurrentIndex(-1);
  edit->setText(text);
  edit->setCursorPosition(caret);
}

void MainWindow::OnKeywordEdited() { completer_.TextChanged(*comboAdapter_, KeywordHistory()); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == c_.FolderTree || watched == c_.FolderTree->viewport()) &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel ||
       event->type() == QEvent::KeyPress)) {
    revealFolder_ = false;  // the user moves around the tree now
  }
  if ((watched == c_.KeywordBox || watched == c_.KeywordBox->lineEdit()) &&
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
  if ((watched == c_.KeywordBox || watched == c_.KeywordBox->lineEdit()) &&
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
        c_.SearchButton->click();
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
    c_.SearchButton->click();
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// ---- search --------------------------------------------------------------------------------

SearchCriteria MainWindow::Criteria() const {
  SearchCriteria c;
  for (std::size_t i = 0; i < c_.FieldChecks.size(); ++i)
    c.Fields[i] = c_.FieldChecks[i]->checkState() == Qt::Checked;  // a greyed box counts as off
  c.CompareFolded = c_.FoldingCheck->checkState() == Qt::Checked;
  c.Match = MatchMode::None;
  for (std::size_t i = 0; i < c_.ModeButtons.size(); ++i) {
    if (c_.ModeButtons[i]->isChecked()) {
      c.Match = kButtonModes[i];
      break;
    }
  }
  c.Keyword = c_.KeywordBox->lineEdit()->text();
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
  s.SubFolders = static_cast<SubFolderState>(ValueOf(c_.SubfoldersCheck));
  BuildProgressWindow& progress = BuildProgressWindow::Instance();
  progress.SetOwner(this);  // kept above this window, no task-bar entry of its own
  s.View = &progress;
  s.ProcessEvents = [] { QCoreApplication::processEvents(); };
  progressWindowUsed_ = true;
  return s;
}

void MainWindow::RunSearch(SearchMode mode) {
  if (IsBuildRunning()) return;  // the database is being rewritten
  QStringList history = KeywordHistory();
  if (AddToKeywordHistory(history, c_.KeywordBox->lineEdit()->text(),
                          completer_.CurrentEntry())) {
    SetKeywordHistory(history);
    completer_.ResetCurrentEntry();
  }

  SetBusy(true);
  repaint();
  c_.ResultView->hide();
  sortingOn_ = false;  // rows stay in the order they are added
  c_.ResultView->header()->setSortIndicatorShown(false);
  if (mode == SearchMode::NewSearch) c_.Results->Clear();

  RunPass(mode);
  c_.ResultView->show();
  SetBusy(false);
}

void MainWindow::RunPass(SearchMode mode) {
  const SearchPassResult result =
      core_->Search(mode, Criteria(), *c_.Results, [this] { return MakeBuildSettings(); });
  if (result.UnselectRows) {
    c_.ResultView->selectionModel()->clearSelection();
    c_.ResultView->selectionModel()->setCurrentIndex(QModelIndex(),
                                                     QItemSelectionModel::NoUpdate);
  }
  if (progressWindowUsed_) BuildProgressWindow::Instance().Hide();
  c_.NarrowButton->setVisible(c_.Results->RowCount() > 0);
}

void MainWindow::OnColumnClicked(int section) {
  const int old = sortColumn_;
  sortColumn_ = section;
  sortingOn_ = true;
  sortOrder_ = (old == section && sortOrder_ == Qt::AscendingOrder) ? Qt::DescendingOrder
                                                                    : Qt::AscendingOrder;
  c_.Results->sort(sortColumn_, sortOrder_);
  QHeaderView* header = c_.ResultView->header();
  header->setSortIndicator(sortColumn_, sortOrder_);
  header->setSortIndicatorShown(true);
}

void MainWindow::SetBuildRunning(bool running) {
  // Every command that opens the database waits for the build.
  c_.SearchButton->setEnabled(!running);
  c_.NarrowButton->setEnabled(!running);
  c_.BuildDatabaseAction->setEnabled(!running);
  c_.RebuildDatabaseAction->setEnabled(!running);
  c_.CsvExportAction->setEnabled(!running);
}

void MainWindow::OnBuildDatabaseCommand(bool full) {
  if (IsBuildRunning()) return;
  BuildSettings settings = MakeBuildSettings();
  settings.Full = full;
  core_->BuildCommand(std::move(settings), [this](bool busy) { SetBusy(busy); },
                      [this] { repaint(); });
}

// ---- CSV export ----------------------------------------------------------------------------

void MainWindow::ExportCsv() {
  if (IsBuildRunning()) return;  // the database is being rewritten
  CsvExportContext context;
  context.Parent = this;
  context.Prompt = prompt_;
  context.Remembered = &core_->Csv();
  context.Cache = &core_->Cache();
  context.FillCache = [this] { FillCacheForExport(); };
  // Paints the window on a large export; input waits until it is written.
  context.Hooks.ProcessEvents = [] {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  RunCsvExport(context);
}

void MainWindow::FillCacheForExport() {
  // Emptying the box is a change of its text: the typing completion sees it.
  c_.KeywordBox->lineEdit()->setText(QString());
  OnKeywordEdited();
  SetBusy(true);
  sortingOn_ = false;  // the pass appends rows in database order
  c_.ResultView->header()->setSortIndicatorShown(false);
  RunPass(SearchMode::NewSearch);
  SetBusy(false);
}

// ---- settings ------------------------------------------------------------------------------

Settings MainWindow::CollectSettings() const {
  Settings s;  // the player and the CSV choices are the core's
  s.SearchFolder = searchFolder_;
  s.Recursive = ValueOf(c_.SubfoldersCheck);
  const QSize outer = OuterSizeTwips();
  const QPoint position = PositionTwips();
  s.Width = outer.width();
  s.Height = outer.height();
  s.X = position.x();
  s.Y = position.y();
  s.WindowState = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
  for (std::size_t i = 0; i < c_.ModeButtons.size(); ++i)
    s.MatchModeButtons[i] = c_.ModeButtons[i]->isChecked();
  for (std::size_t i = 0; i < c_.FieldChecks.size(); ++i)
    s.FieldBoxes[i] = ValueOf(c_.FieldChecks[i]);
  s.FoldingBox = ValueOf(c_.FoldingCheck);
  s.KeywordHistory = KeywordHistory();
  return s;
}

void MainWindow::ApplySettings(const Settings& s) {
  SetPlayerPath(s.PlayerPath);
  SetCheckValue(c_.SubfoldersCheck, s.Recursive);
  saved_ = s;
  c_.ModeGroup->setExclusive(false);  // the file may turn every button off
  for (std::size_t i = 0; i < c_.ModeButtons.size(); ++i)
    c_.ModeButtons[i]->setChecked(s.MatchModeButtons[i]);
  c_.ModeGroup->setExclusive(true);
  for (std::size_t i = 0; i < c_.FieldChecks.size(); ++i)
    SetCheckValue(c_.FieldChecks[i], s.FieldBoxes[i]);
  SetCheckValue(c_.FoldingCheck, s.FoldingBox);
  SetKeywordHistory(s.KeywordHistory);
  completer_.ResetCurrentEntry();
}

void MainWindow::LoadSettings() {
  Settings s;
  const SettingsLoadResult result = core_->LoadSettings(s);
  // First start: defaults, the start folder, RebuildPending stays on.
  if (!result.Opened) return;
  ApplySettings(s);  // what was read before a failing line stays applied
  if (!result.Complete) return;

  // The saved folder: its drive first, then the folder (both raise their change handlers).
  if (!s.SearchFolder.isEmpty()) {
    // A drive that cannot be chosen stops the loading here, without the drive list's
    // message: the drive list keeps its drive.
    const int drive = DriveIndexForFolder(drives_, s.SearchFolder);
    if (drive < 0 || !DriveReady(drives_[drive])) return;
    c_.DriveList->setCurrentIndex(drive);
    if (!SetSearchFolder(s.SearchFolder)) return;
  }
  core_->DecideRebuildFor(searchFolder_);
}

bool MainWindow::SaveSettings() { return core_->SaveSettings(CollectSettings()).Ok; }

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
  if (IsBuildRunning()) CancelRunningBuild();
  SaveSettings();
  c_.Results->Clear();
  pane_->Model().Clear();
  if (SplashWindow* splash = SplashWindow::Current()) splash->close();
  if (ManualWindow* manual = ManualWindow::Current()) manual->close();
  if (progressWindowUsed_) BuildProgressWindow::Instance().Hide();
  endProgram_();
}

}  // namespace norvik
