// The keyword box of the main window as the keyword completion sees it (shared by the files
// of the main window: it builds the box, and the typing handler completes through it).
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "app/mainwindow_ui.h"

namespace norvik {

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

}  // namespace norvik
