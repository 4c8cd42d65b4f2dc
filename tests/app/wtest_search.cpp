// Searching from the main window by simulated input over a generated folder of tagged files:
// Enter and the search button, narrowing, the text comparison switch, the database reused
// or rebuilt (サブフォルダも検索, a new folder), the keyword history and the typing completion.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/mainwindow_ui.h"
#include "common/codepage.h"
#include "common/programfolder.h"
#include "db/build.h"
#include "db/filecontrol.h"
#include "search/resultlistmodel.h"
#include "support/scriptedprompt.h"
#include "support/tagbuilder.h"

namespace norvik {
namespace {

using testing::ScriptedPrompt;

class WindowSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    QDir root(tmp_.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("prog")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("music/sub")));
    Track(QStringLiteral("music"), QStringLiteral("a.mp3"), "Hello World", "Alpha", "First");
    Track(QStringLiteral("music/sub"), QStringLiteral("c.mp3"), "hello", "Gamma", "Second");
    Track(QStringLiteral("music/sub"), QStringLiteral("d.mp3"), "Zebra", "World Band", "Third");
    SetProgramFolderForTesting(tmp_.filePath(QStringLiteral("prog")));
    prompt_.files.push_back(QStringLiteral("/usr/bin/audacious"));
    form_ = std::make_unique<MainWindow>(&prompt_);
    form_->SetShowSplash(false);
    form_->SetEndProgramForTesting([] {});
    form_->Start();
    ASSERT_TRUE(form_->SetSearchFolder(tmp_.filePath(QStringLiteral("music"))));
    prompt_.messages.clear();
  }
  void TearDown() override {
    form_.reset();
    SetProgramFolderForTesting(QString());
  }

  void Track(const QString& folder, const QString& name, const char* title, const char* artist,
             const char* album) {
    testing::Id3v1Fields tag;
    tag.title = title;
    tag.artist = artist;
    tag.album = album;
    testing::WriteTestFile(tmp_.filePath(folder), name,
                           QByteArray(512, '\x55') + testing::Id3v1Trailer(tag));
  }

  QLineEdit* Edit() const { return form_->keywordBox()->lineEdit(); }
  // Types text into the empty keyword box as a user does, then presses Enter.
  void TypeAndEnter(const QString& text) {
    Edit()->selectAll();
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    QTest::keyClicks(Edit(), text);
    QTest::keyClick(Edit(), Qt::Key_Return);
  }
  // Sets the keyword without the completion and starts a search or narrow by its button.
  void Search(const QString& text, bool narrow = false) {
    Edit()->setText(text);
    QTest::mouseClick(narrow ? form_->narrowButton() : form_->searchButton(), Qt::LeftButton);
  }
  QStringList ResultFiles() const {
    QStringList files;
    for (int r = 0; r < form_->Results()->RowCount(); ++r)
      files.append(form_->Results()->Text(r, kColumnFile));
    return files;
  }
  // The file names of the database's lines, in file order.
  QStringList DatabaseFiles() const {
    QFile f(DatabasePath());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList files;
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QString text = FromFileText(line).trimmed();
      if (!text.isEmpty()) files.append(FileNameOfPath(text.section(QLatin1Char('\t'), 4)));
    }
    return files;
  }
  QStringList InDatabaseOrder(const QStringList& names) const {
    QStringList ordered;
    for (const QString& n : DatabaseFiles())
      if (names.contains(n)) ordered.append(n);
    return ordered;
  }

  QTemporaryDir tmp_;
  ScriptedPrompt prompt_;
  std::unique_ptr<MainWindow> form_;
};

TEST_F(WindowSearch, EnterSearchesThenNarrowKeepsTheRowsOrder) {
  MainWindow& f = *form_;
  ASSERT_TRUE(f.RebuildPending());
  TypeAndEnter(QStringLiteral("hello"));
  // The first search built the database for the folder chosen.
  EXPECT_FALSE(f.RebuildPending());
  ASSERT_TRUE(QFile::exists(DatabasePath()));
  EXPECT_EQ(DatabaseFiles().size(), 3);
  const QStringList found = ResultFiles();
  ASSERT_EQ(found, InDatabaseOrder({QStringLiteral("a.mp3"), QStringLiteral("c.mp3")}));
  EXPECT_TRUE(f.narrowButton()->isVisible());
  EXPECT_TRUE(f.resultView()->isVisible());
  EXPECT_FALSE(f.resultView()->selectionModel()->hasSelection());
  EXPECT_EQ(f.KeywordHistory(), QStringList{QStringLiteral("hello")});
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(f.Results()->Text(0, kColumnPath).endsWith(found[0]), true);

  // Narrowing tests the rows shown, in their order, and adds its keyword too.
  Search(QStringLiteral("world"), true);
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("a.mp3")});
  EXPECT_EQ(f.KeywordHistory(), (QStringList{QStringLiteral("world"), QStringLiteral("hello")}));
  Search(QStringLiteral("nothing like it"), true);
  EXPECT_TRUE(ResultFiles().isEmpty());
  EXPECT_FALSE(f.narrowButton()->isVisible());
}

TEST_F(WindowSearch, ExactComparisonWhenFoldingIsOff) {
  MainWindow& f = *form_;
  QTest::mouseClick(f.foldingCheck(), Qt::LeftButton);
  ASSERT_FALSE(f.foldingCheck()->isChecked());
  Search(QStringLiteral("hello"));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("c.mp3")});
  QTest::mouseClick(f.foldingCheck(), Qt::LeftButton);
  Search(QStringLiteral("HELLO"));
  EXPECT_EQ(ResultFiles().size(), 2);
}

TEST_F(WindowSearch, ModesAndFieldsFromTheControls) {
  MainWindow& f = *form_;
  Search(QStringLiteral("world"));  // partial: a title and an artist
  EXPECT_EQ(ResultFiles().size(), 2);
  QTest::mouseClick(f.fieldChecks(kDbArtist), Qt::LeftButton);  // Artist off
  Search(QStringLiteral("world"));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("a.mp3")});
  QTest::mouseClick(f.modeButtons(kMatchPrefix), Qt::LeftButton);  // prefix
  Search(QStringLiteral("world"));
  EXPECT_TRUE(ResultFiles().isEmpty());
  QTest::mouseClick(f.modeButtons(kMatchSuffix), Qt::LeftButton);  // suffix
  Search(QStringLiteral("world"));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("a.mp3")});
  QTest::mouseClick(f.modeButtons(kMatchExact), Qt::LeftButton);  // exact
  Search(QStringLiteral("hello"));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("c.mp3")});
  // The File box searches the full path, folders included.
  QTest::mouseClick(f.modeButtons(kMatchPartial), Qt::LeftButton);
  for (DbField field : {kDbTitle, kDbArtist, kDbAlbum, kDbComment})
    f.fieldChecks(field)->setChecked(false);
  f.fieldChecks(kDbPath)->setChecked(true);
  Search(QDir::separator() + QStringLiteral("sub") + QDir::separator());
  EXPECT_EQ(ResultFiles().size(), 2);
}

TEST_F(WindowSearch, LaterSearchesReadTheCache) {
  Search(QStringLiteral("hello"));
  ASSERT_EQ(ResultFiles().size(), 2);
  // A line added to the file behind the program's back is not seen: the rows come from
  // the copy read by the first search.
  QFile db(DatabasePath());
  ASSERT_TRUE(db.open(QIODevice::Append));
  db.write(ToFileText(QStringLiteral("hello again\t\t\t\t/x/e.mp3\r\n")));
  db.close();
  Search(QStringLiteral("hello"));
  EXPECT_EQ(ResultFiles().size(), 2);
  // A missing database is rebuilt.
  ASSERT_TRUE(QFile::remove(DatabasePath()));
  Search(QStringLiteral("hello"));
  EXPECT_TRUE(QFile::exists(DatabasePath()));
  EXPECT_EQ(ResultFiles().size(), 2);
}

TEST_F(WindowSearch, SubfoldersClickRebuildsWithoutSubFolders) {
  MainWindow& f = *form_;
  Search(QStringLiteral("hello"));
  ASSERT_EQ(ResultFiles().size(), 2);
  QTest::mouseClick(f.subfoldersCheck(), Qt::LeftButton);
  EXPECT_TRUE(f.RebuildPending());
  EXPECT_TRUE(f.narrowButton()->isVisible());  // the rows shown stay until the next search
  Search(QStringLiteral("hello"));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("a.mp3")});
  EXPECT_EQ(DatabaseFiles(), QStringList{QStringLiteral("a.mp3")});
  EXPECT_FALSE(f.RebuildPending());
}

TEST_F(WindowSearch, NarrowAfterSubfoldersClickRebuildsButKeepsTheRowsShown) {
  MainWindow& f = *form_;
  Search(QStringLiteral("hello"));
  ASSERT_EQ(ResultFiles().size(), 2);
  QTest::mouseClick(f.subfoldersCheck(), Qt::LeftButton);
  Search(QStringLiteral("hello"), true);
  EXPECT_EQ(DatabaseFiles(), QStringList{QStringLiteral("a.mp3")});
  EXPECT_EQ(ResultFiles().size(), 2);  // narrowed, not refilled
}

TEST_F(WindowSearch, AnotherFolderHidesNarrowAndRebuildsForIt) {
  MainWindow& f = *form_;
  Search(QStringLiteral("hello"));
  ASSERT_TRUE(f.narrowButton()->isVisible());
  const QModelIndex sub = f.folderModel()->index(tmp_.filePath(QStringLiteral("music/sub")));
  f.folderTree()->setCurrentIndex(sub);  // as a click in the tree
  EXPECT_FALSE(f.narrowButton()->isVisible());
  EXPECT_EQ(ResultFiles().size(), 2);  // the old rows stay until the next search
  Search(QStringLiteral("hello"));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("c.mp3")});
}

// The build lets events run, so the folder or the sub-folder box can change while it walks
// the old choice: the database it writes is then not the one the window asks for, and the
// next search must build again.
TEST_F(WindowSearch, AChoiceChangedDuringABuildIsBuiltByTheNextSearch) {
  MainWindow& f = *form_;
  const QString sub = tmp_.filePath(QStringLiteral("music/sub"));
  struct Change {
    const char* what;
    std::function<void()> change;
    QStringList builtNext;  // the database the next search builds
  };
  const std::vector<Change> changes = {
      {"folder",
       [&] { f.SetSearchFolder(sub); },
       {QStringLiteral("c.mp3"), QStringLiteral("d.mp3")}},
      {"sub-folder box",
       [&] { QTest::mouseClick(f.subfoldersCheck(), Qt::LeftButton); },
       {QStringLiteral("a.mp3")}},
  };
  for (const auto& [what, change, builtNext] : changes) {
    ASSERT_TRUE(f.SetSearchFolder(tmp_.filePath(QStringLiteral("music"))));
    f.subfoldersCheck()->setChecked(true);
    f.SetRebuildPending(true);
    // Runs at the build's first event pass.
    QTimer::singleShot(0, &f, [&] {
      ASSERT_TRUE(IsBuildRunning()) << what;
      change();
    });
    Search(QStringLiteral("hello"));
    EXPECT_EQ(DatabaseFiles().size(), 3) << what;  // built for the choice at its start
    EXPECT_TRUE(f.RebuildPending()) << what;
    Search(QStringLiteral("hello"));
    QStringList built = DatabaseFiles();
    built.sort();
    EXPECT_EQ(built, builtNext) << what;
    EXPECT_FALSE(f.RebuildPending()) << what;
  }
}

TEST_F(WindowSearch, EmptyKeywordSearchesButIsNotRemembered) {
  Search(QString());
  EXPECT_EQ(ResultFiles().size(), 3);  // partial mode: every non-empty field matches
  EXPECT_TRUE(form_->KeywordHistory().isEmpty());
}

TEST_F(WindowSearch, HistoryKeepsTheFiftyMostRecentAndSkipsTheTopEntry) {
  MainWindow& f = *form_;
  Search(QStringLiteral("first"));
  for (int i = 1; i <= 50; ++i) Search(QStringLiteral("keyword %1").arg(i));
  QStringList history = f.KeywordHistory();
  ASSERT_EQ(history.size(), 50);
  EXPECT_EQ(history.first(), QStringLiteral("keyword 50"));
  EXPECT_EQ(history.last(), QStringLiteral("keyword 1"));
  EXPECT_FALSE(history.contains(QStringLiteral("first")));
  // The top entry again: not added.
  Search(QStringLiteral("keyword 50"));
  EXPECT_EQ(f.KeywordHistory(), history);
  // An older entry typed (not picked): added again at the top, the older one stays.
  Search(QStringLiteral("keyword 7"));
  history = f.KeywordHistory();
  EXPECT_EQ(history.first(), QStringLiteral("keyword 7"));
  EXPECT_EQ(history.count(QStringLiteral("keyword 7")), 2);
  EXPECT_EQ(history.size(), 50);
}

TEST_F(WindowSearch, PickedEntryIsNotAddedAgain) {
  MainWindow& f = *form_;
  Search(QStringLiteral("alpha"));
  Search(QStringLiteral("gamma"));
  // Pick "alpha" from the drop-down list: it is the box's current entry.
  f.keywordBox()->setCurrentIndex(1);
  emit f.keywordBox()->activated(1);
  ASSERT_EQ(Edit()->text(), QStringLiteral("alpha"));
  QTest::mouseClick(f.searchButton(), Qt::LeftButton);
  EXPECT_EQ(f.KeywordHistory(), (QStringList{QStringLiteral("gamma"), QStringLiteral("alpha")}));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("a.mp3")});
}

TEST_F(WindowSearch, CompletionWhileTyping) {
  MainWindow& f = *form_;
  Search(QStringLiteral("Hello Kitty"));
  Search(QStringLiteral("world"));
  Edit()->clear();
  // Typed letters that begin an entry (in any case) show the whole entry, the rest selected.
  QTest::keyClicks(Edit(), QStringLiteral("he"));
  EXPECT_EQ(Edit()->text(), QStringLiteral("Hello Kitty"));
  EXPECT_EQ(Edit()->selectedText(), QStringLiteral("llo Kitty"));
  EXPECT_EQ(Edit()->cursorPosition(), 2);
  EXPECT_EQ(f.Completer().CurrentEntry(), 1);
  // A letter that still fits replaces the selection and keeps the completion.
  QTest::keyClicks(Edit(), QStringLiteral("L"));
  EXPECT_EQ(Edit()->text(), QStringLiteral("Hello Kitty"));
  EXPECT_EQ(Edit()->selectedText(), QStringLiteral("lo Kitty"));
  // Backspace removes the selected tail without a new completion; what is left is the
  // entry's own text up to the caret.
  QTest::keyClick(Edit(), Qt::Key_Backspace);
  EXPECT_EQ(Edit()->text(), QStringLiteral("Hel"));
  EXPECT_EQ(f.Completer().CurrentEntry(), -1);
  // Enter now searches for what was typed and remembers it.
  QTest::keyClick(Edit(), Qt::Key_Return);
  EXPECT_EQ(f.KeywordHistory().first(), QStringLiteral("Hel"));
  EXPECT_EQ(ResultFiles().size(), 2);
}

TEST_F(WindowSearch, CompletedEntryIsTheCurrentEntry) {
  MainWindow& f = *form_;
  Search(QStringLiteral("Zebra"));
  Search(QStringLiteral("gamma"));
  Edit()->clear();
  QTest::keyClicks(Edit(), QStringLiteral("ze"));
  ASSERT_EQ(Edit()->text(), QStringLiteral("Zebra"));
  QTest::keyClick(Edit(), Qt::Key_Return);
  // Completed from the history: searched, not added again.
  EXPECT_EQ(f.KeywordHistory(), (QStringList{QStringLiteral("gamma"), QStringLiteral("Zebra")}));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("d.mp3")});
}

TEST_F(WindowSearch, TypingInTheMiddleWithoutAMatchDropsTheRest) {
  Search(QStringLiteral("unrelated"));
  Edit()->clear();
  QTest::keyClicks(Edit(), QStringLiteral("abcdef"));
  ASSERT_EQ(Edit()->text(), QStringLiteral("abcdef"));
  Edit()->setCursorPosition(2);
  QTest::keyClicks(Edit(), QStringLiteral("Z"));
  EXPECT_EQ(Edit()->text(), QStringLiteral("abZ"));
  EXPECT_EQ(Edit()->cursorPosition(), 3);
}

TEST_F(WindowSearch, EnterElsewhereInTheWindowPressesSearch) {
  MainWindow& f = *form_;
  Edit()->setText(QStringLiteral("zebra"));
  f.show();
  f.foldingCheck()->setFocus();
  QTest::keyClick(f.foldingCheck(), Qt::Key_Return);
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("d.mp3")});
  // The Enter of the numeric keypad too.
  Edit()->setText(QStringLiteral("hello"));
  QTest::keyClick(f.foldingCheck(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(ResultFiles().size(), 2);
}

}  // namespace
}  // namespace norvik
