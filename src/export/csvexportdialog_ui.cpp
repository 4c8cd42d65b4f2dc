// The CSV export settings dialog.
#include "export/csvexportdialog_ui.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>

#include <algorithm>

#include "common/listmove.h"
#include "common/twips_ui.h"
#include "common/uifont_ui.h"
#include "common/userprompt.h"
#include "export/csvtexts.h"

namespace norvik {
namespace {

// The client area (the outer size less the frame) and the controls in it, in twips.
constexpr int kClientWidth = CsvExportDialog::kOuterWidthTwips - CsvExportDialog::kFrameWidthTwips;
constexpr int kClientHeight =
    CsvExportDialog::kOuterHeightTwips - CsvExportDialog::kFrameHeightTwips;
constexpr TwipsRect kFileNameLabel{120, 90, 2295, 240};
constexpr TwipsRect kFileNameEdit{120, 345, 4455, 300};
constexpr TwipsRect kBrowseButton{4680, 330, 915, 330};
constexpr TwipsRect kSeparatorFrame{120, 705, 3375, 540};
constexpr TwipsRect kTabSeparatorButton{120, 225, 1455, 255};  // in the frame
constexpr TwipsRect kCommaSeparatorButton{1680, 225, 1575, 255};
constexpr TwipsRect kHeaderCheck{120, 1290, 3975, 255};
constexpr TwipsRect kQuoteCheck{120, 1545, 4455, 255};
constexpr TwipsRect kFieldListLabel{120, 1830, 1695, 240};
constexpr TwipsRect kMoveUpButton{120, 2085, 375, 375};
constexpr TwipsRect kMoveDownButton{120, 2505, 375, 375};
constexpr TwipsRect kFieldList{555, 2085, 2940, 1140};
constexpr TwipsRect kSaveButton{4200, 2385, 1395, 375};
constexpr TwipsRect kCancelButton{4200, 2835, 1395, 375};
static_assert(kFieldList.Top + kFieldList.Height <= kClientHeight &&
              kBrowseButton.Left + kBrowseButton.Width <= kClientWidth);

}  // namespace

CsvExportDialog::CsvExportDialog(UserPrompt& prompt, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      prompt_(prompt),
      fileNameLabel_(new QLabel(QStringLiteral("保存ファイル名："), this)),
      fileNameEdit_(new QLineEdit(this)),
      browseButton_(new QPushButton(QStringLiteral("参照...."), this)),
      separatorFrame_(new QGroupBox(QStringLiteral("項目の区切り文字"), this)),
      tabSeparatorButton_(new QRadioButton(QStringLiteral("タブ区切り"), separatorFrame_)),
      commaSeparatorButton_(new QRadioButton(QStringLiteral("カンマ区切り"), separatorFrame_)),
      headerCheck_(new QCheckBox(QStringLiteral("項目名も保存する"), this)),
      quoteCheck_(new QCheckBox(QStringLiteral("項目をダブルクォーテーションで囲む"), this)),
      fieldListLabel_(new QLabel(QStringLiteral("項目と順番"), this)),
      fieldList_(new QListView(this)),
      fieldModel_(new QStandardItemModel(this)),
      moveUpButton_(new QPushButton(QStringLiteral("▲"), this)),
      moveDownButton_(new QPushButton(QStringLiteral("▼"), this)),
      saveButton_(new QPushButton(QStringLiteral("保存(&S)"), this)),
      cancelButton_(new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this)) {
  setObjectName(QStringLiteral("CsvExportDialog"));
  setWindowTitle(csvtexts::DialogCaption());
  setModal(true);
  fileNameLabel_->setObjectName(QStringLiteral("fileNameLabel"));
  fileNameEdit_->setObjectName(QStringLiteral("fileNameEdit"));
  browseButton_->setObjectName(QStringLiteral("browseButton"));
  separatorFrame_->setObjectName(QStringLiteral("separatorFrame"));
  tabSeparatorButton_->setObjectName(QStringLiteral("tabSeparatorButton"));
  commaSeparatorButton_->setObjectName(QStringLiteral("commaSeparatorButton"));
  headerCheck_->setObjectName(QStringLiteral("headerCheck"));
  quoteCheck_->setObjectName(QStringLiteral("quoteCheck"));
  fieldListLabel_->setObjectName(QStringLiteral("fieldListLabel"));
  fieldList_->setObjectName(QStringLiteral("fieldList"));
  moveUpButton_->setObjectName(QStringLiteral("moveUpButton"));
  moveDownButton_->setObjectName(QStringLiteral("moveDownButton"));
  saveButton_->setObjectName(QStringLiteral("saveButton"));
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));

  const TwipsScale scale = WindowTwipsScale(*this);
  const auto px = [&scale](const TwipsRect& twips) { return scale.ToPixels(twips); };
  setFixedSize(scale.ToPixels(kClientWidth, kClientHeight));
  fileNameLabel_->setGeometry(px(kFileNameLabel));
  fileNameEdit_->setGeometry(px(kFileNameEdit));
  browseButton_->setGeometry(px(kBrowseButton));
  separatorFrame_->setGeometry(px(kSeparatorFrame));
  tabSeparatorButton_->setGeometry(px(kTabSeparatorButton));
  commaSeparatorButton_->setGeometry(px(kCommaSeparatorButton));
  headerCheck_->setGeometry(px(kHeaderCheck));
  quoteCheck_->setGeometry(px(kQuoteCheck));
  fieldListLabel_->setGeometry(px(kFieldListLabel));
  moveUpButton_->setGeometry(px(kMoveUpButton));
  moveDownButton_->setGeometry(px(kMoveDownButton));
  fieldList_->setGeometry(px(kFieldList));
  saveButton_->setGeometry(px(kSaveButton));
  cancelButton_->setGeometry(px(kCancelButton));

  // The field list: one uncaptioned column, a tick box per row; the names are not edited.
  fieldList_->setModel(fieldModel_);
  fieldList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fieldList_->setSelectionMode(QAbstractItemView::SingleSelection);
  fieldList_->setUniformItemSizes(true);

  // Load state.
  Fill(DefaultCsvSettings());
  headerCheck_->setChecked(true);
  saveButton_->setDefault(true);  // Enter in the file name box confirms

  setTabOrder(fileNameEdit_, browseButton_);
  setTabOrder(browseButton_, tabSeparatorButton_);
  setTabOrder(tabSeparatorButton_, commaSeparatorButton_);
  setTabOrder(commaSeparatorButton_, headerCheck_);
  setTabOrder(headerCheck_, quoteCheck_);
  setTabOrder(quoteCheck_, fieldList_);
  setTabOrder(fieldList_, moveUpButton_);
  setTabOrder(moveUpButton_, moveDownButton_);
  setTabOrder(moveDownButton_, saveButton_);
  setTabOrder(saveButton_, cancelButton_);

  connect(browseButton_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(moveUpButton_, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(moveDownButton_, &QPushButton::clicked, this, [this] { Move(+1); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { Save(); });
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

  ApplyFont(this);
  FitSeparatorFrame();
}

void CsvExportDialog::FitSeparatorFrame() {
  ensurePolished();  // the frame's title and border at the style and font it is drawn with
  QGroupBox* frame = separatorFrame_;
  const QRect inner = frame->contentsRect();
  const int bottomBorder = frame->height() - (inner.bottom() + 1);
  const int top = qMax(tabSeparatorButton_->y(), inner.top());
  const int buttonHeight = std::max({tabSeparatorButton_->height(),
                                     tabSeparatorButton_->sizeHint().height(),
                                     commaSeparatorButton_->sizeHint().height()});
  const int extra = qMax(0, top + buttonHeight + bottomBorder - frame->height());
  for (QRadioButton* button : {tabSeparatorButton_, commaSeparatorButton_})
    button->setGeometry(button->x(), top, button->width(), buttonHeight);
  if (extra == 0) return;
  const int below = frame->geometry().bottom();
  frame->resize(frame->width(), frame->height() + extra);
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->y() > below) w->move(w->x(), w->y() + extra);
  setFixedSize(width(), height() + extra);
}

// Rebuilds the list from scratch, so ticks and order from an earlier showing are lost. Six names
// with four flags give six rows, the last two unticked.
void CsvExportDialog::SetRows(const QStringList& names, const QList<int>& checks) {
  fieldModel_->clear();
  // clear() also resets the column count to zero.
  fieldModel_->setColumnCount(1);
  for (qsizetype i = 0; i < names.size(); ++i) {
    auto* item = new QStandardItem(names[i]);
    // Replaces the default flags, which would also allow editing and dragging.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // The bounds test has to come first, since checks may be shorter than names. A flag other than
    // 1 shows unticked and is read back as 0.
    item->setCheckState(i < checks.size() && checks[i] == 1 ? Qt::Checked : Qt::Unchecked);
    fieldModel_->appendRow(item);
  }
}

// Ticking one radio button releases the other, so neither is cleared explicitly. The constructor's
// call with the defaults selects tab first, which leaves one button on even when a later record
// holds an unknown separator.
void CsvExportDialog::Fill(const CsvSettings& settings) {
  fileNameEdit_->setText(settings.FileName);
  if (settings.Separator == kCsvTabSeparator) tabSeparatorButton_->setChecked(true);
  if (settings.Separator == kCsvCommaSeparator) commaSeparatorButton_->setChecked(true);
  quoteCheck_->setChecked(settings.Quote == 1);
  SetRows(settings.ItemNames, settings.ItemChecks);
}

CsvSettings CsvExportDialog::ReadBack() const {
  CsvSettings s;
  s.FileName = fileNameEdit_->text();
  s.Quote = quoteCheck_->isChecked() ? 1 : 0;
  s.Separator = tabSeparatorButton_->isChecked() ? kCsvTabSeparator : kCsvCommaSeparator;
  // A new CsvSettings starts with one empty name and one 0 flag. Without clearing both lists, six
  // rows would read back as seven entries, led by a blank one.
  s.ItemNames.clear();
  s.ItemChecks.clear();
  for (int r = 0; r < fieldModel_->rowCount(); ++r) {
    const QStandardItem* item = fieldModel_->item(r);
    s.ItemNames.append(item->text());
    // Written as 1 or 0 because both SetRows and CsvLineFormat compare with exactly 1.
    s.ItemChecks.append(item->checkState() == Qt::Checked ? 1 : 0);
  }
  return s;
}

bool CsvExportDialog::HeaderChecked() const { return headerCheck_->isChecked(); }

bool CsvExportDialog::ShowModal() {
  setResult(QDialog::Rejected);
  return exec() == QDialog::Accepted;
}

void CsvExportDialog::Browse() {
  // Only the folder is taken from the box, never its file name: with /music/list.csv typed and
  // /music present, the dialog starts at /music/norvik_mp3.csv. If the folder does not exist, the
  // bare preset name is used.
  QString start = csvtexts::PresetFileName();
  const QString current = fileNameEdit_->text();
  if (!current.isEmpty()) {
    const QFileInfo info(current);
    if (info.absoluteDir().exists()) start = info.absoluteDir().filePath(start);
  }
  QString chosen = prompt_.ChooseSaveFile(QString(), csvtexts::SaveFilter(), start);
  if (chosen.isEmpty()) return;  // cancelled: the box keeps what it held
  // suffix() is empty for both "list" and "list.", and the dot test turns either into "list.csv".
  // "list.txt" stays as chosen.
  if (QFileInfo(chosen).suffix().isEmpty()) {
    if (!chosen.endsWith(QLatin1Char('.'))) chosen += QLatin1Char('.');
    chosen += csvtexts::DefaultSuffix();
  }
  fileNameEdit_->setText(QDir::toNativeSeparators(chosen));
}

// direction is -1 for up and +1 for down. Row order matters beyond the display: ReadBack stores
// it, and the writer puts out the columns in that order.
void CsvExportDialog::Move(int direction) {
  MoveListItem(*fieldList_->selectionModel(), direction);
  fieldList_->scrollTo(fieldList_->currentIndex());
}

// Accepts only with at least one row ticked. The file name is not checked here: an empty one
// passes, CsvFileWriter::Open then reports OpenFailed, and RunCsvExport shows its message and the
// dialog again.
void CsvExportDialog::Save() {
  bool anyTicked = false;
  for (int r = 0; r < fieldModel_->rowCount(); ++r)
    anyTicked = anyTicked || fieldModel_->item(r)->checkState() == Qt::Checked;
  if (!anyTicked) {
    prompt_.ShowMessage(csvtexts::NoFieldMessage());
    return;  // the dialog stays open
  }
  accept();
}

}  // namespace norvik
