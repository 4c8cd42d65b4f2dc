// Searching from the main window by simulated input over a generated folder of tagged files:
// Enter and the search button, narrowing, the text comparison switch, the database reused
// or rebuilt (サブフォルダも検索, a new folder), the keyword history and the typing completion.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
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
#include <tuple>
#include <utility>
#include <vector>

#include "app/mainwindow_ui.h"
#include "common/codepage.h"
#include "common/programfolder.h"
#include "db/build.h"
#include "db/filecontrol.h"
#include "search/dbtable.h"
#include "search/resultlistmodel.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "support/startedwindow.h"
#include "support/files.h"
#include "support/tagbuilder.h"

namespace norvik {
namespace {

using testing::ScriptedPrompt;

class WindowSearch : public testing::StartedWindow {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WriteThreeTracks());
    ASSERT_NO_FATAL_FAILURE(StartWindow());
    ASSERT_TRUE(window_->SetSearchFolder(tmp_.filePath(QStringLiteral("music"))));
    prompt_.messages.clear();
    // Keys are typed as on a keyboard: into the active window's focus widget.
    ASSERT_NO_FATAL_FAILURE(ShowActive());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
  }

  QLineEdit* Edit() const { return window_->keywordBox()->lineEdit(); }
  // Where a keyboard's keys go: the focus widget of the active window (for the keyword box
  // that is the combo box itself, not its line edit).
  static QWidget* Keyboard() {
    QWidget* focus = QApplication::focusWidget();
    EXPECT_NE(focus, nullptr);
    return focus;
  }
  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Keyboard(), key, modifiers);
  }
  static void Type(const QString& text) { QTest::keyClicks(Keyboard(), text); }
  // A build shows the progress window; the main window is active again once it has gone.
  void WaitActive() const {
    ASSERT_TRUE(testing::WaitFor([&] { return QApplication::activeWindow() == window_.get(); }));
  }
  // The keyword box emptied by Ctrl+A and Backspace, as a user does.
  static void ClearByKeys() {
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Backspace);
  }
  // Types text into the emptied keyword box as a user does, then presses Enter.
  void TypeAndEnter(const QString& text) {
    window_->keywordBox()->setFocus();
    ClearByKeys();
    Type(text);
    Key(Qt::Key_Return);
    WaitActive();
  }
  // Sets the keyword without the completion and starts a search or narrow by its button.
  void Search(const QString& text, bool narrow = false) {
    Edit()->setText(text);
    QTest::mouseClick(narrow ? window_->narrowButton() : window_->searchButton(), Qt::LeftButton);
    WaitActive();
  }
  QStringList ResultFiles() const {
    QStringList files;
    for (int r = 0; r < window_->Results()->RowCount(); ++r)
      files.append(window_->Results()->Text(r, kColumnFile));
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

};

TEST_F(WindowSearch, EnterSearchesThenNarrowKeepsTheRowsOrder) {
  MainWindow& window = *window_;
  ASSERT_TRUE(window.RebuildPending());
  TypeAndEnter(QStringLiteral("hello"));
  // The first search built the database for the folder chosen.
  EXPECT_FALSE(window.RebuildPending());
  ASSERT_TRUE(QFile::exists(DatabasePath()));
  EXPECT_EQ(DatabaseFiles().size(), 3);
  const QStringList found = ResultFiles();
  ASSERT_EQ(found, InDatabaseOrder({QStringLiteral("a.mp3"), QStringLiteral("c.mp3")}));
  EXPECT_TRUE(window.narrowButton()->isVisible());
  EXPECT_TRUE(window.resultView()->isVisible());
  EXPECT_FALSE(window.resultView()->selectionModel()->hasSelection());
  EXPECT_EQ(window.KeywordHistory(), QStringList{QStringLiteral("hello")});
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(window.Results()->Text(0, kColumnPath).endsWith(found[0]), true);

  // Narrowing tests the rows shown, in their order, and adds its keyword too.
  Search(QStringLiteral("world"), true);
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("a.mp3")});
  EXPECT_EQ(window.KeywordHistory(), (QStringList{QStringLiteral("world"), QStringLiteral("hello")}));
  Search(QStringLiteral("nothing like it"), true);
  EXPECT_TRUE(ResultFiles().isEmpty());
  EXPECT_FALSE(window.narrowButton()->isVisible());
}

TEST_F(WindowSearch, ExactComparisonWhenFoldingIsOff) {
  MainWindow& window = *window_;
  QTest::mouseClick(window.foldingCheck(), Qt::LeftButton);
  ASSERT_FALSE(window.foldingCheck()->isChecked());
  Search(QStringLiteral("hello"));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("c.mp3")});
  QTest::mouseClick(window.foldingCheck(), Qt::LeftButton);
  Search(QStringLiteral("HELLO"));
  EXPECT_EQ(ResultFiles().size(), 2);
}

TEST_F(WindowSearch, ModesAndFieldsFromTheControls) {
  MainWindow& window = *window_;
  Search(QStringLiteral("world"));  // partial: a title and an artist
  EXPECT_EQ(ResultFiles().size(), 2);
  QTest::mouseClick(window.fieldChecks(kDbArtist), Qt::LeftButton);  // Artist off
  Search(QStringLiteral("world"));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("a.mp3")});
  QTest::mouseClick(window.modeButtons(MatchMode::Prefix), Qt::LeftButton);  // prefix
  Search(QStringLiteral("world"));
  EXPECT_TRUE(ResultFiles().isEmpty());
  QTest::mouseClick(window.modeButtons(MatchMode::Suffix), Qt::LeftButton);  // suffix
  Search(QStringLiteral("world"));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("a.mp3")});
  QTest::mouseClick(window.modeButtons(MatchMode::Exact), Qt::LeftButton);  // exact
  Search(QStringLiteral("hello"));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("c.mp3")});
  // The File box searches the full path, folders included.
  QTest::mouseClick(window.modeButtons(MatchMode::Partial), Qt::LeftButton);
  for (DbField field : {kDbTitle, kDbArtist, kDbAlbum, kDbComment})
    window.fieldChecks(field)->setChecked(false);
  window.fieldChecks(kDbPath)->setChecked(true);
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

// The rows of a table, and the rows that reading the database file gives.
std::vector<DbFields> RowsOf(const DbTable& table) {
  std::vector<DbFields> rows;
  for (std::size_t r = 0; r < table.RowCount(); ++r) rows.push_back(table.Row(r));
  return rows;
}

TEST_F(WindowSearch, ACompletedBuildsTableIsWhatReadingTheWrittenFileGives) {
  // Tags that the line cleaning changes (a TAB, line breaks) and text in the code page.
  WriteTrack(QStringLiteral("music"), QStringLiteral("t.mp3"), "Tab\there", "Line\nBreak", "CR\rLF");
  WriteTrack(QStringLiteral("music/sub"), QStringLiteral("j.mp3"),
             "\xe3\x83\x96\xe3\x83\xab\xe3\x83\xbc", "\x83\x75\x83\x8b\x81\x5b", "back\\slash");
  Search(QStringLiteral(""));  // builds the database first, then lists every row
  ASSERT_EQ(ResultFiles().size(), 5);
  EXPECT_FALSE(window_->Loader().HasLoad());  // the first search took the loaded table
  const std::shared_ptr<const DbTable> cached = window_->Cache().Table();
  ASSERT_TRUE(cached);
  const std::shared_ptr<DbTable> read = LoadDbTable(DatabasePath());
  ASSERT_TRUE(read);
  EXPECT_EQ(RowsOf(*cached), RowsOf(*read));
  for (std::size_t r = 0; r < read->RowCount(); ++r) {
    for (int k = 0; k < kDbFieldCount; ++k) EXPECT_EQ(cached->FoldedField(r, k), read->FoldedField(r, k));
  }
}

TEST_F(WindowSearch, TheBuildCommandHandsItsBytesToTheNextSearch) {
  prompt_.answers.push_back(PromptAnswer::Ok);
  window_->buildDatabaseAction()->trigger();
  ASSERT_TRUE(QFile::exists(DatabasePath()));
  EXPECT_TRUE(window_->Loader().LoadsBytes());  // folded from the bytes, not read again
  Search(QStringLiteral("world"));
  EXPECT_EQ(ResultFiles(), InDatabaseOrder({QStringLiteral("a.mp3"), QStringLiteral("d.mp3")}));
  const std::shared_ptr<DbTable> read = LoadDbTable(DatabasePath());
  ASSERT_TRUE(read && window_->Cache().Table());
  EXPECT_EQ(RowsOf(*window_->Cache().Table()), RowsOf(*read));
}

TEST_F(WindowSearch, TheRebuildCommandWritesWhatTheBuildCommandWrites) {
  prompt_.answers.push_back(PromptAnswer::Ok);
  window_->buildDatabaseAction()->trigger();
  QFile db(DatabasePath());
  ASSERT_TRUE(db.open(QIODevice::ReadOnly));
  const QByteArray built = db.readAll();
  db.close();
  ASSERT_EQ(built.count("\r\n"), 3);
  prompt_.answers.push_back(PromptAnswer::Ok);
  window_->rebuildDatabaseAction()->trigger();
  ASSERT_TRUE(db.open(QIODevice::ReadOnly));
  EXPECT_EQ(db.readAll(), built);
  EXPECT_TRUE(window_->Loader().LoadsBytes());
  Search(QStringLiteral("world"));
  EXPECT_EQ(ResultFiles(), InDatabaseOrder({QStringLiteral("a.mp3"), QStringLiteral("d.mp3")}));
}

TEST_F(WindowSearch, TheSavedDatabaseIsReadInTheBackgroundAtStart) {
  Search(QStringLiteral("hello"));
  ASSERT_EQ(ResultFiles().size(), 2);
  ASSERT_TRUE(window_->SaveSettings());
  // The next start reuses the database for the saved folder and starts reading it at once.
  window_ = testing::StartMainWindow(prompt_);
  ASSERT_FALSE(window_->RebuildPending());
  EXPECT_TRUE(window_->Loader().HasLoad());
  Search(QStringLiteral("world"));
  EXPECT_EQ(ResultFiles(), InDatabaseOrder({QStringLiteral("a.mp3"), QStringLiteral("d.mp3")}));
  EXPECT_FALSE(window_->Loader().HasLoad());
  ASSERT_TRUE(window_->Cache().Table());
  EXPECT_EQ(window_->Cache().Table()->RowCount(), 3u);

  // Changed after the start, the file is read as it is at the first search.
  ASSERT_TRUE(window_->SaveSettings());
  window_ = testing::StartMainWindow(prompt_);
  ASSERT_TRUE(window_->Loader().HasLoad());
  QFile db(DatabasePath());
  ASSERT_TRUE(db.open(QIODevice::Append));
  db.write(ToFileText(QString(QStringLiteral("world again\t\t\t\t") +
                      QDir::toNativeSeparators(QStringLiteral("/x/e.mp3")) + QStringLiteral("\r\n"))));
  db.close();
  Search(QStringLiteral("world"));
  EXPECT_EQ(ResultFiles().size(), 3);
  EXPECT_TRUE(ResultFiles().contains(QStringLiteral("e.mp3")));
}

TEST_F(WindowSearch, SubfoldersClickRebuildsWithoutSubFolders) {
  MainWindow& window = *window_;
  Search(QStringLiteral("hello"));
  ASSERT_EQ(ResultFiles().size(), 2);
  QTest::mouseClick(window.subfoldersCheck(), Qt::LeftButton);
  EXPECT_TRUE(window.RebuildPending());
  EXPECT_TRUE(window.narrowButton()->isVisible());  // the rows shown stay until the next search
  Search(QStringLiteral("hello"));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("a.mp3")});
  EXPECT_EQ(DatabaseFiles(), QStringList{QStringLiteral("a.mp3")});
  EXPECT_FALSE(window.RebuildPending());
}

TEST_F(WindowSearch, NarrowAfterSubfoldersClickRebuildsButKeepsTheRowsShown) {
  MainWindow& window = *window_;
  Search(QStringLiteral("hello"));
  ASSERT_EQ(ResultFiles().size(), 2);
  QTest::mouseClick(window.subfoldersCheck(), Qt::LeftButton);
  Search(QStringLiteral("hello"), true);
  EXPECT_EQ(DatabaseFiles(), QStringList{QStringLiteral("a.mp3")});
  EXPECT_EQ(ResultFiles().size(), 2);  // narrowed, not refilled
}

TEST_F(WindowSearch, AnotherFolderHidesNarrowAndRebuildsForIt) {
  MainWindow& window = *window_;
  Search(QStringLiteral("hello"));
  ASSERT_TRUE(window.narrowButton()->isVisible());
  const QModelIndex sub = window.folderModel()->index(tmp_.filePath(QStringLiteral("music/sub")));
  window.folderTree()->setCurrentIndex(sub);  // as a click in the tree
  EXPECT_FALSE(window.narrowButton()->isVisible());
  EXPECT_EQ(ResultFiles().size(), 2);  // the old rows stay until the next search
  Search(QStringLiteral("hello"));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("c.mp3")});
}

// The build lets events run, so the folder or the sub-folder box can change while it walks
// the old choice: the database it writes is then not the one the window asks for, and the
// next search must build again.
TEST_F(WindowSearch, AChoiceChangedDuringABuildIsBuiltByTheNextSearch) {
  MainWindow& window = *window_;
  const QString sub = tmp_.filePath(QStringLiteral("music/sub"));
  struct Change {
    const char* what;
    std::function<void()> change;
    QStringList builtNext;  // the database the next search builds
  };
  const std::vector<Change> changes = {
      {"folder",
       [&] { window.SetSearchFolder(sub); },
       {QStringLiteral("c.mp3"), QStringLiteral("d.mp3")}},
      {"sub-folder box",
       [&] { QTest::mouseClick(window.subfoldersCheck(), Qt::LeftButton); },
       {QStringLiteral("a.mp3")}},
  };
  for (const auto& [what, change, builtNext] : changes) {
    ASSERT_TRUE(window.SetSearchFolder(tmp_.filePath(QStringLiteral("music"))));
    window.subfoldersCheck()->setChecked(true);
    window.SetRebuildPending(true);
    // Runs at the build's first event pass.
    QTimer::singleShot(0, &window, [&] {
      ASSERT_TRUE(IsBuildRunning()) << what;
      change();
    });
    Search(QStringLiteral("hello"));
    EXPECT_EQ(DatabaseFiles().size(), 3) << what;  // built for the choice at its start
    EXPECT_TRUE(window.RebuildPending()) << what;
    Search(QStringLiteral("hello"));
    QStringList built = DatabaseFiles();
    built.sort();
    EXPECT_EQ(built, builtNext) << what;
    EXPECT_FALSE(window.RebuildPending()) << what;
  }
}

TEST_F(WindowSearch, EmptyKeywordSearchesButIsNotRemembered) {
  Search(QString());
  EXPECT_EQ(ResultFiles().size(), 3);  // partial mode: every non-empty field matches
  EXPECT_TRUE(window_->KeywordHistory().isEmpty());
}

TEST_F(WindowSearch, HistoryKeepsTheFiftyMostRecentAndSkipsTheTopEntry) {
  MainWindow& window = *window_;
  Search(QStringLiteral("first"));
  for (int i = 1; i <= 50; ++i) Search(QStringLiteral("keyword %1").arg(i));
  QStringList history = window.KeywordHistory();
  ASSERT_EQ(history.size(), 50);
  EXPECT_EQ(history.first(), QStringLiteral("keyword 50"));
  EXPECT_EQ(history.last(), QStringLiteral("keyword 1"));
  EXPECT_FALSE(history.contains(QStringLiteral("first")));
  // The top entry again: not added.
  Search(QStringLiteral("keyword 50"));
  EXPECT_EQ(window.KeywordHistory(), history);
  // An older entry typed (not picked): added again at the top, the older one stays.
  Search(QStringLiteral("keyword 7"));
  history = window.KeywordHistory();
  EXPECT_EQ(history.first(), QStringLiteral("keyword 7"));
  EXPECT_EQ(history.count(QStringLiteral("keyword 7")), 2);
  EXPECT_EQ(history.size(), 50);
}

TEST_F(WindowSearch, PickedEntryIsNotAddedAgain) {
  MainWindow& window = *window_;
  Search(QStringLiteral("alpha"));
  Search(QStringLiteral("gamma"));
  // Pick "alpha" from the drop-down list by keys: it is the box's current entry.
  window.keywordBox()->setFocus();
  ClearByKeys();
  Key(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(testing::WaitFor([&] { return window.keywordBox()->view()->isVisible(); }));
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  ASSERT_TRUE(testing::WaitFor([&] { return !window.keywordBox()->view()->isVisible(); }));
  ASSERT_EQ(Edit()->text(), QStringLiteral("alpha"));
  EXPECT_EQ(window.Completer().CurrentEntry(), 1);
  Key(Qt::Key_Return);
  EXPECT_EQ(window.KeywordHistory(), (QStringList{QStringLiteral("gamma"), QStringLiteral("alpha")}));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("a.mp3")});
}

TEST_F(WindowSearch, KeysReachTheKeywordBoxThroughItsFocusWidget) {
  // The combo box, not its line edit, has the focus: the keys below go the way a
  // keyboard's go, through QComboBox to its line edit.
  EXPECT_EQ(QApplication::focusWidget(), window_->keywordBox());
  Type(QStringLiteral("abc"));
  EXPECT_EQ(Edit()->text(), QStringLiteral("abc"));
}

TEST_F(WindowSearch, CompletionWhileTyping) {
  MainWindow& window = *window_;
  Search(QStringLiteral("Hello Kitty"));
  Search(QStringLiteral("world"));
  window.keywordBox()->setFocus();
  ClearByKeys();
  // Typed letters that begin an entry (in any case) show the whole entry, the rest selected.
  Type(QStringLiteral("he"));
  EXPECT_EQ(Edit()->text(), QStringLiteral("Hello Kitty"));
  EXPECT_EQ(Edit()->selectedText(), QStringLiteral("llo Kitty"));
  EXPECT_EQ(Edit()->cursorPosition(), 2);
  EXPECT_EQ(window.Completer().CurrentEntry(), 1);
  // A letter that still fits replaces the selection and keeps the completion.
  Type(QStringLiteral("L"));
  EXPECT_EQ(Edit()->text(), QStringLiteral("Hello Kitty"));
  EXPECT_EQ(Edit()->selectedText(), QStringLiteral("lo Kitty"));
  // Backspace removes the selected tail without a new completion; what is left is the
  // entry's own text up to the caret.
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Edit()->text(), QStringLiteral("Hel"));
  EXPECT_EQ(window.Completer().CurrentEntry(), -1);
  // Enter now searches for what was typed and remembers it.
  Key(Qt::Key_Return);
  EXPECT_EQ(window.KeywordHistory().first(), QStringLiteral("Hel"));
  EXPECT_EQ(ResultFiles().size(), 2);
}

// Delete and Backspace never complete: a prefix of a remembered keyword can be searched,
// a completed entry can be cut back letter by letter, and the box can be emptied.
TEST_F(WindowSearch, DeletionKeysNeverComplete) {
  MainWindow& window = *window_;
  Search(QStringLiteral("Hello Kitty"));
  struct Case {
    const char* what;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;  // after typing "hell"
    QString text;                                                // left in the box
  };
  const std::vector<Case> cases = {
      // The letters before the caret, as the entry writes them.
      {"Delete", {{Qt::Key_Delete, Qt::NoModifier}}, QStringLiteral("Hell")},
      {"Backspace", {{Qt::Key_Backspace, Qt::NoModifier}}, QStringLiteral("Hell")},
      {"End, Backspace",
       {{Qt::Key_End, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier}},
       QStringLiteral("Hello Kitt")},
      {"End, Backspace twice",
       {{Qt::Key_End, Qt::NoModifier},
        {Qt::Key_Backspace, Qt::NoModifier},
        {Qt::Key_Backspace, Qt::NoModifier}},
       QStringLiteral("Hello Kit")},
      {"Ctrl+A, Backspace",
       {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Backspace, Qt::NoModifier}},
       QString()},
      {"Ctrl+A, Delete",
       {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier}},
       QString()},
  };
  for (const Case& c : cases) {
    window.keywordBox()->setFocus();
    ClearByKeys();
    Type(QStringLiteral("hell"));
    ASSERT_EQ(Edit()->text(), QStringLiteral("Hello Kitty")) << c.what;
    ASSERT_EQ(Edit()->selectedText(), QStringLiteral("o Kitty")) << c.what;
    for (const auto& [key, modifiers] : c.keys) Key(key, modifiers);
    EXPECT_EQ(Edit()->text(), c.text) << c.what;
    EXPECT_EQ(window.Completer().CurrentEntry(), -1) << c.what;
  }
  // What is left is searched as typed: the prefix is remembered on top.
  ClearByKeys();
  Type(QStringLiteral("hell"));
  Key(Qt::Key_Delete);
  Key(Qt::Key_Return);
  EXPECT_EQ(window.KeywordHistory(), (QStringList{QStringLiteral("Hell"), QStringLiteral("Hello Kitty")}));
  EXPECT_EQ(ResultFiles().size(), 2);
  // The emptied box searches with an empty keyword, which is not remembered.
  ClearByKeys();
  EXPECT_TRUE(Edit()->text().isEmpty());
  Key(Qt::Key_Return);
  EXPECT_EQ(ResultFiles().size(), 3);
  EXPECT_EQ(window.KeywordHistory(), (QStringList{QStringLiteral("Hell"), QStringLiteral("Hello Kitty")}));
}

// Enter on a typed text that equals an older entry is no pick of that entry: the keyword
// goes to the top again.
TEST_F(WindowSearch, EnterOnATypedTextEqualToAnEntryIsNoPick) {
  MainWindow& window = *window_;
  const QStringList before{QStringLiteral("Hello Kitty"), QStringLiteral("worldwide"),
                           QStringLiteral("world")};
  for (const auto& [what, key, modifiers] :
       {std::tuple{"Return", Qt::Key_Return, Qt::KeyboardModifiers(Qt::NoModifier)},
        std::tuple{"keypad Enter", Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
    Search(QStringLiteral("world"));
    Search(QStringLiteral("worldwide"));
    Search(QStringLiteral("Hello Kitty"));
    ASSERT_EQ(window.KeywordHistory().mid(0, 3), before) << what;
    window.keywordBox()->setFocus();
    ClearByKeys();
    Type(QStringLiteral("worldx"));
    ASSERT_EQ(Edit()->text(), QStringLiteral("worldx")) << what;
    Key(Qt::Key_Backspace);
    ASSERT_EQ(Edit()->text(), QStringLiteral("world")) << what;
    Key(key, modifiers);
    const QStringList history = window.KeywordHistory();
    ASSERT_GE(history.size(), 4) << what;
    EXPECT_EQ(history.mid(0, 4), QStringList{QStringLiteral("world")} + before) << what;
    EXPECT_EQ(ResultFiles(), InDatabaseOrder({QStringLiteral("a.mp3"), QStringLiteral("d.mp3")}))
        << what;
  }
}

TEST_F(WindowSearch, CompletedEntryIsTheCurrentEntry) {
  MainWindow& window = *window_;
  Search(QStringLiteral("Zebra"));
  Search(QStringLiteral("gamma"));
  window.keywordBox()->setFocus();
  ClearByKeys();
  Type(QStringLiteral("ze"));
  ASSERT_EQ(Edit()->text(), QStringLiteral("Zebra"));
  Key(Qt::Key_Return);
  // Completed from the history: searched, not added again.
  EXPECT_EQ(window.KeywordHistory(), (QStringList{QStringLiteral("gamma"), QStringLiteral("Zebra")}));
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("d.mp3")});
}

TEST_F(WindowSearch, TypingInTheMiddleWithoutAMatchDropsTheRest) {
  Search(QStringLiteral("unrelated"));
  window_->keywordBox()->setFocus();
  ClearByKeys();
  Type(QStringLiteral("abcdef"));
  ASSERT_EQ(Edit()->text(), QStringLiteral("abcdef"));
  Key(Qt::Key_Home);
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  ASSERT_EQ(Edit()->cursorPosition(), 2);
  Type(QStringLiteral("Z"));
  EXPECT_EQ(Edit()->text(), QStringLiteral("abZ"));
  EXPECT_EQ(Edit()->cursorPosition(), 3);
}

TEST_F(WindowSearch, EnterElsewhereInTheWindowPressesSearch) {
  MainWindow& window = *window_;
  Edit()->setText(QStringLiteral("zebra"));
  window.foldingCheck()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), window.foldingCheck());
  Key(Qt::Key_Return);
  EXPECT_EQ(ResultFiles(), QStringList{QStringLiteral("d.mp3")});
  WaitActive();
  // The Enter of the numeric keypad too.
  Edit()->setText(QStringLiteral("hello"));
  Key(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(ResultFiles().size(), 2);
}

}  // namespace
}  // namespace norvik
