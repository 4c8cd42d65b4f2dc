// The main window's controls and menus, built from the layout table.
#include "app/maincontrols_ui.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>

#include "app/mainlayout.h"
#include "db/build.h"
#include "db/dbtexts.h"
#include "db/trackrecord.h"
#include "player/playertexts.h"
#include "search/resultlistmodel.h"
#include "search/matchmode.h"
#include "search/searchmatch.h"

namespace norvik {

using namespace mainlayout;

namespace {

// The client area: tells the window when its size changed, after the menu bar took its share.
class ClientWidget final : public QWidget {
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


// Places the controls on the client area at the layout table's rectangles.
class Builder {
 public:
  Builder(QWidget* client, const TwipsScale& scale) : client_(client), scale_(scale) {}

  template <typename Widget, typename... Args>
  Widget* Make(const TwipsRect& rect, const QString& name, QWidget* parent, Args&&... args) {
    auto* widget = new Widget(std::forward<Args>(args)..., parent != nullptr ? parent : client_);
    Place(widget, rect, name);
    return widget;
  }
  void Place(QWidget* widget, const TwipsRect& rect, const QString& name) const {
    widget->setObjectName(name);
    widget->setGeometry(scale_.ToPixels(rect));
  }
  QWidget* Client() const { return client_; }

 private:
  QWidget* client_;
  const TwipsScale& scale_;
};

// The drive list, the folder tree and the two boxes under it.
void BuildFolderControls(Builder& b, QObject* owner, MainControls& c) {
  c.DriveList = b.Make<QComboBox>(kDriveList, QStringLiteral("driveList"), nullptr);
  c.FolderModel = new QFileSystemModel(owner);
  c.FolderModel->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
  c.FolderModel->setReadOnly(true);
  QTreeView* tree = b.Make<QTreeView>(kFolderTree, QStringLiteral("folderTree"), nullptr);
  tree->setModel(c.FolderModel);
  tree->setHeaderHidden(true);
  for (int column = 1; column < c.FolderModel->columnCount(); ++column) tree->hideColumn(column);
  tree->setUniformRowHeights(true);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  c.FolderTree = tree;

  c.SubfoldersCheck = b.Make<QCheckBox>(kSubfoldersCheck, QStringLiteral("subfoldersCheck"),
                                        nullptr, QStringLiteral("サブフォルダも検索"));
  c.SubfoldersCheck->setChecked(true);
  c.FoldingCheck = b.Make<QCheckBox>(kFoldingCheck, QStringLiteral("foldingCheck"), nullptr,
                                     QStringLiteral("全半同一視"));
  c.FoldingCheck->setToolTip(QStringLiteral("全角半角を同一視して検索します"));
  c.FoldingCheck->setChecked(true);
}

// 選択項目 (one box a searched field) and 検索条件 (one button a match mode).
void BuildChoiceControls(Builder& b, QObject* owner, MainControls& c) {
  c.FieldFrame = b.Make<QGroupBox>(kFieldFrame, QStringLiteral("fieldFrame"), nullptr,
                                   QStringLiteral("選択項目"));
  const std::array<QString, 5> fieldCaptions{QStringLiteral("Title"), QStringLiteral("Artist"),
                                             QStringLiteral("Album"), QStringLiteral("Comment"),
                                             QStringLiteral("File")};
  for (int field = 0; field < kDbFieldCount; ++field) {
    const QString& caption = fieldCaptions[static_cast<std::size_t>(field)];
    auto* box = b.Make<QCheckBox>(FieldCheckRect(field),
                                  QStringLiteral("fieldChecks[%1]").arg(caption), c.FieldFrame,
                                  caption);
    box->setChecked(field != kDbPath);
    box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
    c.FieldChecks[static_cast<std::size_t>(field)] = box;
  }

  c.ModeFrame = b.Make<QGroupBox>(kModeFrame, QStringLiteral("modeFrame"), nullptr,
                                  QStringLiteral("検索条件"));
  c.ModePanel = b.Make<QWidget>(kModePanel, QStringLiteral("modePanel"), c.ModeFrame);
  c.ModeGroup = new QButtonGroup(owner);
  const std::array<QString, 4> modeCaptions{QStringLiteral("完全一致"), QStringLiteral("前方一致"),
                                            QStringLiteral("後方一致"), QStringLiteral("部分一致")};
  const std::array<QLatin1String, 4> modeNames{QLatin1String("Exact"), QLatin1String("Prefix"),
                                               QLatin1String("Suffix"), QLatin1String("Partial")};
  for (std::size_t at = 0; at < kButtonModes.size(); ++at) {
    const MatchMode mode = kButtonModes[at];
    auto* button = b.Make<QRadioButton>(ModeButtonRect(mode),
                                        QStringLiteral("modeButtons[%1]").arg(modeNames[at]),
                                        c.ModePanel, modeCaptions[at]);
    c.ModeGroup->addButton(button, static_cast<int>(mode));
    c.ModeButtons[at] = button;
  }
  c.ModeButtons[ButtonIndex(MatchMode::Partial)]->setChecked(true);
}

// A picture button: the icon over its caption, or the icon alone.
QToolButton* PictureButton(Builder& b, const TwipsRect& rect, const QString& name,
                           const QString& caption, IconKind icon) {
  auto* button = b.Make<QToolButton>(rect, name, nullptr);
  button->setText(caption);
  button->setIcon(MakeIcon(icon));
  button->setIconSize(QSize(32, 32));
  button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly
                                               : Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(false);
  return button;
}

// The playlist pane's view and its buttons, 閉 and the player's buttons.
void BuildPlaylistControls(Builder& b, const ChosenPlayer& player, MainControls& c) {
  c.MoveUpButton = b.Make<QPushButton>(kMoveUpButton, QStringLiteral("moveUpButton"), nullptr,
                                       QStringLiteral("▲"));
  c.MoveDownButton = b.Make<QPushButton>(kMoveDownButton, QStringLiteral("moveDownButton"),
                                         nullptr, QStringLiteral("▼"));
  c.PlaylistView = b.Make<QTreeView>(kPlaylistView, QStringLiteral("playlistView"), nullptr);
  c.PlaylistView->setSelectionMode(QAbstractItemView::SingleSelection);
  // Its six wide columns fit the pane only in the widest windows: the bar stays, so the rows
  // area keeps its height at every width.
  c.PlaylistView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  c.CloseButton = b.Make<QPushButton>(kCloseButton, QStringLiteral("closeButton"), nullptr,
                                      QStringLiteral("閉"));
  c.CloseButton->setToolTip(QStringLiteral("終了します"));
  c.CloseButton->setStyleSheet(ColourStyle(true));

  c.SendToPlayerButton =
      PictureButton(b, kSendToPlayerButton, QStringLiteral("sendToPlayerButton"),
                    playertexts::SendToPlayerCaption(player), IconKind::SendToPlayer);
  c.SendToPlayerButton->setToolTip(playertexts::SendToPlayerToolTip(player));
  c.KaraokeButton = PictureButton(b, kKaraokeButton, QStringLiteral("karaokeButton"), QString(),
                                  IconKind::Karaoke);
  c.KaraokeButton->setToolTip(playertexts::KaraokeToolTip(player));
  c.AddToPlaylistButton =
      PictureButton(b, kAddToPlaylistButton, QStringLiteral("addToPlaylistButton"),
                    QStringLiteral("プレイリストに追加"), IconKind::AddToPlaylist);
  c.AddToPlaylistButton->setToolTip(
      QStringLiteral("選択したファイルをプレイリストエディタに追加します"));
}

// The keyword row on its rounded backdrop: the label, the box, 検索 and 絞り込み.
void BuildKeywordRow(Builder& b, MainControls& c) {
  // The shape first, so the keyword row's controls lie above it.
  c.KeywordBackdrop = b.Make<RoundedShape>(kKeywordBackdrop, QStringLiteral("keywordBackdrop"),
                                           nullptr);
  c.KeywordLabel = b.Make<QLabel>(kKeywordLabel, QStringLiteral("keywordLabel"), nullptr,
                                  QStringLiteral("キーワード"));
  c.KeywordLabel->setAttribute(Qt::WA_TranslucentBackground);
  c.KeywordBox = b.Make<QComboBox>(kKeywordBox, QStringLiteral("keywordBox"), nullptr);
  c.KeywordBox->setEditable(true);
  c.KeywordBox->setInsertPolicy(QComboBox::NoInsert);  // the history has rules of its own
  c.KeywordBox->setCompleter(nullptr);                 // and so has the completion
  c.KeywordBox->setMaxVisibleItems(20);
  c.SearchButton = b.Make<QPushButton>(kSearchButton, QStringLiteral("searchButton"), nullptr,
                                       QStringLiteral("検索"));
  c.SearchButton->setDefault(true);
  c.SearchButton->setStyleSheet(ColourStyle(false));
  c.NarrowButton = b.Make<QPushButton>(kNarrowButton, QStringLiteral("narrowButton"), nullptr,
                                       QStringLiteral("絞り込み"));
  c.NarrowButton->setStyleSheet(ColourStyle(false));
  c.NarrowButton->hide();
}

// What the result list and the playlist share: rows of one height, whole rows selected, the
// header's clicks, a context menu of their own.
void SetUpList(QTreeView* list) {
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

}  // namespace

MainControls BuildMainControls(QMainWindow& window, const TwipsScale& scale,
                               const ChosenPlayer& player, std::function<void()> resized) {
  MainControls c;
  c.Client = new ClientWidget(&window, std::move(resized));
  c.Client->setObjectName(QStringLiteral("ClientArea"));
  window.setCentralWidget(c.Client);
  c.Client->setMinimumSize(scale.ToPixels(kDesignClientWidth, kDesignClientHeight));
  Builder b(c.Client, scale);
  BuildFolderControls(b, &window, c);
  BuildChoiceControls(b, &window, c);
  BuildPlaylistControls(b, player, c);
  BuildKeywordRow(b, c);

  c.Results = new ResultListModel(&window);
  c.ResultView = b.Make<QTreeView>(kResultView, QStringLiteral("resultView"), nullptr);
  c.ResultView->setModel(c.Results);
  c.ResultView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  c.ResultView->setDragEnabled(true);
  c.ResultView->setDragDropMode(QAbstractItemView::DragOnly);
  c.ResultView->setDefaultDropAction(Qt::CopyAction);
  for (QTreeView* list : {c.ResultView, c.PlaylistView}) SetUpList(list);

  // Buttons take Enter when they have the focus, as on the platform's dialogs; elsewhere
  // Enter goes to the default button, 検索.
  for (QPushButton* button : {c.CloseButton, c.MoveUpButton, c.MoveDownButton, c.NarrowButton})
    button->setAutoDefault(true);
  return c;
}

QAction* MenuItem(QMenu* menu, const char* name) {
  QAction* found = menu->findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
  Q_ASSERT(found != nullptr);
  return found;
}

int WholeRowsHeight(const QTreeView& list, int maxHeight) {
  const int row = ListRowHeight(list);
  const int around = 2 * list.frameWidth() +
                     (list.isHeaderHidden() ? 0 : list.header()->sizeHint().height()) +
                     list.horizontalScrollBar()->sizeHint().height();
  if (row <= 0 || maxHeight - around < row) return maxHeight;
  return around + (maxHeight - around) / row * row;
}

void BuildMainMenus(QMainWindow& window, const ChosenPlayer& player, MainControls& c) {
  QMenuBar* bar = window.menuBar();
  const auto item = [](QMenu* menu, const QString& text, const QString& name) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
  };
  c.ApplicationMenu = bar->addMenu(QStringLiteral("アプリケーション"));
  c.ApplicationMenu->setObjectName(QStringLiteral("applicationMenu"));
  c.BuildDatabaseAction = item(c.ApplicationMenu, QStringLiteral("データベース作成"),
                              QStringLiteral("buildDatabaseAction"));
  c.RebuildDatabaseAction = item(c.ApplicationMenu, dbtexts::RebuildCommandTitle(),
                                QStringLiteral("rebuildDatabaseAction"));
  c.CsvExportAction =
      item(c.ApplicationMenu, QStringLiteral("CSV書き出し"), QStringLiteral("csvExportAction"));
  c.CsvImportAction =
      item(c.ApplicationMenu, QStringLiteral("CSV読み込み"), QStringLiteral("csvImportAction"));
  c.CsvImportAction->setVisible(false);
  c.ApplicationMenu->addSeparator();
  c.ChoosePlayerAction =
      item(c.ApplicationMenu, playertexts::ChoosePlayerItem(player),
           QStringLiteral("choosePlayerAction"));
  c.ApplicationMenu->addSeparator();
  c.QuitAction = item(c.ApplicationMenu, QStringLiteral("終了(&Q)"), QStringLiteral("quitAction"));

  c.PlayerMenu = bar->addMenu(playertexts::PlayerMenuTitle(player));
  c.PlayerMenu->setObjectName(QStringLiteral("playerMenu"));
  item(c.PlayerMenu, QStringLiteral("PLAY"), QStringLiteral("playAction"));
  item(c.PlayerMenu, QStringLiteral("STOP"), QStringLiteral("stopAction"));
  item(c.PlayerMenu, QStringLiteral("PAUSE"), QStringLiteral("pauseAction"));
  item(c.PlayerMenu, QStringLiteral("Prev Track"), QStringLiteral("previousTrackAction"));
  item(c.PlayerMenu, QStringLiteral("Next Track"), QStringLiteral("nextTrackAction"));

  c.OtherMenu = bar->addMenu(QStringLiteral("その他"));
  c.OtherMenu->setObjectName(QStringLiteral("otherMenu"));
  c.TestAction = item(c.OtherMenu, QStringLiteral("test"), QStringLiteral("testAction"));
  c.TestAction->setVisible(false);
  c.HelpAction = item(c.OtherMenu, QStringLiteral("ヘルプ"), QStringLiteral("helpAction"));
  c.HelpAction->setShortcut(QKeySequence(Qt::Key_F1));
  c.HelpAction->setShortcutContext(Qt::ApplicationShortcut);
  c.AboutAction = item(c.OtherMenu, QStringLiteral("About.."), QStringLiteral("aboutAction"));

  // The pop-up menus live in the menu bar, hidden, as their commands' home.
  c.ResultMenu = bar->addMenu(QStringLiteral("ポップアップ"));
  c.ResultMenu->setObjectName(QStringLiteral("resultMenu"));
  item(c.ResultMenu, QStringLiteral("ADD"), QStringLiteral("resultAddAction"));
  item(c.ResultMenu, QStringLiteral("NEW"), QStringLiteral("resultNewAction"));
  c.ResultMenu->addSeparator();
  item(c.ResultMenu, QStringLiteral("ADD+カラオケ再生"), QStringLiteral("resultAddKaraokeAction"));
  item(c.ResultMenu, QStringLiteral("NEW+カラオケ再生"), QStringLiteral("resultNewKaraokeAction"));
  c.ResultMenu->addSeparator();
  item(c.ResultMenu, QStringLiteral("プレイリストに追加"), QStringLiteral("resultToPlaylistAction"));
  c.ResultMenu->menuAction()->setVisible(false);

  c.PlaylistMenu = bar->addMenu(QStringLiteral("ポップアップ２"));
  c.PlaylistMenu->setObjectName(QStringLiteral("playlistMenu"));
  item(c.PlaylistMenu, QStringLiteral("ADD"), QStringLiteral("playlistAddAction"));
  item(c.PlaylistMenu, QStringLiteral("NEW"), QStringLiteral("playlistNewAction"));
  item(c.PlaylistMenu, QStringLiteral("プレイリストをクリア"),
       QStringLiteral("playlistClearAction"));
  c.PlaylistMenu->addSeparator();
  item(c.PlaylistMenu, QStringLiteral("ADD+カラオケ再生"),
       QStringLiteral("playlistAddKaraokeAction"));
  item(c.PlaylistMenu, QStringLiteral("NEW+カラオケ再生"),
       QStringLiteral("playlistNewKaraokeAction"));
  c.PlaylistMenu->addSeparator();
  item(c.PlaylistMenu, QStringLiteral("プレイリストを保存..."), QStringLiteral("playlistSaveAction"));
  item(c.PlaylistMenu, QStringLiteral("プレイリストを開く..."), QStringLiteral("playlistOpenAction"));
  c.PlaylistMenu->menuAction()->setVisible(false);
}

}  // namespace norvik
