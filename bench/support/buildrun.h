// What the build benchmarks share: a progress window that exists but is never shown, a
// prompt that prints instead of asking and the page cache dropped for cold runs (the median
// of a number of runs with its minimum and maximum: rounds.h).
#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include "common/userprompt.h"
#include "db/build.h"
#include "db/buildprogresswindow_ui.h"
#include "db/progressview.h"
#include "support/rounds.h"

namespace norvik::bench {

// The window exists and gets every call, but is never shown.
class HiddenWindow final : public ProgressView {
 public:
  void Show() override {}
  void Hide() override { BuildProgressWindow::Instance().Hide(); }
  void SetCaption(const QString& c) override { BuildProgressWindow::Instance().SetCaption(c); }
  void SetLabel(const QString& t) override { BuildProgressWindow::Instance().SetLabel(t); }
  void SetProgress(qint64 d, qint64 t) override { BuildProgressWindow::Instance().SetProgress(d, t); }
};

class SilentPrompt final : public UserPrompt {
 public:
  PromptAnswer ShowMessage(const QString& text, const QString&, PromptButtons, PromptIcon) override {
    std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
    return PromptAnswer::Ok;
  }
  QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
  QString ChooseSaveFile(const QString&, const QString&, const QString&) override { return {}; }
};

// The settings of a benchmark's build of root (its subfolders too) into db, through view and
// prompt, with the window's events handled as the program does; the caller sets the rest.
inline BuildSettings BenchBuildSettings(const QString& root, const QString& db, ProgressView& view,
                                        UserPrompt& prompt) {
  BuildSettings s;
  s.Folder = root;
  s.SubFolders = SubFolderState::Ticked;
  s.DatabasePath = db;
  s.View = &view;
  s.ProcessEvents = [] { QCoreApplication::processEvents(); };
  s.Prompt = &prompt;
  return s;
}

// Empties the page cache (after a sync); false when this process may not (it needs root,
// and Linux).
bool DropPageCache();

}  // namespace norvik::bench
