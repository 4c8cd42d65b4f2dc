// The started main window of the window tests, in one place: the window made and started
// as the program starts it (StartMainWindow), and the fixture most window tests share
// (StartedWindow): the music tree of support/musictree.h with the window started there,
// the first-start locator's answer given. Header only: every test that includes it links
// the window's libraries already.
#pragma once

#include <QApplication>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/mainwindow_ui.h"
#include "support/musictree.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"

namespace norvik::testing {

// How a test starts its main window.
struct WindowStart {
  bool splash = false;  // the splash window in front, as at the program's own start
  // What ending the program does (the window calls it where the program would end).
  std::function<void()> endProgram = [] {};
  // Test hooks set before Start (a player channel, the manual's path...).
  std::function<void(MainWindow&)> beforeStart;
};

// A main window made and started as the program starts it, its questions going to prompt.
inline std::unique_ptr<MainWindow> StartMainWindow(UserPrompt& prompt, const WindowStart& how = {}) {
  auto window = std::make_unique<MainWindow>(&prompt);
  window->SetShowSplash(how.splash);
  window->SetEndProgramForTesting(how.endProgram);
  if (how.beforeStart) how.beforeStart(*window);
  window->Start();
  return window;
}

// The window tests' fixture: the music tree with the main window started in it.
class StartedWindow : public MusicTree {
 protected:
  ~StartedWindow() override { window_.reset(); }

  // Makes and starts window_ in the program folder; the first-start locator answers player
  // (an empty one cancels it). What the start showed stays in prompt_.
  void StartWindow(const QString& player = QStringLiteral("/usr/bin/audacious"),
                   const WindowStart& how = {}) {
    ASSERT_TRUE(tmp_.isValid());
    prompt_.files.push_back(player);
    window_ = StartMainWindow(prompt_, how);
  }
  // Shows window_ and makes it the active window: keys go to its focus widget as a keyboard
  // sends them.
  void ShowActive() {
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == window_.get(); }));
  }

  ScriptedPrompt prompt_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace norvik::testing
