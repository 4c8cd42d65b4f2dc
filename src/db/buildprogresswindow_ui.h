// BuildProgressWindow, the progress window of the database build: a caption naming the phase, a
// label with the current folder or file, a bar with files done of the total, and Cancel.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "db/progressview.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace norvik {

// No Q_OBJECT: it has no signals or slots of its own.
class BuildProgressWindow final : public QWidget, public ProgressView {
 public:
  // The one progress window. Created on first use, with the UI font applied, and kept for
  // the rest of the run: a later build shows the same window with its last texts until
  // it sets new ones.
  static BuildProgressWindow& Instance();
  ~BuildProgressWindow() override;

  // The window whose build this window shows: a tool window owned by it, kept above it,
  // without minimise and maximise buttons and without a task-bar entry of its own, still
  // modeless. Deleting the owner deletes this window; Instance() then makes a new one.
  void SetOwner(QWidget* owner);

  // ProgressView. Shown modeless and without taking the keyboard focus from the main window;
  // hidden, it gives the activation back to its owner. The label and the bar are painted at
  // most every kRefreshMs however often they are set; the latest values are always the ones
  // shown.
  void Show() override;
  void Hide() override;
  void SetCaption(const QString& caption) override;
  void SetLabel(const QString& text) override;
  void SetProgress(qint64 done, qint64 total) override;

  static constexpr int kRefreshMs = 50;
  // The label shows the path in at most this many lines, broken anywhere a line must be,
  // its middle elided ("…") when the path needs more; the label is at least that many
  // lines of its font high (the bar and Cancel move down, the window grows, where the
  // design height holds fewer).
  static constexpr int kLabelLines = 3;

  // The latest label text, whether painted yet or not (the label shows it in lines).
  QString LabelText() const { return label_; }
  // Whether the label and the bar show the latest values (none is waiting for a refresh).
  bool ShowsLatest() const { return !dirty_; }
  QLabel* folderLabel() const { return folderLabel_; }
  QPushButton* cancelButton() const { return cancelButton_; }
  QProgressBar* progressBar() const { return progressBar_; }

 protected:
  // Closing the window (Alt+F4) asks for Cancel; only the build hides it.
  void closeEvent(QCloseEvent* event) override;

 private:
  BuildProgressWindow();
  // After the UI font is applied: the label's height and the places below it.
  void FitLabelToItsLines();
  void Schedule();
  void Refresh();

  QLabel* folderLabel_;
  QProgressBar* progressBar_;
  QPushButton* cancelButton_;
  QTimer refreshTimer_;
  QElapsedTimer sinceRefresh_;
  QString label_;
  qint64 done_ = 0;
  qint64 total_ = 0;
  bool dirty_ = false;
};

}  // namespace norvik
