// What a database build shows while it runs: the progress window as the logic sees it.
//
// BuildProgressWindow (buildprogresswindow_ui.h) is the window's implementation; norvik-cli draws a
// line on standard error; tests record the calls.
#pragma once

#include <QString>

namespace norvik {

class ProgressView {
 public:
  virtual ~ProgressView() = default;

  // Shows the view without blocking its caller; the main window stays usable.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // The phase ("フォルダの情報を取得中", "ID3タグ情報を取得中").
  virtual void SetCaption(const QString& caption) = 0;
  // The current folder or file. Called once per folder and once per file: a view that
  // paints must not paint on every call.
  virtual void SetLabel(const QString& text) = 0;
  // Files done of total in the tag phase; total 0 means no count is known (the walk).
  virtual void SetProgress(qint64 done, qint64 total) = 0;
};

// A view that shows nothing.
class NullProgressView final : public ProgressView {
 public:
  void Show() override {}
  void Hide() override {}
  void SetCaption(const QString&) override {}
  void SetLabel(const QString&) override {}
  void SetProgress(qint64, qint64) override {}
};

}  // namespace norvik
