// The main window: its controls, menus and handlers built, their lay-out and the window's place.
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

// The client area: tells the window when its size changed, after the menu bar took its share.
class MainWindow::ClientWidget final : public QWidget {
 public:
  ClientWidget(QWidget* parent, std::function<void()> resized)
      : QWidget(parent), resized_(std::move(resized)) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (resized_) resized_();
  }

 private:
  std::function<void()> resized_;
};

namespace {

// The keyword backdrop: a rounded rectangle with a light-blue fill behind the keyword row.
class RoundedShape final : public QWidget {
 public:
  explicit RoundedShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = 2;
    const QRectF r = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(QColor(70, 120, 190), border));
    p.setBrush(QColor(205, 230, 255));
    p.drawRoundedRect(r, 10, 10);
  }
};

// The two lists take one row height from their first row (uniform heights, for 100,000
// rows and more). Measured on that row's own text it would change from search to search:
// Japanese text may come from a taller fallback font. Every row is as tall as one holding
// both Latin and Japanese letters.
class ListRowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem sample = option;
    initStyleOption(&sample, index);
    sample.text = QStringLiteral("Ag漢字かｶﾞ");  // Ag漢字かｶﾞ
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const QSize sampleSize =
        style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, QSize(), widget);
    size.setHeight(qMax(size.height(), sampleSize.height()));
    return size;
  }
};

// The height of one row of list (its delegate's, for a row of Latin and Japanese text).
int ListRowHeight(const QTreeView& list) {
  QStyleOptionViewItem option;
  option.initFrom(list.viewport());
  option.font = list.font();
  option.fontMetrics = QFontMetrics(list.font());
  option.features = QStyleOptionViewItem::HasDisplay;
  option.widget = &list;
  return list.itemDelegate()->sizeHint(option, QModelIndex()).height();
}

// The height of list at most maxHeight whose rows area holds whole rows: its frame, its
// header and its horizontal scroll bar (always shown) around them.
int WholeRowsHeight(const QTreeView& list, int maxHeight) {
  const int row = ListRowHeight(list);
  const int around = 2 * list.frameWidth() +
                     (list.isHeaderHidden() ? 0 : list.header()->sizeHint().height()) +
                     list.horizontalScrollBar()->sizeHint().height();
  if (row <= 0 || maxHeight - around < row) return maxHeight;
  return around + (maxHeight - around) / row * row;
}

enum class IconKind { SendToPlayer, Karaoke, AddToPlaylist };

QIcon MakeIcon(IconKind kind) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (kind) {
    case IconKind::SendToPlayer: {  // a play triangle with a note
      p.setPen(QPen(QColor(30, 90, 40), 1.5));
      p.setBrush(QColor(70, 190, 90));
      QPainterPath play;
      play.moveTo(4, 5);
      play.lineTo(22, 16);
      play.lineTo(4, 27);
      play.closeSubpath();
      p.drawPath(play);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(40, 60, 140));
      p.drawEllipse(QPointF(24, 25), 4, 3);
      p.drawRect(QRectF(27, 8, 2, 17));
      p.drawRect(QRectF(27, 8, 5, 3));
      break;
    }
    case IconKind::Karaoke: {  // a microphone
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(200, 60, 110));
      p.drawRoundedRect(QRectF(11, 2, 10, 16), 5, 5);
      p.setPen(QPen(QColor(60, 60, 70), 2));
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRectF(7, 6, 18, 16), 180 * 16, 180 * 16);
      p.drawLine(QPointF(16, 22), QPointF(16, 28));
      p.drawLine(QPointF(10, 29), QPointF(22, 29));
      break;
    }
    case IconKind::AddToPlaylist: {  // list lines with a plus
      p.setPen(QPen(QColor(60, 70, 90), 2.5, Qt::SolidLine, Qt::RoundCap));
      for (int i = 0; i < 4; ++i) p.drawLine(QPointF(3, 6 + i * 6), QPointF(18, 6 + i * 6));
      p.setPen(QPen(QColor(30, 140, 60), 3.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(25, 14), QPointF(25, 28));
      p.drawLine(QPointF(18, 21), QPointF(32, 21));
      break;
    }
  }
  return QIcon(pixmap);
}

const QString& ColourStyle(bool red) {
  static const QString lightRed = QStringLiteral(
      "QPushButton { background-color: #ffc4c4; border: 1px solid #b07070; border-radius: 3px; }"
      "QPushButton:pressed { background-color: #f09a9a; }"
      "QPushButton:focus { border: 2px solid #904040; }");
  static const QString lightBlue = QStringLiteral(
      "QPushButton { background-color: #c4e2ff; border: 1px solid #6d8fb8; border-radius: 3px; }"
      "QPushButton:pressed { background-color: #98c6f4; }"
      "QPushButton:default { border: 2px solid #3d6fa8; }"
      "QPushButton:disabled { color: #8090a0; background-color: #dde8f2; }");
  return red ? lightRed : lightBlue;
}

}  // namespace

MainWindow::~MainWindow() {
  // The controls are deleted after this object's members. What they signal meanwhile (the
  // keyword box losing the focus takes its text as an entry picked) must not reach the
  // handlers any more.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

QWidget* MainWindow::ClientArea() const { return client_; }

void MainWindow::BuildControls() {
  client_ = new ClientWidget(this, [this] { LayoutControls(); });
  client_->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(client_);
  client_->setMinimumSize(scale_.ToPixels(kDesignClientWidth, kDesignClientHeight));
  const auto place = [this](QWidget* w, const TwipsRect& r, const QString& name) {
    w->setObjectName(name);
    w->setGeometry(scale_.ToPixels(r));
  };

  driveList_ = new QComboBox(client_);
  place(driveList_, kDriveList, QStringLiteral("driveList"));

  folderModel_ = new QFileSystemModel(this);
  folderModel_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
  folderModel_->setReadOnly(true);
  folderTree_ = new QTreeView(client_);
  place(folderTree_, kFolderTree, QStringLiteral("folderTree"));
  folderTree_->setModel(folderModel_);
  folderTree_->setHeaderHidden(true);
  for (int c = 1; c < folderModel_->columnCount(); ++c) folderTree_->hideColumn(c);
  folderTree_->setUniformRowHeights(true);
  folderTree_->setSelectionMode(QAbstractItemView::SingleSelection);
  folderTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The tree is read in the background: show the current folder once its parents are there.
  // Until the user works in the tree, every part that arrives (and the sort that follows)
  // may move the current folder: keep it in view.
  connect(folderModel_, &QFileSystemModel::directoryLoaded, this, [this] {
    if (revealFolder_) RevealCurrentFolder();
  });
  connect(folderModel_, &QAbstractItemModel::layoutChanged, this, [this] {
    if (revealFolder_) RevealCurrentFolder();
  });
  folderTree_->viewport()->installEventFilter(this);
  folderTree_->installEventFilter(this);

  subfoldersCheck_ = new QCheckBox(QStringLiteral("サブフォルダも検索"), client_);
  place(subfoldersCheck_, kSubfoldersCheck, QStringLiteral("subfoldersCheck"));
  subfoldersCheck_->setChecked(true);
  foldingCheck_ = new QCheckBox(QStringLiteral("全半同一視"), client_);
  place(foldingCheck_, kFoldingCheck, QStringLiteral("foldingCheck"));
  foldingCheck_->setToolTip(QStringLiteral("全角半角を同一視して検索します"));
  foldingCheck_->setChecked(true);

  fieldFrame_ = new QGroupBox(QStringLiteral("選択項目"), client_);
  place(fieldFrame_, kFieldFrame, QStringLiteral("fieldFrame"));
  const std::array<QString, 5> fieldCaptions{QStringLiteral("Title"), QStringLiteral("Artist"),
                                             QStringLiteral("Album"), QStringLiteral("Comment"),
                                             QStringLiteral("File")};
  for (int field = 0; field < kDbFieldCount; ++field) {
    const QString& caption = fieldCaptions[static_cast<std::size_t>(field)];
    auto* box = new QCheckBox(caption, fieldFrame_);
    place(box, FieldCheckRect(field), QStringLiteral("fieldChecks[%1]").arg(caption));
    box->setChecked(field != kDbPath);
    fieldChecks_[static_cast<std::size_t>(field)] = box;
  }

  modeFrame_ = new QGroupBox(QStringLiteral("検索条件"), client_);
  place(modeFrame_, kModeFrame, QStringLiteral("modeFrame"));
  modePanel_ = new QWidget(modeFrame_);
  place(modePanel_, kModePanel, QStringLiteral("modePanel"));
  modeGroup_ = new QButtonGroup(this);
  const std::array<QString, 4> modeCaptions{QStringLiteral("完全一致"), QStringLiteral("前方一致"),
                                            QStringLiteral("後方一致"), QStringLiteral("部分一致")};
  const std::array<QLatin1String, 4> modeNames{QLatin1String("Exact"), QLatin1String("Prefix"),
                                               QLatin1String("Suffix"), QLatin1String("Partial")};
  for (std::size_t at = 0; at < kButtonModes.size(); ++at) {
    const MatchMode mode = kButtonModes[at];
    auto* button = new QRadioButton(modeCaptions[at], modePanel_);
    place(button, ModeButtonRect(mode), QStringLiteral("modeButtons[%1]").arg(modeNames[at]));
    modeGroup_->addButton(button, static_cast<int>(mode));
    modeButtons_[at] = button;
  }
  modeButtons(MatchMode::Partial)->setChecked(true);

  moveUpButton_ = new QPushButton(QStringLiteral("▲"), client_);
  place(moveUpButton_, kMoveUpButton, QStringLiteral("moveUpButton"));
  moveDownButton_ = new QPushButton(QStringLiteral("▼"), client_);
  place(moveDownButton_, kMoveDownButton, QStringLiteral("moveDownButton"));

  pane_ = std::make_unique<PlaylistPane>();
  playlist_ = &pane_->Model();
  playlistView_ = new QTreeView(client_);
  place(playlistView_, kPlaylistView, QStringLiteral("playlistView"));
  playlistView_->setModel(playlist_);
  playlistView_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Its six wide columns fit the pane only in the widest windows: the bar stays, so the rows
  // area keeps its height at every width.
  playlistView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  closeButton_ = new QPushButton(QStringLiteral("閉"), client_);
  place(closeButton_, kCloseButton, QStringLiteral("closeButton"));
  closeButton_->setToolTip(QStringLiteral("終了します"));
  closeButton_->setStyleSheet(ColourStyle(true));

  const auto pictureButton = [&](const QString& caption, IconKind icon) {
    auto* button = new QToolButton(client_);
    button->setText(caption);
    button->setIcon(MakeIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly
                                                 : Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(false);
    return button;
  };
  const ChosenPlayer player = PlayerFor(playerPath_);
  sendToPlayerButton_ = pictureButton(playertexts::SendToPlayerCaption(player), IconKind::SendToPlayer);
  place(sendToPlayerButton_, kSendToPlayerButton, QStringLiteral("sendToPlayerButton"));
  sendToPlayerButton_->setToolTip(playertexts::SendToPlayerToolTip(player));
  karaokeButton_ = pictureButton(QString(), IconKind::Karaoke);
  place(karaokeButton_, kKaraokeButton, QStringLiteral("karaokeButton"));
  karaokeButton_->setToolTip(playertexts::KaraokeToolTip(player));
  addToPlaylistButton_ =
      pictureButton(QStringLiteral("プレイリストに追加"), IconKind::AddToPlaylist);
  place(addToPlaylistButton_, kAddToPlaylistButton, QStringLiteral("addToPlaylistButton"));
  addToPlaylistButton_->setToolTip(
      QStringLiteral("選択したファイルをプレイリストエディタに追加します"));

  // The shape first, so the keyword row's controls lie above it.
  keywordBackdrop_ = new RoundedShape(client_);
  place(keywordBackdrop_, kKeywordBackdrop, QStringLiteral("keywordBackdrop"));
  keywordLabel_ = new QLabel(QStringLiteral("キーワード"), client_);
  place(keywordLabel_, kKeywordLabel, QStringLiteral("keywordLabel"));
  keywordLabel_->setAttribute(Qt::WA_TranslucentBackground);
  keywordBox_ = new QComboBox(client_);
  place(keywordBox_, kKeywordBox, QStringLiteral("keywordBox"));
  keywordBox_->setEditable(true);
  keywordBox_->setInsertPolicy(QComboBox::NoInsert);  // the history has rules of its own
  keywordBox_->setCompleter(nullptr);                 // and so has the completion
  keywordBox_->setMaxVisibleItems(20);
  comboAdapter_ = std::make_unique<ComboAdapter>(keywordBox_);
  searchButton_ = new QPushButton(QStringLiteral("検索"), client_);
  place(searchButton_, kSearchButton, QStringLiteral("searchButton"));
  searchButton_->setDefault(true);
  searchButton_->setStyleSheet(ColourStyle(false));
  narrowButton_ = new QPushButton(QStringLiteral("絞り込み"), client_);
  place(narrowButton_, kNarrowButton, QStringLiteral("narrowButton"));
  narrowButton_->setStyleSheet(ColourStyle(false));
  narrowButton_->hide();

  results_ = new ResultListModel(this);
  resultView_ = new QTreeView(client_);
  place(resultView_, kResultView, QStringLiteral("resultView"));
  resultView_->setModel(results_);
  resultView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  resultView_->setDragEnabled(true);
  resultView_->setDragDropMode(QAbstractItemView::DragOnly);
  resultView_->setDefaultDropAction(Qt::CopyAction);

  for (QTreeView* list : {resultView_, playlistView_}) {
    list->setItemDelegate(new ListRowDelegate(list));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);  // the result list may hold 100,000 rows and more
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsClickable(true);
  }

  // Buttons take Enter when they have the focus, as on the platform's dialogs; elsewhere
  // Enter goes to the default button, 検索.
  for (QCheckBox* box : fieldChecks_)
    box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
  for (QPushButton* b : {closeButton_, moveUpButton_, moveDownButton_, narrowButton_})
    b->setAutoDefault(true);
}

void MainWindow::BuildMenus() {
  QMenuBar* bar = menuBar();
  const auto item = [](QMenu* menu, const QString& text, const QString& name) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
  };
  applicationMenu_ = bar->addMenu(QStringLiteral("アプリケーション"));
  applicationMenu_->setObjectName(QStringLiteral("applicationMenu"));
  buildDatabaseAction_ = item(applicationMenu_, QStringLiteral("データベース作成"),
                              QStringLiteral("buildDatabaseAction"));
  rebuildDatabaseAction_ = item(applicationMenu_, dbtexts::RebuildCommandTitle(),
                                QStringLiteral("rebuildDatabaseAction"));
  csvExportAction_ =
      item(applicationMenu_, QStringLiteral("CSV書き出し"), QStringLiteral("csvExportAction"));
  csvImportAction_ =
      item(applicationMenu_, QStringLiteral("CSV読み込み"), QStringLiteral("csvImportAction"));
  csvImportAction_->setVisible(false);
  applicationMenu_->addSeparator();
  choosePlayerAction_ =
      item(applicationMenu_, playertexts::ChoosePlayerItem(PlayerFor(playerPath_)),
           QStringLiteral("choosePlayerAction"));
  applicationMenu_->addSeparator();
  quitAction_ = item(applicationMenu_, QStringLiteral("終了(&Q)"), QStringLiteral("quitAction"));

  playerMenu_ = bar->addMenu(playertexts::PlayerMenuTitle(PlayerFor(playerPath_)));
  playerMenu_->setObjectName(QStringLiteral("playerMenu"));
  item(playerMenu_, QStringLiteral("PLAY"), QStringLiteral("playAction"));
  item(playerMenu_, QStringLiteral("STOP"), QStringLiteral("stopAction"));
  item(playerMenu_, QStringLiteral("PAUSE"), QStringLiteral("pauseAction"));
  item(playerMenu_, QStringLiteral("Prev Track"), QStringLiteral("previousTrackAction"));
  item(playerMenu_, QStringLiteral("Next Track"), QStringLiteral("nextTrackAction"));

  otherMenu_ = bar->addMenu(QStringLiteral("その他"));
  otherMenu_->setObjectName(QStringLiteral("otherMenu"));
  testAction_ = item(otherMenu_, QStringLiteral("test"), QStringLiteral("testAction"));
  testAction_->setVisible(false);
  helpAction_ = item(otherMenu_, QStringLiteral("ヘルプ"), QStringLiteral("helpAction"));
  helpAction_->setShortcut(QKeySequence(Qt::Key_F1));
  helpAction_->setShortcutContext(Qt::ApplicationShortcut);
  aboutAction_ = item(otherMenu_, QStringLiteral("About.."), QStringLiteral("aboutAction"));

  // The pop-up menus live in the menu bar, hidden, as their commands' home.
  resultMenu_ = bar->addMenu(QStringLiteral("ポップアップ"));
  resultMenu_->setObjectName(QStringLiteral("resultMenu"));
  item(resultMenu_, QStringLiteral("ADD"), QStringLiteral("resultAddAction"));
  item(resultMenu_, QStringLiteral("NEW"), QStringLiteral("resultNewAction"));
  resultMenu_->addSeparator();
  item(resultMenu_, QStringLiteral("ADD+カラオケ再生"), QStringLiteral("resultAddKaraokeAction"));
  item(resultMenu_, QStringLiteral("NEW+カラオケ再生"), QStringLiteral("resultNewKaraokeAction"));
  resultMenu_->addSeparator();
  item(resultMenu_, QStringLiteral("プレイリストに追加"), QStringLiteral("resultToPlaylistAction"));
  resultMenu_->menuAction()->setVisible(false);

  playlistMenu_ = bar->addMenu(QStringLiteral("ポップアップ２"));
  playlistMenu_->setObjectName(QStringLiteral("playlistMenu"));
  item(playlistMenu_, QStringLiteral("ADD"), QStringLiteral("playlistAddAction"));
  item(playlistMenu_, QStringLiteral("NEW"), QStringLiteral("playlistNewAction"));
  item(playlistMenu_, QStringLiteral("プレイリストをクリア"),
       QStringLiteral("playlistClearAction"));
  playlistMenu_->addSeparator();
  item(playlistMenu_, QStringLiteral("ADD+カラオケ再生"),
       QStringLiteral("playlistAddKaraokeAction"));
  item(playlistMenu_, QStringLiteral("NEW+カラオケ再生"),
       QStringLiteral("playlistNewKaraokeAction"));
  playlistMenu_->addSeparator();
  item(playlistMenu_, QStringLiteral("プレイリストを保存..."), QStringLiteral("playlistSaveAction"));
  item(playlistMenu_, QStringLiteral("プレイリストを開く..."), QStringLiteral("playlistOpenAction"));
  playlistMenu_->menuAction()->setVisible(false);
}

void MainWindow::ConnectHandlers() {
  connect(driveList_, &QComboBox::currentIndexChanged, this,
          [this](int i) { OnDriveListChanged(i); });
  connect(folderTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { OnFolderTreeCurrentChanged(); });
  connect(subfoldersCheck_, &QCheckBox::clicked, this, [this] {
    subfoldersCheck_->setTristate(false);  // a greyed box from the settings goes back to on/off
    RequestRebuild();
  });
  connect(searchButton_, &QPushButton::clicked, this, [this] { RunSearch(SearchMode::NewSearch); });
  connect(narrowButton_, &QPushButton::clicked, this, [this] { RunSearch(SearchMode::Narrow); });
  connect(keywordBox_->lineEdit(), &QLineEdit::textEdited, this, [this] { OnKeywordEdited(); });
  connect(keywordBox_, &QComboBox::activated, this, [this](int i) {
    if (!keywordBoxLosingFocus_) completer_.EntryPicked(i);
  });
  keywordBox_->lineEdit()->installEventFilter(this);
  keywordBox_->installEventFilter(this);  // the combo box passes its focus-out to the line edit
  connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
  connect(quitAction_, &QAction::triggered, this, &QWidget::close);
  connect(choosePlayerAction_, &QAction::triggered, this, [this] { ChoosePlayer(); });
  connect(buildDatabaseAction_, &QAction::triggered, this, [this] { OnBuildDatabaseCommand(); });
  connect(rebuildDatabaseAction_, &QAction::triggered, this,
          [this] { OnBuildDatabaseCommand(true); });
  connect(csvExportAction_, &QAction::triggered, this, [this] { ExportCsv(); });
  connect(helpAction_, &QAction::triggered, this, [this] { OnHelp(); });
  connect(aboutAction_, &QAction::triggered, this, [this] { OnAbout(); });
  connect(resultView_->header(), &QHeaderView::sectionClicked, this,
          [this](int section) { OnColumnClicked(section); });
  connect(resultView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    resultMenu_->popup(resultView_->viewport()->mapToGlobal(pos));
  });
  connect(&BuildActivity::Instance(), &BuildActivity::RunningChanged, this,
          [this](bool running) { SetBuildRunning(running); });
  ConnectPlayerCommands();
}

void MainWindow::FillDriveList() {
  drives_ = ListDrives();
  const QSignalBlocker blocker(driveList_);
  driveList_->clear();
  for (const DriveEntry& d : drives_) driveList_->addItem(d.Text);
}

void MainWindow::SetDrivesForTesting(const QList<DriveEntry>& drives) {
  drives_ = drives;
  const QSignalBlocker blocker(driveList_);
  driveList_->clear();
  for (const DriveEntry& d : drives_) driveList_->addItem(d.Text);
  const int drive = DriveIndexForFolder(drives_, searchFolder_);
  driveList_->setCurrentIndex(drive);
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
  FitFontToWidth(sendToPlayerButton_);
  FitFontToWidth(addToPlaylistButton_);
  LayoutControls();  // the lists' rows at the UI font
  rebuildPending_ = true;
  CreateColumns();
  LoadSettings();
  // The saved database is reused: the first search should find it read already.
  if (!rebuildPending_) loader_.LoadFile(DatabasePathToRead());
  PlaceWindow();
  // Typing goes to the keyword box from the start.
  keywordBox_->setFocus(Qt::OtherFocusReason);
  if (playerPath_.isEmpty()) {
    prompt_->ShowMessage(playertexts::FirstStartMessage(PlayerFor(playerPath_)),
                         playertexts::FirstStartTitle());
    ChoosePlayer();
  }
}

void MainWindow::CreateColumns() {
  const auto widths = ResultColumnWidths(kResultView.Width);
  QHeaderView* h1 = resultView_->header();
  for (int c = 0; c < kResultColumnCount; ++c)
    h1->resizeSection(c, scale_.ToPixelsX(widths[static_cast<std::size_t>(c)]));
  const auto widths2 = PlaylistColumnWidths();
  QHeaderView* h2 = playlistView_->header();
  for (int c = 0; c < kResultColumnCount; ++c)
    h2->resizeSection(c, scale_.ToPixelsX(widths2[static_cast<std::size_t>(c)]));
}

void MainWindow::LayoutControls() {
  if (isMinimized()) return;
  const int w = scale_.ToTwipsX(client_->width()) + kDesignFrameWidth;
  const int h = scale_.ToTwipsY(client_->height()) + kDesignFrameHeight;
  const ResizedControls r = LayoutForOuterSize(w, h);
  resultView_->setGeometry(scale_.ToPixels(
      TwipsRect{kResultView.Left, kResultView.Top, r.ResultViewWidth, r.ResultViewHeight}));
  closeButton_->setGeometry(scale_.ToPixels(
      TwipsRect{r.CloseButtonLeft, kCloseButton.Top, kCloseButton.Width, kCloseButton.Height}));
  sendToPlayerButton_->setGeometry(
      scale_.ToPixels(TwipsRect{r.CloseButtonLeft, kSendToPlayerButton.Top,
                                kSendToPlayerButton.Width, kSendToPlayerButton.Height}));
  // The playlist's last row in sight is a whole one, not half under the scroll bar: the
  // pane is as high as the whole rows that its design height holds.
  QRect playlist = scale_.ToPixels(
      TwipsRect{kPlaylistView.Left, kPlaylistView.Top, r.PlaylistViewWidth, kPlaylistView.Height});
  playlist.setHeight(WholeRowsHeight(*playlistView_, playlist.height()));
  playlistView_->setGeometry(playlist);
}

// ---- folders -------------------------------------------------------------------------------

}  // namespace norvik
