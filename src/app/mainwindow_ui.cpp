// The main window.
#include "app/mainwindow_ui.h"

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

MainWindow::MainWindow(UserPrompt* prompt)
    : QMainWindow(nullptr), prompt_(prompt), scale_(TwipsScale::ForScreen()) {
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
  for (int mode = kMatchExact; mode <= kMatchPartial; ++mode) {
    const auto at = static_cast<std::size_t>(mode - kMatchExact);
    auto* button = new QRadioButton(modeCaptions[at], modePanel_);
    place(button, ModeButtonRect(mode), QStringLiteral("modeButtons[%1]").arg(modeNames[at]));
    modeGroup_->addButton(button, mode);
    modeButtons_[at] = button;
  }
  modeButtons(kMatchPartial)->setChecked(true);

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
  rebuildDatabaseAction_ = item(applicationMenu_, RebuildCommandTitle(),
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

void MainWindow::PlaceWindow() {
  switch (savedState_) {
    case 2:  // maximized: the saved size and place are not used
      showMaximized();
      break;
    case 0:
      SetOuterGeometryTwipsOnScreens(savedX_, savedY_, savedWidth_, savedHeight_);
      show();
      break;
    default: {  // minimized when closed: the design size, centred
      SetOuterGeometryTwips(0, 0, kMinOuterWidth, kMinOuterHeight);
      if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect a = screen->availableGeometry();
        move(a.x() + (a.width() - width()) / 2, a.y() + (a.height() - height()) / 2);
      }
      show();
      break;
    }
  }
  // Behind the splash, which stays in front.
  lower();
}

// ---- geometry ------------------------------------------------------------------------------

QSize MainWindow::OuterSizeTwips() const {
  const int menuHeight = menuBar()->isVisibleTo(this) ? menuBar()->heightForWidth(width()) : 0;
  const int clientHeight = height() - (menuHeight > 0 ? menuHeight : 0);
  return QSize(scale_.ToTwipsX(width()) + kDesignFrameWidth,
               scale_.ToTwipsY(clientHeight) + kDesignFrameHeight);
}

QPoint MainWindow::PositionTwips() const {
  return QPoint(scale_.ToTwipsX(pos().x()), scale_.ToTwipsY(pos().y()));
}

QSize MainWindow::PixelSizeForOuterTwips(int width, int height) const {
  const QSize client = scale_.ToPixels(ClampOuterWidth(width) - kDesignFrameWidth,
                                       ClampOuterHeight(height) - kDesignFrameHeight);
  int menuHeight = menuBar()->heightForWidth(client.width());
  if (menuHeight < 0) menuHeight = menuBar()->sizeHint().height();
  return QSize(client.width(), client.height() + menuHeight);
}

void MainWindow::SetOuterGeometryTwips(int left, int top, int width, int height) {
  resize(PixelSizeForOuterTwips(width, height));
  move(scale_.ToPixelsX(left), scale_.ToPixelsY(top));
}

void MainWindow::SetOuterGeometryTwipsOnScreens(int left, int top, int width, int height) {
  // The frame around the window (the place is the frame's top-left corner): the window
  // system's where it tells it before the window is shown, else the style's title bar and
  // border.
  if (windowHandle() == nullptr) create();
  QMargins frame;
  if (const QWindow* handle = windowHandle()) frame = handle->frameMargins();
  if (frame.top() <= 0) {
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    frame = QMargins(border, border + title, border, border);
  }
  QList<QRect> screens;
  if (const QScreen* primary = QGuiApplication::primaryScreen())
    screens.append(primary->availableGeometry());
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) screens.append(screen->availableGeometry());
  const QRect asked(QPoint(scale_.ToPixelsX(left), scale_.ToPixelsY(top)),
                    PixelSizeForOuterTwips(width, height).grownBy(frame));
  const QSize minimum = PixelSizeForOuterTwips(kMinOuterWidth, kMinOuterHeight).grownBy(frame);
  const QRect shown = FitToScreens(asked, frame.top(), screens, minimum);
  resize(shown.size().shrunkBy(frame));
  move(shown.topLeft());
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
  c.TextCompare = foldingCheck_->checkState() == Qt::Checked;
  c.MatchMode = kMatchNone;
  for (std::size_t i = 0; i < modeButtons_.size(); ++i) {
    if (modeButtons_[i]->isChecked()) {
      c.MatchMode = static_cast<int>(i) + 1;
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
  s.SubFolders = ValueOf(subfoldersCheck_);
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

void MainWindow::ChoosePlayer() {
  QString startFolder;
#ifndef Q_OS_WIN
  // The folder of the first of the table's players on PATH, else /usr/bin.
  const QStringList known = KnownPlayersOnPath();
  if (!known.isEmpty()) {
    startFolder = QFileInfo(known.first()).absolutePath();
  } else if (QFileInfo(QStringLiteral("/usr/bin")).isDir()) {
    startFolder = QStringLiteral("/usr/bin");
  }
#endif
  const ChosenPlayer player = PlayerFor(playerPath_);
  const QString chosen = prompt_->ChooseOpenFile(playertexts::LocatorTitle(player),
                                                 playertexts::LocatorFilter(), startFolder);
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
  playerHooks_.setBusy = [this](bool busy) {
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
