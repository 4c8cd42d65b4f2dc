// The playlist pane's プレイリストを保存... and プレイリストを開く...: the rows as M3U8
// entries, the name's ending, the question before replacing a file, the message of a failed
// read or write; opened entries get their database rows (tags) where the database has them,
// else the file's name alone. And the hand-over's choice of channel: a player without a
// karaoke mode says so and sends nothing.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "player/m3u8.h"
#include "player/playerbridge.h"
#include "player/playertexts.h"
#include "player/playlistpane.h"
#include "search/dbtable.h"
#include "support/fakeplayerchannel.h"
#include "support/scriptedprompt.h"

namespace norvik {
namespace {

using testing::ScriptedPrompt;

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

class PlaylistFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    a_ = Native(dir_.filePath(QStringLiteral("曲/a 1.mp3")));
    b_ = Native(dir_.filePath(QStringLiteral("曲/b#2.mp3")));
    pane_.Model().AppendRow(DbFields{QStringLiteral("雨"), QStringLiteral("歌手"), QString(), QString(), a_});
    pane_.Model().AppendRow(DbFields{QString(), QString(), QString(), QString(), b_});
  }
  QTemporaryDir dir_;
  PlaylistPane pane_;
  ScriptedPrompt prompt_;
  QString a_, b_;
};

TEST_F(PlaylistFilesTest, SaveWritesTheRowsAndAsksBeforeReplacing) {
  const QString name = dir_.filePath(QStringLiteral("保存"));
  prompt_.files.push_back(name);
  ASSERT_TRUE(SavePlaylistFile(pane_, prompt_));
  EXPECT_EQ(prompt_.fileDialogTitles, QStringList{QStringLiteral("プレイリストを保存")});
  const QString file = name + QStringLiteral(".m3u8");  // the ending added
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), (QStringLiteral("#EXTM3U\n#EXTINF:-1,歌手 - 雨\n") + a_ +
                          QStringLiteral("\n#EXTINF:-1,b#2\n") + b_ + QStringLiteral("\n"))
                             .toUtf8());
  f.close();
  EXPECT_EQ(pane_.RowCount(), 2);  // saving keeps the rows

  // The file is there: asked first; No leaves it as it was.
  pane_.Clear();
  prompt_.files.push_back(file);
  prompt_.answers.push_back(PromptAnswer::No);
  EXPECT_FALSE(SavePlaylistFile(pane_, prompt_));
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::YesNo);
  EXPECT_EQ(ReadPlaylistFile(file).Paths, (QStringList{a_, b_}));
  prompt_.files.push_back(file);
  prompt_.answers.push_back(PromptAnswer::Yes);
  EXPECT_TRUE(SavePlaylistFile(pane_, prompt_));
  EXPECT_TRUE(ReadPlaylistFile(file).Paths.isEmpty());

  // Cancelled: nothing asked, nothing written.
  prompt_.messages.clear();
  EXPECT_FALSE(SavePlaylistFile(pane_, prompt_));
  EXPECT_TRUE(prompt_.messages.empty());

  // A folder in the file's place: asked, then the failure is shown.
  const QString folder = dir_.filePath(QStringLiteral("folder.m3u8"));
  ASSERT_TRUE(QDir().mkpath(folder));
  prompt_.files.push_back(folder);
  prompt_.answers.push_back(PromptAnswer::Yes);
  EXPECT_FALSE(SavePlaylistFile(pane_, prompt_));
  ASSERT_EQ(prompt_.messages.size(), 2u);
  EXPECT_TRUE(prompt_.messages[1].text.startsWith(QStringLiteral("プレイリストを保存できませんでした")));
}

TEST_F(PlaylistFilesTest, OpenAppendsDatabaseRowsOrTheFileNameAlone) {
  // The database knows a_ (its tags), not b_.
  DbTable table;
  ASSERT_TRUE(table.AppendRow(DbFields{QStringLiteral("Title A"), QStringLiteral("Artist A"),
                                       QStringLiteral("Album A"), QStringLiteral("c"), a_}));
  const QString list = dir_.filePath(QStringLiteral("in.m3u"));
  {
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#EXTM3U\r\n\xE6\x9B\xB2/b#2.mp3\r\n# comment\r\n" + a_.toUtf8() + "\r\n");
  }
  pane_.Clear();
  prompt_.files.push_back(list);
  EXPECT_EQ(OpenPlaylistFile(pane_, prompt_, &table), 2);
  EXPECT_EQ(pane_.Paths(), (QStringList{b_, a_}));
  EXPECT_EQ(pane_.Model().Text(0, kColumnTitle), QString());
  EXPECT_EQ(pane_.Model().FileName(0), QStringLiteral("b#2.mp3"));
  EXPECT_EQ(pane_.Model().Text(1, kColumnTitle), QStringLiteral("Title A"));
  EXPECT_EQ(pane_.Model().Text(1, kColumnArtist), QStringLiteral("Artist A"));
  EXPECT_TRUE(prompt_.messages.empty());

  // No database: rows with the file names; a file that cannot be read: its message, no rows.
  prompt_.files.push_back(list);
  EXPECT_EQ(OpenPlaylistFile(pane_, prompt_, nullptr), 2);
  EXPECT_EQ(pane_.Model().Text(3, kColumnTitle), QString());
  prompt_.files.push_back(dir_.filePath(QStringLiteral("missing.m3u8")));
  EXPECT_EQ(OpenPlaylistFile(pane_, prompt_, &table), -1);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_TRUE(prompt_.messages[0].text.startsWith(QStringLiteral("プレイリストを開けませんでした")));
  EXPECT_EQ(pane_.RowCount(), 4);
}

// A channel that starts its player itself and has no karaoke mode (a command-line player):
// the hand-over goes whole through HandOver, transport straight to it, karaoke says no.
class WholeChannel final : public PlayerChannel {
 public:
  QStringList log;
  SendResult result = SendResult::Ok;
  bool IsRunning() override { return false; }
  bool Launch(const std::u16string&) override { log.append(QStringLiteral("launch")); return true; }
  SendResult Command(PlayerCommand) override { log.append(QStringLiteral("command")); return result; }
  SendResult Clear() override { log.append(QStringLiteral("clear")); return result; }
  SendResult Append(const std::vector<std::u16string>&) override { log.append(QStringLiteral("append")); return result; }
  bool IsKaraokeReachable() override { return false; }
  KaraokeResult StartKaraoke() override { log.append(QStringLiteral("karaoke")); return KaraokeResult::Ok; }
  bool HasKaraoke() override { return false; }
  bool StartsPlayerItself() override { return true; }
  SendResult HandOver(const std::vector<std::u16string>& paths, bool append) override {
    log.append(QStringLiteral("handover %1 %2").arg(paths.size()).arg(append ? 1 : 0));
    return result;
  }
};

TEST(PlayerBridgeWholeTest, ACommandLinePlayerGetsTheWholeListAndHasNoKaraoke) {
  WholeChannel channel;
  ScriptedPrompt prompt;
  const QString player = Native(QStringLiteral("/opt/players/mpv"));
  EXPECT_EQ(SendToPlayer({QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3")}, false, player,
                         channel, prompt),
            PlayerOutcome::Ok);
  EXPECT_EQ(SendPlayerCommand(PlayerCommand::Next, player, channel, prompt), PlayerOutcome::Ok);
  EXPECT_EQ(channel.log, (QStringList{QStringLiteral("handover 2 0"), QStringLiteral("command")}));
  EXPECT_TRUE(prompt.messages.empty());

  channel.log.clear();
  EXPECT_EQ(StartKaraoke(player, channel, prompt), PlayerOutcome::NoKaraoke);
  EXPECT_TRUE(channel.log.isEmpty());  // nothing sent, not even PLAY
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, QStringLiteral("mpvにはカラオケモードがありません"));

  // Not started / not answering: the launch-failure message, as for every player.
  struct Case {
    SendResult result;
    PlayerOutcome outcome;
  } cases[] = {{SendResult::NotRunning, PlayerOutcome::LaunchFailed},
               {SendResult::Failed, PlayerOutcome::SendFailed}};
  for (const Case& c : cases) {
    channel.result = c.result;
    prompt.messages.clear();
    EXPECT_EQ(SendToPlayer({QStringLiteral("/a.mp3")}, true, player, channel, prompt), c.outcome);
    EXPECT_EQ(SendPlayerCommand(PlayerCommand::Play, player, channel, prompt), c.outcome);
    ASSERT_EQ(prompt.messages.size(), 2u);
    EXPECT_EQ(prompt.messages[0].text, playertexts::LaunchFailedMessage());
  }
}

}  // namespace
}  // namespace norvik
