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
#include <QScreen>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>

#include "app/apptexts.h"
#include "app/splashwindow_ui.h"
#include "app/mainlayout.h"
#include "app/shellservices.h"
#include "common/appinfo.h"
#include "common/uifont_ui.h"
#include "common/userprompt_ui.h"
#include "db/build.h"
#include "db/cancelflag.h"
#include "db/filecontrol.h"
#include "db/buildprogresswindow_ui.h"
#include "search/resultlistmodel.h"

namespace norvik {

using namespace mainlayout;

// The client area: tells the window when its size changed, after the menu bar took its share.
class MainForm::ClientWidget final : public QWidget {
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
class MainForm::ComboAdapter final : public CompletionBox {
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

// Shape1: a rounded rectangle with a light-blue fill behind the keyword row.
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

MainForm::MainForm(UserPrompt* prompt)
    : QMainWindow(nullptr), prompt_(prompt), scale_(TwipsScale::ForScreen()) {
  if (prompt_ == nullptr) {
    ownPrompt_ = std::make_unique<QtUserPrompt>(this);
    prompt_ = ownPrompt_.get();
  }
  setObjectName(QStringLiteral("MainForm"));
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
    const QSignalBlocker blocker(drive1_);
    drive1_->setCurrentIndex(drive);
  }
  SetDir1Folder(start);

  resize(scale_.ToPixels(kDesignClientWidth, kDesignClientHeight) +
         QSize(0, menuBar()->sizeHint().height()));
  LayoutControls();
}

MainForm::~MainForm() = default;

QWidget* MainForm::ClientArea() const { return client_; }

void MainForm::BuildControls() {
  client_ = new ClientWidget(this, [this] { LayoutControls(); });
  client_->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(client_);
  client_->setMinimumSize(scale_.ToPixels(kDesignClientWidth, kDesignClientHeight));
  const auto place = [this](QWidget* w, const TwipsRect& r, const QString& name) {
    w->setObjectName(name);
    w->setGeometry(scale_.ToPixels(r));
  };

  drive1_ = new QComboBox(client_);
  place(drive1_, kDrive1, QStringLiteral("Drive1"));

  dirModel_ = new QFileSystemModel(this);
  dirModel_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
  dirModel_->setReadOnly(true);
  dir1_ = new QTreeView(client_);
  place(dir1_, kDir1, QStringLiteral("Dir1"));
  dir1_->setModel(dirModel_);
  dir1_->setHeaderHidden(true);
  for (int c = 1; c < dirModel_->columnCount(); ++c) dir1_->hideColumn(c);
  dir1_->setUniformRowHeights(true);
  dir1_->setSelectionMode(QAbstractItemView::SingleSelection);
  dir1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The tree is read in the background: show the current folder once its parents are there.
  // Until the user works in the tree, every part that arrives (and the sort that follows)
  // may move the current folder: keep it in view.
  connect(dirModel_, &QFileSystemModel::directoryLoaded, this, [this] {
    if (revealDir1_) RevealDir1Current();
  });
  connect(dirModel_, &QAbstractItemModel::layoutChanged, this, [this] {
    if (revealDir1_) RevealDir1Current();
  });
  dir1_->viewport()->installEventFilter(this);
  dir1_->installEventFilter(this);

  check5_ = new QCheckBox(QStringLiteral("サブフォルダも検索"), client_);
  place(check5_, kCheck5, QStringLiteral("Check5"));
  check5_->setChecked(true);
  check6_ = new QCheckBox(QStringLiteral("全半同一視"), client_);
  place(check6_, kCheck6, QStringLiteral("Check6"));
  check6_->setToolTip(QStringLiteral("全角半角を同一視して検索します"));
  check6_->setChecked(true);

  fieldFrame_ = new QGroupBox(QStringLiteral("選択項目"), client_);
  place(fieldFrame_, kFieldFrame, QStringLiteral("Frame1"));
  const std::array<QString, 5> fieldCaptions{QStringLiteral("Title"), QStringLiteral("Artist"),
                                             QStringLiteral("Album"), QStringLiteral("Comment"),
                                             QStringLiteral("File")};
  for (int i = 1; i <= 5; ++i) {
    auto* box = new QCheckBox(fieldCaptions[static_cast<std::size_t>(i - 1)], fieldFrame_);
    place(box, Check1Rect(i), QStringLiteral("Check1(%1)").arg(i));
    box->setChecked(i <= 4);
    check1_[static_cast<std::size_t>(i - 1)] = box;
  }

  modeFrame_ = new QGroupBox(QStringLiteral("検索条件"), client_);
  place(modeFrame_, kModeFrame, QStringLiteral("Frame2"));
  optionPanel_ = new QWidget(modeFrame_);
  place(optionPanel_, kModePanel, QStringLiteral("Picture1"));
  optionGroup_ = new QButtonGroup(this);
  const std::array<QString, 4> modeCaptions{QStringLiteral("完全一致"), QStringLiteral("前方一致"),
                                            QStringLiteral("後方一致"), QStringLiteral("部分一致")};
  for (int i = 1; i <= 4; ++i) {
    auto* button = new QRadioButton(modeCaptions[static_cast<std::size_t>(i - 1)], optionPanel_);
    place(button, Option1Rect(i), QStringLiteral("Option1(%1)").arg(i));
    optionGroup_->addButton(button, i);
    option1_[static_cast<std::size_t>(i - 1)] = button;
  }
  option1_[3]->setChecked(true);

  upButton_ = new QPushButton(QStringLiteral("▲"), client_);
  place(upButton_, kUpButton, QStringLiteral("UP_button"));
  downButton_ = new QPushButton(QStringLiteral("▼"), client_);
  place(downButton_, kDownButton, QStringLiteral("DOWN_button"));

  playlist_ = new ResultListModel(this);
  listView2_ = new QTreeView(client_);
  place(listView2_, kListView2, QStringLiteral("ListView2"));
  listView2_->setModel(playlist_);
  listView2_->setSelectionMode(QAbstractItemView::SingleSelection);

  command1_ = new QPushButton(QStringLiteral("閉"), client_);
  place(command1_, kCommand1, QStringLiteral("Command1"));
  command1_->setToolTip(QStringLiteral("終了します"));
  command1_->setStyleSheet(ColourStyle(true));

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
  command5_ = pictureButton(QStringLiteral("WINAMPへ"), IconKind::SendToPlayer);
  place(command5_, kCommand5, QStringLiteral("Command5"));
  command5_->setToolTip(QStringLiteral("プレイリストの内容をＷｉｎａｍｐに送信します"));
  command6_ = pictureButton(QString(), IconKind::Karaoke);
  place(command6_, kCommand6, QStringLiteral("Command6"));
  command6_->setToolTip(QStringLiteral("Quillo's Plug-in の カラオケモードで再生を開始"));
  command2_ = pictureButton(QStringLiteral("プレイリストに追加"), IconKind::AddToPlaylist);
  place(command2_, kCommand2, QStringLiteral("Command2"));
  command2_->setToolTip(QStringLiteral("選択したファイルをプレイリストエディタに追加します"));
  QFont smaller = command2_->font();  // its caption is long for the button's width
  smaller.setPointSize(8);
  command2_->setFont(smaller);

  // The shape first, so the keyword row's controls lie above it.
  shape1_ = new RoundedShape(client_);
  place(shape1_, kShape1, QStringLiteral("Shape1"));
  label1_ = new QLabel(QStringLiteral("キーワード"), client_);
  place(label1_, kLabel1, QStringLiteral("Label1"));
  label1_->setAttribute(Qt::WA_TranslucentBackground);
  combo1_ = new QComboBox(client_);
  place(combo1_, kCombo1, QStringLiteral("Combo1"));
  combo1_->setEditable(true);
  combo1_->setInsertPolicy(QComboBox::NoInsert);  // the history has rules of its own
  combo1_->setCompleter(nullptr);                 // and so has the completion
  combo1_->setMaxVisibleItems(20);
  comboAdapter_ = std::make_unique<ComboAdapter>(combo1_);
  command3_ = new QPushButton(QStringLiteral("検索"), client_);
  place(command3_, kCommand3, QStringLiteral("Command3"));
  command3_->setDefault(true);
  command3_->setStyleSheet(ColourStyle(false));
  command4_ = new QPushButton(QStringLiteral("絞り込み"), client_);
  place(command4_, kCommand4, QStringLiteral("Command4"));
  command4_->setStyleSheet(ColourStyle(false));
  command4_->hide();

  results_ = new ResultListModel(this);
  listView1_ = new QTreeView(client_);
  place(listView1_, kListView1, QStringLiteral("ListView1"));
  listView1_->setModel(results_);
  listView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listView1_->setDragEnabled(true);
  listView1_->setDragDropMode(QAbstractItemView::DragOnly);
  listView1_->setDefaultDropAction(Qt::CopyAction);

  for (QTreeView* list : {listView1_, listView2_}) {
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
  for (QCheckBox* box : check1_) box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
  for (QPushButton* b : {command1_, upButton_, downButton_, command4_}) b->setAutoDefault(true);
}

void MainForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  const auto item = [](QMenu* menu, const QString& text, const QString& name) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
  };
  menuApplication_ = bar->addMenu(QStringLiteral("アプリケーション"));
  menuApplication_->setObjectName(QStringLiteral("m1"));
  actBuild_ = item(menuApplication_, QStringLiteral("データベース作成"), QStringLiteral("mMakeDb"));
  actCsvExport_ = item(menuApplication_, QStringLiteral("CSV書き出し"), QStringLiteral("mCsvOut"));
  actCsvImport_ = item(menuApplication_, QStringLiteral("CSV読み込み"), QStringLiteral("mCsvIn"));
  actCsvImport_->setVisible(false);
  menuApplication_->addSeparator();
  actSetWinAmp_ = item(menuApplication_, QStringLiteral("WINAMPの指定"), QStringLiteral("setWinAmp"));
  menuApplication_->addSeparator();
  actQuit_ = item(menuApplication_, QStringLiteral("終了(&Q)"), QStringLiteral("m100"));

  menuWinamp_ = bar->addMenu(QStringLiteral("WinAMP"));
  menuWinamp_->setObjectName(QStringLiteral("mWinamp"));
  for (const QString& t : {QStringLiteral("PLAY"), QStringLiteral("STOP"), QStringLiteral("PAUSE"),
                           QStringLiteral("Prev Track"), QStringLiteral("Next Track")})
    item(menuWinamp_, t, QStringLiteral("mWinamp") + QString(t).remove(QLatin1Char(' ')));

  menuOther_ = bar->addMenu(QStringLiteral("その他"));
  menuOther_->setObjectName(QStringLiteral("m2"));
  actTest_ = item(menuOther_, QStringLiteral("test"), QStringLiteral("mTest"));
  actTest_->setVisible(false);
  actHelp_ = item(menuOther_, QStringLiteral("ヘルプ"), QStringLiteral("m21"));
  actHelp_->setShortcut(QKeySequence(Qt::Key_F1));
  actHelp_->setShortcutContext(Qt::ApplicationShortcut);
  actAbout_ = item(menuOther_, QStringLiteral("About.."), QStringLiteral("m23"));

  // The pop-up menus live in the menu bar, hidden, as their commands' home.
  li1popup_ = bar->addMenu(QStringLiteral("ポップアップ"));
  li1popup_->setObjectName(QStringLiteral("li1popup"));
  item(li1popup_, QStringLiteral("ADD"), QStringLiteral("li1Add"));
  item(li1popup_, QStringLiteral("NEW"), QStringLiteral("li1New"));
  li1popup_->addSeparator();
  item(li1popup_, QStringLiteral("ADD+カラオケ再生"), QStringLiteral("li1AddKaraoke"));
  item(li1popup_, QStringLiteral("NEW+カラオケ再生"), QStringLiteral("li1NewKaraoke"));
  li1popup_->addSeparator();
  item(li1popup_, QStringLiteral("プレイリストに追加"), QStringLiteral("li1ToPlaylist"));
  li1popup_->menuAction()->setVisible(false);

  li2popup_ = bar->addMenu(QStringLiteral("ポップアップ２"));
  li2popup_->setObjectName(QStringLiteral("li2popup"));
  item(li2popup_, QStringLiteral("ADD"), QStringLiteral("li2Add"));
  item(li2popup_, QStringLiteral("NEW"), QStringLiteral("li2New"));
  item(li2popup_, QStringLiteral("プレイリストをクリア"), QStringLiteral("li2Clear"));
  li2popup_->addSeparator();
  item(li2popup_, QStringLiteral("ADD+カラオケ再生"), QStringLiteral("li2AddKaraoke"));
  item(li2popup_, QStringLiteral("NEW+カラオケ再生"), QStringLiteral("li2NewKaraoke"));
  li2popup_->menuAction()->setVisible(false);
}

void MainForm::ConnectHandlers() {
  connect(drive1_, &QComboBox::currentIndexChanged, this, [this](int i) { OnDrive1Changed(i); });
  connect(dir1_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { OnDir1CurrentChanged(); });
  connect(check5_, &QCheckBox::clicked, this, [this] {
    check5_->setTristate(false);  // a greyed box from the settings goes back to on/off
    RequestRebuild();
  });
  connect(command3_, &QPushButton::clicked, this, [this] { RunSearch(SearchMode::NewSearch); });
  connect(command4_, &QPushButton::clicked, this, [this] { RunSearch(SearchMode::Narrow); });
  connect(combo1_->lineEdit(), &QLineEdit::textEdited, this, [this] { OnCombo1Edited(); });
  connect(combo1_, &QComboBox::activated, this, [this](int i) {
    if (!combo1LosingFocus_) completer_.EntryPicked(i);
  });
  combo1_->lineEdit()->installEventFilter(this);
  combo1_->installEventFilter(this);  // the combo box passes its focus-out to the line edit
  connect(command1_, &QPushButton::clicked, this, &QWidget::close);
  connect(actQuit_, &QAction::triggered, this, &QWidget::close);
  connect(actSetWinAmp_, &QAction::triggered, this, [this] { SetWinAmp(); });
  connect(actBuild_, &QAction::triggered, this, [this] { OnBuildDatabaseCommand(); });
  connect(actHelp_, &QAction::triggered, this, [this] { OnHelp(); });
  connect(actAbout_, &QAction::triggered, this, [this] { OnAbout(); });
  connect(listView1_->header(), &QHeaderView::sectionClicked, this,
          [this](int section) { OnColumnClicked(section); });
  connect(listView1_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    li1popup_->popup(listView1_->viewport()->mapToGlobal(pos));
  });
  connect(listView2_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    li2popup_->popup(listView2_->viewport()->mapToGlobal(pos));
  });
  connect(&BuildActivity::Instance(), &BuildActivity::RunningChanged, this,
          [this](bool running) { SetBuildRunning(running); });
}

void MainForm::FillDriveList() {
  drives_ = ListDrives();
  const QSignalBlocker blocker(drive1_);
  drive1_->clear();
  for (const DriveEntry& d : drives_) drive1_->addItem(d.Text);
}

void MainForm::SetDrivesForTesting(const QList<DriveEntry>& drives) {
  drives_ = drives;
  const QSignalBlocker blocker(drive1_);
  drive1_->clear();
  for (const DriveEntry& d : drives_) drive1_->addItem(d.Text);
  const int drive = DriveIndexForFolder(drives_, dir1Folder_);
  drive1_->setCurrentIndex(drive);
}

// ---- start -------------------------------------------------------------------------------

void MainForm::Start() {
  started_ = true;
  if (showSplash_) {
    // The window goes behind the splash below; once the splash has gone it comes to the
    // front again, instead of staying behind other programs' windows.
    connect(Form1::ShowForm1(), &QObject::destroyed, this, [this] {
      if (closing_) return;
      raise();
      activateWindow();
    });
  }
  ApplyFont(this);
  rebuildPending_ = true;
  CreateColumns();
  LoadSettings();
  PlaceWindow();
  // Typing goes to the keyword box from the start.
  combo1_->setFocus(Qt::OtherFocusReason);
  if (winampPath_.isEmpty()) {
    prompt_->ShowMessage(apptexts::FirstStartMessage(), apptexts::FirstStartTitle());
    SetWinAmp();
  }
}

void MainForm::CreateColumns() {
  const auto widths = ResultColumnWidths(kListView1.Width);
  QHeaderView* h1 = listView1_->header();
  for (int c = 0; c < kResultColumnCount; ++c)
    h1->resizeSection(c, scale_.ToPixelsX(widths[static_cast<std::size_t>(c)]));
  const auto widths2 = PlaylistColumnWidths();
  QHeaderView* h2 = listView2_->header();
  for (int c = 0; c < kResultColumnCount; ++c)
    h2->resizeSection(c, scale_.ToPixelsX(widths2[static_cast<std::size_t>(c)]));
}

void MainForm::PlaceWindow() {
  switch (savedState_) {
    case 2:  // maximized: the saved size and place are not used
      showMaximized();
      break;
    case 0:
      SetOuterGeometryTwips(savedX_, savedY_, savedWidth_, savedHeight_);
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

QSize MainForm::OuterSizeTwips() const {
  const int menuHeight = menuBar()->isVisibleTo(this) ? menuBar()->heightForWidth(width()) : 0;
  const int clientHeight = height() - (menuHeight > 0 ? menuHeight : 0);
  return QSize(scale_.ToTwipsX(width()) + kDesignFrameWidth,
               scale_.ToTwipsY(clientHeight) + kDesignFrameHeight);
}

QPoint MainForm::PositionTwips() const {
  return QPoint(scale_.ToTwipsX(pos().x()), scale_.ToTwipsY(pos().y()));
}

void MainForm::SetOuterGeometryTwips(int left, int top, int width, int height) {
  const QSize client = scale_.ToPixels(ClampOuterWidth(width) - kDesignFrameWidth,
                                       ClampOuterHeight(height) - kDesignFrameHeight);
  int menuHeight = menuBar()->heightForWidth(client.width());
  if (menuHeight < 0) menuHeight = menuBar()->sizeHint().height();
  resize(client.width(), client.height() + menuHeight);
  move(scale_.ToPixelsX(left), scale_.ToPixelsY(top));
}

void MainForm::LayoutControls() {
  if (isMinimized()) return;
  const int w = scale_.ToTwipsX(client_->width()) + kDesignFrameWidth;
  const int h = scale_.ToTwipsY(client_->height()) + kDesignFrameHeight;
  const ResizedControls r = LayoutForOuterSize(w, h);
  listView1_->setGeometry(scale_.ToPixels(
      TwipsRect{kListView1.Left, kListView1.Top, r.ListView1Width, r.ListView1Height}));
  command1_->setGeometry(
      scale_.ToPixels(TwipsRect{r.Command1Left, kCommand1.Top, kCommand1.Width, kCommand1.Height}));
  command5_->setGeometry(
      scale_.ToPixels(TwipsRect{r.Command1Left, kCommand5.Top, kCommand5.Width, kCommand5.Height}));
  listView2_->setGeometry(
      scale_.ToPixels(TwipsRect{kListView2.Left, kListView2.Top, r.ListView2Width, kListView2.Height}));
}

// ---- folders -------------------------------------------------------------------------------

bool MainForm::SetDir1Folder(const QString& folder) {
  if (folder.isEmpty()) return false;
  const QFileInfo info(folder);
  if (!info.isDir()) return false;
  const QString path = NativeFolder(folder);
  const int drive = DriveIndexForFolder(drives_, path);
  const QString root = drive >= 0 ? drives_[drive].Root : QDir::toNativeSeparators(QDir::rootPath());
  const bool changed = path != dir1Folder_;
  settingDir1_ = true;
  if (root != dirTreeRoot_) {
    dirTreeRoot_ = root;
    dirModel_->setRootPath(QDir::fromNativeSeparators(root));
    dir1_->setRootIndex(dirModel_->index(QDir::fromNativeSeparators(root)));
  }
  const QModelIndex index = dirModel_->index(QDir::fromNativeSeparators(path));
  if (index.isValid()) {
    dir1_->setCurrentIndex(index);
    revealDir1_ = true;
    RevealDir1Current();
  } else {
    dir1_->clearSelection();  // e.g. a hidden folder: held, though the tree does not show it
  }
  settingDir1_ = false;
  dir1Folder_ = path;
  driveFolders_.insert(root, path);
  if (changed) OnDir1Changed();
  return true;
}

void MainForm::RevealDir1Current() {
  const QModelIndex current = dir1_->currentIndex();
  if (!current.isValid()) return;
  for (QModelIndex p = current.parent(); p.isValid() && p != dir1_->rootIndex(); p = p.parent())
    dir1_->expand(p);
  dir1_->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

void MainForm::OnDir1CurrentChanged() {
  if (settingDir1_) return;
  const QModelIndex current = dir1_->currentIndex();
  if (!current.isValid()) return;
  const QString path = QDir::toNativeSeparators(dirModel_->filePath(current));
  if (path.isEmpty() || path == dir1Folder_) return;
  dir1Folder_ = path;
  driveFolders_.insert(dirTreeRoot_, path);
  OnDir1Changed();
}

void MainForm::OnDir1Changed() {
  // The rows shown belong to the old folder's database; the next search rebuilds.
  RequestRebuild();
  command4_->hide();
}

void MainForm::OnDrive1Changed(int index) {
  if (index < 0 || index >= drives_.size()) return;
  const DriveEntry& drive = drives_[index];
  if (!DriveReady(drive)) {
    prompt_->ShowMessage(drive.Text + apptexts::DriveNotReadySuffix());
    return;  // Dir1 stays; Drive1 keeps showing the drive that failed
  }
  QString folder = driveFolders_.value(drive.Root, drive.Root);
  if (!QFileInfo(folder).isDir()) folder = drive.Root;
  if (!SetDir1Folder(folder)) {
    prompt_->ShowMessage(apptexts::ErrorNumberMessage(apptexts::kPathNotFoundError,
                                                      apptexts::PathNotFoundDescription()));
  }
}

// ---- keyword box -------------------------------------------------------------------------

QStringList MainForm::KeywordHistory() const {
  QStringList history;
  history.reserve(combo1_->count());
  for (int i = 0; i < combo1_->count(); ++i) history.append(combo1_->itemText(i));
  return history;
}

void MainForm::SetKeywordHistory(const QStringList& history) {
  QLineEdit* edit = combo1_->lineEdit();
  const QString text = edit->text();
  const int caret = edit->cursorPosition();
  const QSignalBlocker blocker(combo1_);
  const QSignalBlocker editBlocker(edit);
  combo1_->clear();
  combo1_->addItems(history);
  combo1_->setCurrentIndex(-1);
  edit->setText(text);
  edit->setCursorPosition(caret);
}

void MainForm::OnCombo1Edited() { completer_.TextChanged(*comboAdapter_, KeywordHistory()); }

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == dir1_ || watched == dir1_->viewport()) &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel ||
       event->type() == QEvent::KeyPress)) {
    revealDir1_ = false;  // the user moves around the tree now
  }
  if ((watched == combo1_ || watched == combo1_->lineEdit()) &&
      event->type() == QEvent::FocusOut && !combo1LosingFocus_) {
    // Leaving the box, QComboBox takes a text that equals an entry as that entry picked
    // (activated); the user picked nothing, so the history rule must not see a current entry.
    combo1LosingFocus_ = true;
    QCoreApplication::sendEvent(watched, event);
    combo1LosingFocus_ = false;
    return true;
  }
  if (watched == combo1_->lineEdit() && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Delete:
      case Qt::Key_Backspace:
        completer_.DeletionKeyPressed();
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        command3_->click();  // the default button
        return true;
      default:
        break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainForm::keyPressEvent(QKeyEvent* event) {
  // The keypad's Enter comes with the keypad modifier.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    command3_->click();
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// ---- search --------------------------------------------------------------------------------

SearchCriteria MainForm::Criteria() const {
  SearchCriteria c;
  for (std::size_t i = 0; i < check1_.size(); ++i)
    c.Fields[i] = check1_[i]->checkState() == Qt::Checked;  // a greyed box counts as off
  c.TextCompare = check6_->checkState() == Qt::Checked;
  c.MatchMode = kMatchNone;
  for (std::size_t i = 0; i < option1_.size(); ++i) {
    if (option1_[i]->isChecked()) {
      c.MatchMode = static_cast<int>(i) + 1;
      break;
    }
  }
  c.Keyword = combo1_->lineEdit()->text();
  return c;
}

void MainForm::SetBusy(bool busy) {
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

BuildSettings MainForm::MakeBuildSettings() {
  BuildSettings s;
  s.Folder = dir1Folder_;
  s.SubFolders = ValueOf(check5_);
  s.DatabasePath = DatabasePath();
  s.View = &Form3::Instance();
  s.ProcessEvents = [] { QCoreApplication::processEvents(); };
  s.Prompt = prompt_;
  s.DiscardCache = [this] { cache_.Discard(); };
  form3Used_ = true;
  return s;
}

void MainForm::RunBuild() {
  const quint64 requests = rebuildRequests_;
  BuildEnded(BuildDatabase(MakeBuildSettings()), requests);
}

void MainForm::RequestRebuild() {
  rebuildPending_ = true;
  ++rebuildRequests_;
}

void MainForm::BuildEnded(BuildOutcome outcome, quint64 requestsAtStart) {
  if (outcome == BuildOutcome::Completed && rebuildRequests_ == requestsAtStart)
    rebuildPending_ = false;
}

void MainForm::RunSearch(SearchMode mode) {
  if (IsBuildRunning()) return;  // the database is being rewritten
  QStringList history = KeywordHistory();
  if (AddToKeywordHistory(history, combo1_->lineEdit()->text(), completer_.CurrentEntry())) {
    SetKeywordHistory(history);
    completer_.ResetCurrentEntry();
  }

  SetBusy(true);
  repaint();
  listView1_->hide();
  sortingOn_ = false;  // rows stay in the order they are added
  listView1_->header()->setSortIndicatorShown(false);
  if (mode == SearchMode::NewSearch) results_->Clear();

  const SearchCriteria criteria = Criteria();
  SearchContext context;
  context.DatabasePath = DatabasePath();
  context.RebuildPending = rebuildPending_;
  context.BuildDatabase = [this] { RunBuild(); };
  context.Cache = &cache_;
  context.Results = results_;
  const SearchPassResult result = SearchDatabase(mode, criteria, context);
  if (result.UnselectRows) {
    listView1_->selectionModel()->clearSelection();
    listView1_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }

  if (form3Used_) Form3::Instance().Hide();
  command4_->setVisible(results_->RowCount() > 0);
  listView1_->show();
  SetBusy(false);
}

void MainForm::OnColumnClicked(int section) {
  const int old = sortColumn_;
  sortColumn_ = section;
  sortingOn_ = true;
  sortOrder_ = (old == section && sortOrder_ == Qt::AscendingOrder) ? Qt::DescendingOrder
                                                                     : Qt::AscendingOrder;
  results_->sort(sortColumn_, sortOrder_);
  QHeaderView* header = listView1_->header();
  header->setSortIndicator(sortColumn_, sortOrder_);
  header->setSortIndicatorShown(true);
}

void MainForm::SetBuildRunning(bool running) {
  // Every command that opens the database waits for the build.
  for (QWidget* w : {static_cast<QWidget*>(command3_), static_cast<QWidget*>(command4_)})
    w->setEnabled(!running);
  actBuild_->setEnabled(!running);
  actCsvExport_->setEnabled(!running);
}

void MainForm::OnBuildDatabaseCommand() {
  if (IsBuildRunning()) return;
  const quint64 requests = rebuildRequests_;
  const std::optional<BuildOutcome> outcome = RunBuildCommand(
      MakeBuildSettings(), [this](bool busy) { SetBusy(busy); }, [this] { repaint(); });
  if (outcome) BuildEnded(*outcome, requests);
}

// ---- settings ------------------------------------------------------------------------------

Settings MainForm::CollectSettings() const {
  Settings s;
  s.WinampPath = winampPath_;
  s.SearchFolder = dir1Folder_;
  s.Recursive = ValueOf(check5_);
  const QSize outer = OuterSizeTwips();
  const QPoint position = PositionTwips();
  s.Width = outer.width();
  s.Height = outer.height();
  s.X = position.x();
  s.Y = position.y();
  s.WState = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
  for (std::size_t i = 0; i < option1_.size(); ++i) s.OpValue[i] = option1_[i]->isChecked();
  for (std::size_t i = 0; i < check1_.size(); ++i) s.CkValue[i] = ValueOf(check1_[i]);
  s.CkValue6 = ValueOf(check6_);
  s.KeywordHistory = KeywordHistory();
  s.Csv = csv_;
  return s;
}

void MainForm::ApplySettings(const Settings& s) {
  winampPath_ = s.WinampPath;
  SetCheckValue(check5_, s.Recursive);
  savedWidth_ = s.Width;
  savedHeight_ = s.Height;
  savedX_ = s.X;
  savedY_ = s.Y;
  savedState_ = s.WState;
  optionGroup_->setExclusive(false);  // the file may turn every button off
  for (std::size_t i = 0; i < option1_.size(); ++i) option1_[i]->setChecked(s.OpValue[i]);
  optionGroup_->setExclusive(true);
  for (std::size_t i = 0; i < check1_.size(); ++i) SetCheckValue(check1_[i], s.CkValue[i]);
  SetCheckValue(check6_, s.CkValue6);
  SetKeywordHistory(s.KeywordHistory);
  completer_.ResetCurrentEntry();
  csv_ = s.Csv;
}

void MainForm::LoadSettings() {
  Settings s;
  const SettingsLoadResult result = ReadSettingsFile(SettingsFilePath(), s);
  if (!result.Opened) {
    csv_ = s.Csv;  // the item lists start from one empty entry
    return;        // first start: defaults, the start folder, RebuildPending stays on
  }
  ApplySettings(s);  // what was read before a failing line stays applied
  if (!result.Complete) return;

  // The saved folder: its drive first, then the folder (both raise their change handlers).
  if (!s.SearchFolder.isEmpty()) {
    // A drive that cannot be chosen stops the loading here, without the drive list's
    // message: Drive1 keeps its drive.
    const int drive = DriveIndexForFolder(drives_, s.SearchFolder);
    if (drive < 0 || !DriveReady(drives_[drive])) return;
    drive1_->setCurrentIndex(drive);
    if (!SetDir1Folder(s.SearchFolder)) return;
  }
  rebuildPending_ = !DatabaseBelongsTo(dir1Folder_, DatabasePath());
}

bool MainForm::SaveSettings() {
  const SettingsWriteResult result = WriteSettingsFile(SettingsFilePath(), CollectSettings());
  if (!result.Ok) prompt_->ShowMessage(result.Message());
  return result.Ok;
}

// ---- player location, help, closing ------------------------------------------------------

void MainForm::SetWinAmp() {
  QString startFolder;
#ifndef Q_OS_WIN
  if (QFileInfo(QStringLiteral("/usr/bin")).isDir()) startFolder = QStringLiteral("/usr/bin");
#endif
  const QString chosen =
      prompt_->ChooseOpenFile(apptexts::LocatorTitle(), apptexts::LocatorFilter(), startFolder);
  if (!chosen.isEmpty()) {
    winampPath_ = QDir::toNativeSeparators(chosen);
  } else if (winampPath_.isEmpty()) {
    prompt_->ShowMessage(apptexts::PlayerNotSetMessage());
  }
}

void MainForm::OnHelp() { openDocument_(ManualPath()); }

void MainForm::OnAbout() { Form1::ShowForm1(); }

void MainForm::closeEvent(QCloseEvent* event) {
  event->accept();
  if (closing_) return;
  closing_ = true;
  // A build in progress stops at its next event pass; the program ends right after.
  if (IsBuildRunning()) SetCancelFlag(true);
  SaveSettings();
  results_->Clear();
  playlist_->Clear();
  if (Form1* splash = Form1::Current()) splash->close();
  if (form3Used_) Form3::Instance().Hide();
  endProgram_();
}

}  // namespace norvik
