// CsvExportDialog ("CSV保存設定"): the output file, the separator, the quoting, the header
// line and the export fields with their order. The export command (csvexport_ui.h) loads
// it once per export, fills it from the remembered CsvSettings, shows it modally one or more
// times and reads it back after 保存.
#pragma once

#include <QDialog>

#include "export/csvsettings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QStandardItemModel;

namespace norvik {

class UserPrompt;

// No Q_OBJECT: it has no signals of its own.
class CsvExportDialog final : public QDialog {
 public:
  // Outer size in twips (1440 per logical inch), and the classic fixed-dialog frame around
  // the client area (borders and caption) that belongs to it.
  static constexpr int kOuterWidthTwips = 5805;
  static constexpr int kOuterHeightTwips = 3690;
  static constexpr int kFrameWidthTwips = 90;
  static constexpr int kFrameHeightTwips = 375;

  // The load state: no file name, tab on, both boxes ticked, the six fields in their order,
  // all ticked, the outcome cancelled. prompt answers 参照.... and the refusals (not owned).
  explicit CsvExportDialog(UserPrompt& prompt, QWidget* parent = nullptr);

  // Sets the controls from a remembered record: the file name, the separator (a value other
  // than 0 or 1 leaves the buttons as they are), the quoting box (ticked for 1) and one row
  // per item name, ticked where its flag is 1. The header box is not part of the record.
  void Fill(const CsvSettings& settings);
  // The record the controls describe: the file name as typed, the quoting box, the
  // separator, and the rows from first to last with their ticks.
  CsvSettings ReadBack() const;
  // Whether the header line is written (項目名も保存する).
  bool HeaderChecked() const;

  // Shows the dialog modally until 保存, ｷｬﾝｾﾙ or the title bar's close; true after 保存.
  // Every showing starts cancelled, whatever an earlier one ended with.
  bool ShowModal();

  // 参照....: the save-file dialog (CSV, text or all files; preset name norvik_mp3.csv, in
  // the folder of the file name box when it names one). A name chosen without an extension
  // gets ".csv". Cancelling keeps the box as it was.
  void Browse();

  QLabel* fileNameLabel() const { return fileNameLabel_; }
  QLineEdit* fileNameEdit() const { return fileNameEdit_; }
  QPushButton* browseButton() const { return browseButton_; }
  QGroupBox* separatorFrame() const { return separatorFrame_; }
  QRadioButton* tabSeparatorButton() const { return tabSeparatorButton_; }
  QRadioButton* commaSeparatorButton() const { return commaSeparatorButton_; }
  QCheckBox* headerCheck() const { return headerCheck_; }
  QCheckBox* quoteCheck() const { return quoteCheck_; }
  QLabel* fieldListLabel() const { return fieldListLabel_; }
  QListView* fieldList() const { return fieldList_; }
  QStandardItemModel* fieldModel() const { return fieldModel_; }
  QPushButton* moveUpButton() const { return moveUpButton_; }
  QPushButton* moveDownButton() const { return moveDownButton_; }
  QPushButton* saveButton() const { return saveButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }

 private:
  // After the UI font is applied: タブ区切り and カンマ区切り inside their frame, below its
  // title and border, as high as their text needs; the frame, and the dialog's height with
  // it, grow where that takes more than the design height (what lies below moves down).
  void FitSeparatorFrame();
  void SetRows(const QStringList& names, const QList<int>& checks);
  void Save();
  void Move(int direction);

  UserPrompt& prompt_;
  QLabel* fileNameLabel_;
  QLineEdit* fileNameEdit_;
  QPushButton* browseButton_;
  QGroupBox* separatorFrame_;
  QRadioButton* tabSeparatorButton_;
  QRadioButton* commaSeparatorButton_;
  QCheckBox* headerCheck_;
  QCheckBox* quoteCheck_;
  QLabel* fieldListLabel_;
  QListView* fieldList_;
  QStandardItemModel* fieldModel_;
  QPushButton* moveUpButton_;
  QPushButton* moveDownButton_;
  QPushButton* saveButton_;
  QPushButton* cancelButton_;
};

}  // namespace norvik
