// Every player's send-button caption shows whole: for each row of the player table on this
// platform, and for a program in no row, the button's caption ("Strawberryへ") fits the
// button the window lays out, as the player is chosen after the window came up. And a
// shorter name after a longer one goes back to the larger size that fits it.
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "app/mainwindow_ui.h"
#include "common/programfolder.h"
#include "player/playerprofiles.h"
#include "player/playertexts.h"
#include "support/scriptedprompt.h"
#include "support/startedwindow.h"

namespace norvik {
namespace {

// The caption check of the window's picture buttons (FitFontToWidth, uifont_ui.h): what the
// style needs for the text is no wider than the button.
bool CaptionFits(const QToolButton& button) { return button.sizeHint().width() <= button.width(); }

TEST(PlayerCaptionsTest, EveryPlayersSendButtonCaptionShowsWhole) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  SetProgramFolderForTesting(tmp.path());
  testing::ScriptedPrompt prompt;
  prompt.files.push_back(QString());  // the first-start locator: cancelled
  auto window = testing::StartMainWindow(prompt);
  int count = 0;
  const PlayerProfile* rows = PlayerProfileTable(&count);
  QStringList programs{QStringLiteral("player")};  // a program in no row
  for (int i = 0; i < count; ++i) {
#ifdef Q_OS_WIN
    if (rows[i].platform == PlayerPlatform::Linux) continue;
    programs.append(QString::fromLatin1(rows[i].executables).section(QLatin1Char('|'), 0, 0) +
                    QStringLiteral(".exe"));
#else
    if (rows[i].platform == PlayerPlatform::Windows) continue;
    programs.append(QString::fromLatin1(rows[i].executables).section(QLatin1Char('|'), 0, 0));
#endif
  }
  for (const QString& program : programs) {
    const QString path = tmp.filePath(program);
    window->SetPlayerPath(path);
    const QToolButton& button = *window->sendToPlayerButton();
    EXPECT_EQ(button.text(), playertexts::SendToPlayerCaption(PlayerFor(path)));
    EXPECT_TRUE(CaptionFits(button)) << button.text().toStdString() << " in " << button.width()
                                     << " px at " << button.font().pointSize() << " points";
  }
  // A long name, then a short one: the short one is not left at the long one's size.
  window->SetPlayerPath(tmp.filePath(QStringLiteral("a-rather-long-player-name")));
  const int small = window->sendToPlayerButton()->font().pointSize();
  window->SetPlayerPath(tmp.filePath(QStringLiteral("mpv")));
  EXPECT_GT(window->sendToPlayerButton()->font().pointSize(), small);
  EXPECT_TRUE(CaptionFits(*window->sendToPlayerButton()));
  window.reset();
  SetProgramFolderForTesting(QString());
}

}  // namespace
}  // namespace norvik
