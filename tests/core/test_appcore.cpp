// The application core without windows: its search pass over a small tree built here (the
// build a pending rebuild starts, a rebuild asked for while that build runs, the table the
// build leaves for the next search, the database reused as it is), the build command and
// the earlier version's copy, the player commands on a recording channel, and the
// session's settings.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/programfolder.h"
#include "core/appcore.h"
#include "db/filecontrol.h"
#include "db/progressview.h"
#include "search/resultlistmodel.h"
#include "support/fakeplayerchannel.h"
#include "support/fileclock.h"
#include "support/musictree.h"
#include "support/scriptedprompt.h"
#include "support/tagbuilder.h"

namespace norvik {
namespace {

using testing::ScriptedPrompt;

// A search of keyword in the titles (partial match, the text folding on: the defaults).
SearchCriteria TitleContains(const QString& keyword) {
  SearchCriteria c;
  c.Fields = {true, false, false, false, false};
  c.Keyword = keyword;
  return c;
}

class AppCoreTest : public testing::MusicTree {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WriteThreeTracks());
    SetProgramFolderForTesting(Path(QStringLiteral("prog")));
  }

  QString Path(const QString& name) const {
    return QDir::toNativeSeparators(tmp_.filePath(name));
  }
  // The build of the music folder and its sub-folders, as the window asks for it.
  BuildSettings MusicBuild() {
    BuildSettings s;
    s.Folder = Path(QStringLiteral("music"));
    s.View = &silent_;
    s.Workers = 1;
    return s;
  }
  QStringList ResultFiles() const {
    QStringList files;
    for (int r = 0; r < results_.RowCount(); ++r) files.append(results_.Text(r, kColumnFile));
    files.sort();
    return files;
  }
  SearchPassResult Search(const QString& keyword, SearchMode mode = SearchMode::NewSearch) {
    if (mode == SearchMode::NewSearch) results_.Clear();
    return core_.Search(mode, TitleContains(keyword), results_, [this] {
      ++builds_;
      return MusicBuild();
    });
  }

  ScriptedPrompt prompt_;
  AppCore core_{prompt_};
  ResultListModel results_;
  NullProgressView silent_;
  int builds_ = 0;
};

TEST_F(AppCoreTest, APendingRebuildBuildsOnceAndLeavesItsTableForTheNextSearch) {
  core_.SetRebuildPending(true);
  const SearchPassResult first = Search(QStringLiteral("hello"));
  EXPECT_EQ(first.Status, SearchPassStatus::Done);
  EXPECT_TRUE(first.Rebuilt);
  EXPECT_EQ(builds_, 1);
  EXPECT_FALSE(core_.RebuildPending());
  EXPECT_EQ(ResultFiles(), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("c.mp3")}));
  EXPECT_TRUE(QFile::exists(DatabasePath()));
  // The pass searched the table folded from the lines the build wrote; it stays cached.
  EXPECT_FALSE(core_.Cache().IsEmpty());

  // Narrowing and a second search build nothing more and read the cache, not the file: with
  // the database emptied the rows still come from the table the build left.
  {
    QFile db(DatabasePath());
    ASSERT_TRUE(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
  }
  EXPECT_EQ(Search(QStringLiteral("world"), SearchMode::Narrow).Status, SearchPassStatus::Done);
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("a.mp3")});
  EXPECT_EQ(Search(QStringLiteral("zebra")).Status, SearchPassStatus::Done);
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("d.mp3")});
  EXPECT_EQ(builds_, 1);
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(AppCoreTest, TheSavedDatabaseIsReusedUntilARebuildIsAskedFor) {
  ASSERT_EQ(core_.Build(MusicBuild()), BuildOutcome::Completed);
  WriteTrack(QStringLiteral("music"), QStringLiteral("b.mp3"), "hello again");
  // A core started afresh over that database: no rebuild owed, its table read ahead.
  AppCore fresh(prompt_);
  fresh.DecideRebuildFor(Path(QStringLiteral("music")));
  EXPECT_FALSE(fresh.RebuildPending());
  fresh.PreloadDatabase();
  EXPECT_TRUE(fresh.Loader().HasLoad());
  results_.Clear();
  fresh.Search(SearchMode::NewSearch, TitleContains(QStringLiteral("hello")), results_,
               [this] { return MusicBuild(); });
  EXPECT_EQ(ResultFiles(), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("c.mp3")}));
  // Another folder's database is not reused.
  fresh.DecideRebuildFor(Path(QStringLiteral("prog")));
  EXPECT_TRUE(fresh.RebuildPending());

  // The folder or the sub-folder choice changed: the next search builds and finds the file
  // added since.
  core_.RequestRebuild();
  Search(QStringLiteral("hello"));
  EXPECT_EQ(builds_, 1);
  EXPECT_EQ(ResultFiles(), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"),
                                        QStringLiteral("c.mp3")}));
}

TEST_F(AppCoreTest, ARebuildAskedForWhileTheBuildRunsStaysOwed) {
  // The build lets events run once per folder: a click on サブフォルダも検索 then.
  const struct {
    bool askMeanwhile;
    bool pendingAfter;
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    core_.SetRebuildPending(true);
    const SearchPassResult result =
        core_.Search(SearchMode::NewSearch, TitleContains(QStringLiteral("zebra")), results_,
                     [&] {
                       BuildSettings s = MusicBuild();
                       if (c.askMeanwhile) s.ProcessEvents = [this] { core_.RequestRebuild(); };
                       return s;
                     });
    EXPECT_TRUE(result.Rebuilt);
    EXPECT_EQ(core_.RebuildPending(), c.pendingAfter) << c.askMeanwhile;
  }
}

TEST_F(AppCoreTest, TheBuildCommandAsksFirstAndRemovesTheEarlierCopyOfItsOwnDatabase) {
  // The database of an earlier version in its older folder, read until a build replaces it.
  FileFolders folders;
  folders.Database = Path(QStringLiteral("prog"));
  folders.Settings = Path(QStringLiteral("prog"));
  folders.Older = Path(QStringLiteral("older"));
  ASSERT_TRUE(QDir(tmp_.path()).mkpath(QStringLiteral("older")));
  const QString older = QDir(folders.Older).filePath(QStringLiteral("mp3db.txt"));
  SetFileFoldersForTesting(folders);
  const auto writeOlder = [&] {
    QFile f(older);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old\r\n");
  };
  writeOlder();

  // Cancel: nothing is built.
  prompt_.answers.push_back(PromptAnswer::Cancel);
  EXPECT_FALSE(core_.BuildCommand(MusicBuild(), nullptr, nullptr).has_value());
  EXPECT_FALSE(QFile::exists(DatabasePath()));
  EXPECT_TRUE(QFile::exists(older));

  // A database named elsewhere (the command line's --db) leaves the older copy.
  BuildSettings elsewhere = MusicBuild();
  elsewhere.DatabasePath = Path(QStringLiteral("elsewhere.txt"));
  EXPECT_EQ(core_.Build(elsewhere, false), BuildOutcome::Completed);
  EXPECT_TRUE(QFile::exists(older));

  // OK: the program's database is built and the older copy goes.
  bool busyOn = false;
  int busyCalls = 0;
  prompt_.answers.push_back(PromptAnswer::Ok);
  const std::optional<BuildOutcome> built = core_.BuildCommand(
      MusicBuild(),
      [&](bool busy) {
        busyOn = busy;
        ++busyCalls;
      },
      nullptr);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(*built, BuildOutcome::Completed);
  EXPECT_EQ(busyCalls, 2);
  EXPECT_FALSE(busyOn);
  EXPECT_TRUE(QFile::exists(DatabasePath()));
  EXPECT_FALSE(QFile::exists(older));
  SetFileFoldersForTesting(FileFolders());
}

TEST_F(AppCoreTest, ABuildLeavesItsLinesForTheNextSearchUnlessToldToKeepNone) {
  for (const bool keep : {true, false}) {  // the window; norvik-cli
    AppCore core(prompt_);
    core.SetKeepBuiltTable(keep);
    qint64 written = 0;
    BuildSettings s = MusicBuild();
    s.Full = true;  // the second build writes as the first did (an update may find nothing changed)
    s.OnBytesWritten = [&](QByteArrayView bytes) { written += bytes.size(); };
    ASSERT_EQ(core.Build(s), BuildOutcome::Completed);
    // The caller's own hook still sees every byte written.
    EXPECT_EQ(written, QFileInfo(DatabasePath()).size());
    // The lines are folded from what was written, not read again from the file.
    EXPECT_EQ(core.Loader().HasLoad(), keep);
    EXPECT_EQ(core.Loader().LoadsBytes(), keep);
    EXPECT_TRUE(core.Cache().IsEmpty());
  }
}

TEST_F(AppCoreTest, AnUpdateThatChangedNothingHasTheFileReadForTheNextSearch) {
  testing::WaitForTheFileClockToPass(Path(QStringLiteral("music")));
  ASSERT_EQ(core_.Build(MusicBuild()), BuildOutcome::Completed);
  for (const bool keep : {true, false}) {  // the window; norvik-cli
    AppCore core(prompt_);
    core.SetKeepBuiltTable(keep);
    qint64 written = 0;
    BuildSettings s = MusicBuild();
    s.OnBytesWritten = [&](QByteArrayView bytes) { written += bytes.size(); };
    ASSERT_EQ(core.Build(s), BuildOutcome::Completed);
    EXPECT_EQ(written, 0) << "nothing changed, nothing written";
    // The loader reads the file the build left, as it reads a saved database at the start.
    EXPECT_EQ(core.Loader().HasLoad(), keep);
    EXPECT_FALSE(core.Loader().LoadsBytes());
    if (!keep) continue;
    results_.Clear();
    EXPECT_EQ(core.Search(SearchMode::NewSearch, TitleContains(QStringLiteral("hello")), results_,
                          [this] {
                            ++builds_;
                            return MusicBuild();
                          })
                  .Status,
              SearchPassStatus::Done);
    EXPECT_EQ(ResultFiles(), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("c.mp3")}));
    EXPECT_FALSE(core.Loader().HasLoad()) << "the search took the loaded table";
    EXPECT_EQ(builds_, 0);
  }
}

TEST_F(AppCoreTest, PlayerCommandsGoThroughTheChannelOfThePlayerChosen) {
  auto owned = std::make_unique<testing::FakePlayerChannel>();
  testing::FakePlayerChannel& channel = *owned;
  core_.SetPlayerPath(QStringLiteral("/usr/bin/audacious"));
  PlayerHooks hooks = DefaultPlayerHooks();
  hooks.Wait = [](std::chrono::milliseconds) {};
  core_.SetPlayerHooks(hooks);
  core_.SetPlayerChannel(std::move(owned));

  int afterSend = 0;
  const QStringList paths{Path(QStringLiteral("music/a.mp3")),
                          Path(QStringLiteral("music/sub/c.mp3"))};
  EXPECT_EQ(core_.HandOver(paths, false, false, [&] { ++afterSend; }), PlayerOutcome::Ok);
  EXPECT_EQ(afterSend, 1);
  EXPECT_EQ(channel.AllAppended(), paths);
  EXPECT_TRUE(channel.log.contains(QStringLiteral("clear")));

  channel.log.clear();
  EXPECT_EQ(core_.Transport(PlayerCommand::Stop), PlayerOutcome::Ok);
  EXPECT_EQ(channel.log,
            QStringList{testing::FakePlayerChannel::CommandEntry(PlayerCommand::Stop)});

  // ADD: appended, the list kept.
  channel.log.clear();
  EXPECT_EQ(core_.HandOver(paths.mid(0, 1), true, false), PlayerOutcome::Ok);
  EXPECT_FALSE(channel.log.contains(QStringLiteral("clear")));

  // NEW+カラオケ再生: the karaoke mode and PLAY after the hand-over.
  channel.log.clear();
  EXPECT_EQ(core_.HandOver(paths, false, true), PlayerOutcome::Ok);
  ASSERT_GE(channel.log.size(), 3);
  EXPECT_EQ(channel.log.mid(channel.log.size() - 2),
            (QStringList{QStringLiteral("karaoke"),
                         testing::FakePlayerChannel::CommandEntry(PlayerCommand::Play)}));
  EXPECT_EQ(channel.log.first(), QStringLiteral("clear"));
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(AppCoreTest, KaraokeAskedOfAPlayerWithoutItSendsNothing) {
  // A command-line player (the channel follows the player path): no karaoke mode.
  AppCore core(prompt_);
  core.SetPlayerPath(Path(QStringLiteral("no-such-folder/strawberry")));
  int afterSend = 0;
  EXPECT_EQ(core.HandOver({Path(QStringLiteral("music/a.mp3"))}, false, true,
                          [&] { ++afterSend; }),
            PlayerOutcome::NoKaraoke);
  EXPECT_EQ(afterSend, 0);  // nothing was handed over, so the pane keeps its rows
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_FALSE(core.Channel().HasKaraoke());
}

TEST_F(AppCoreTest, TheSessionsSettingsKeepThePlayerAndTheCsvChoices) {
  core_.SetPlayerPath(QStringLiteral("/opt/player"));
  CsvSettings csv = core_.Csv();
  csv.FileName = Path(QStringLiteral("out.csv"));
  core_.SetCsv(csv);
  Settings s;
  s.SearchFolder = Path(QStringLiteral("music"));
  s.PlayerPath = QStringLiteral("not this one");  // the core's player is written
  ASSERT_TRUE(core_.SaveSettings(s).Ok);

  AppCore next(prompt_);
  Settings read;
  const SettingsLoadResult result = next.LoadSettings(read);
  EXPECT_TRUE(result.Opened);
  EXPECT_TRUE(result.Complete);
  EXPECT_EQ(next.PlayerPath(), QStringLiteral("/opt/player"));
  EXPECT_EQ(next.Csv().FileName, csv.FileName);
  EXPECT_EQ(read.SearchFolder, s.SearchFolder);

  // No file: the player stays unset, the CSV item lists start from one empty entry.
  AppCore first(prompt_);
  Settings none;
  EXPECT_FALSE(first.LoadSettings(none, QStringLiteral("no-such-program")).Opened);
  EXPECT_TRUE(first.PlayerPath().isEmpty());
  EXPECT_EQ(first.Csv().ItemNames, QStringList{QString()});

  // A settings file that cannot be written: its message ("<number>,<description>").
  SetProgramFolderForTesting(Path(QStringLiteral("missing-folder")));
  const SettingsWriteResult failed = core_.SaveSettings(s);
  EXPECT_FALSE(failed.Ok);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text, failed.Message());
}

}  // namespace
}  // namespace norvik
