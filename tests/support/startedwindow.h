// The started main window of the window tests, in one place: the window made and started
// as the program starts it (StartMainWindow), and the fixture most window tests share
// (StartedWindow): a temporary folder with the program folder prog/ and a music/ folder,
// the window started there with the first-start locator's answer given, and its three
// tracks when a test wants them. Header only: every test that includes it links the
// window's libraries already.
#pragma once

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/mainwindow_ui.h"
#include "common/programfolder.h"
#include "support/files.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "support/tagbuilder.h"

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

class StartedWindow : public ::testing::Test {
 protected:
  // The folders, and the program folder set to prog/ (a test checks tmp_.isValid() by
  // starting the window).
  StartedWindow() {
    QDir(tmp_.path()).mkpath(QStringLiteral("prog"));
    QDir(tmp_.path()).mkpath(QStringLiteral("music"));
    SetProgramFolderForTesting(tmp_.filePath(QStringLiteral("prog")));
  }
  ~StartedWindow() override {
    window_.reset();
    SetProgramFolderForTesting(QString());
  }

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

  // Writes a track with an ID3v1 tag into folder (relative to the temporary folder).
  void WriteTrack(const QString& folder, const QString& name, const char* title,
                  const char* artist, const char* album) {
    Id3v1Fields tag;
    tag.title = title;
    tag.artist = artist;
    tag.album = album;
    ASSERT_FALSE(WriteTestFile(tmp_.filePath(folder), name,
                               QByteArray(512, '\x55') + Id3v1Trailer(tag))
                     .isEmpty());
  }
  // The three tracks: music/a.mp3 (firstTitle, "Alpha", "First"), music/sub/c.mp3 ("hello",
  // "Gamma", "Second") and music/sub/d.mp3 ("Zebra", "World Band", "Third").
  void WriteThreeTracks(const char* firstTitle = "Hello World") {
    ASSERT_TRUE(QDir(tmp_.path()).mkpath(QStringLiteral("music/sub")));
    WriteTrack(QStringLiteral("music"), QStringLiteral("a.mp3"), firstTitle, "Alpha", "First");
    WriteTrack(QStringLiteral("music/sub"), QStringLiteral("c.mp3"), "hello", "Gamma", "Second");
    WriteTrack(QStringLiteral("music/sub"), QStringLiteral("d.mp3"), "Zebra", "World Band", "Third");
  }
  // The music folder, or a folder below it, with the platform's separators.
  QString Music(const QString& sub = QString()) const {
    return QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("music")) +
                                    (sub.isEmpty() ? QString() : QLatin1Char('/') + sub));
  }

  QTemporaryDir tmp_;
  ScriptedPrompt prompt_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace norvik::testing
