// The CSV export settings dialog offscreen: its load state and arrangement, fill and read
// back, moving and ticking fields from the keyboard, 参照...., the refusal without a ticked
// field, and the outcome of each showing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include "common/uifont.h"
#include "export/csvexportdialog_ui.h"
#include "export/csvtexts.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "modalscript.h"

namespace norvik {
namespace {

using testing::DialogScript;
using testing::ClickRow;
using testing::Key;
using testing::ScriptedPrompt;
using testing::Type;

// Order and ticks are both taken from ReadBack, so the tests see what a caller of the dialog would
// get rather than the state of the model behind it.
QStringList Names(const CsvExportDialog& d) { return d.ReadBack().ItemNames; }
// Parallel to Names: the flag at position i belongs to the name at position i, 1 for ticked and 0
// for not.
QList<int> Checks(const CsvExportDialog& d) { return d.ReadBack().ItemChecks; }

// Shows the dialog modeless and gives it the keyboard.
void ShowActive(CsvExportDialog& d) {
  // Key() names no target widget, so the keyboard tests depend on the window being active and on
  // which control has the focus. The ASSERT leaves this helper only; a caller carries on after it
  // fails.
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
}

TEST(CsvExportDialogTest, LoadStateCaptionsAndWindow) {
  ScriptedPrompt prompt;
  CsvExportDialog d(prompt);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("CSV保存設定"));
  EXPECT_EQ(d.objectName(), QStringLiteral("CsvExportDialog"));
  EXPECT_TRUE(d.isModal());
  EXPECT_EQ(d.result(), QDialog::Rejected);
  const Qt::WindowFlags flags = d.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);

  // Fixed size: the outer 5805 x 3690 twips less the classic dialog frame, taller by what
  // the separator frame grew to hold its buttons at the UI font.
  const double x = d.logicalDpiX() / 1440.0;
  const double y = d.logicalDpiY() / 1440.0;
  const int grown = d.separatorFrame()->height() - qRound(540 * y);
  EXPECT_GE(grown, 0);
  const QSize client(qRound((5805 - CsvExportDialog::kFrameWidthTwips) * x),
                     qRound((3690 - CsvExportDialog::kFrameHeightTwips) * y) + grown);
  EXPECT_EQ(d.size(), client);
  EXPECT_EQ(d.minimumSize(), client);
  EXPECT_EQ(d.maximumSize(), client);

  // Controls by their names, with their captions and load state.
  struct Caption {
    const char* name;
    QString text;
  };
  const Caption captions[] = {
      {"fileNameLabel", QStringLiteral("保存ファイル名：")},
      {"browseButton", QStringLiteral("参照....")},
      {"tabSeparatorButton", QStringLiteral("タブ区切り")},
      {"commaSeparatorButton", QStringLiteral("カンマ区切り")},
      {"headerCheck", QStringLiteral("項目名も保存する")},
      {"quoteCheck", QStringLiteral("項目をダブルクォーテーションで囲む")},
      {"fieldListLabel", QStringLiteral("項目と順番")},
      {"moveUpButton", QStringLiteral("▲")},
      {"moveDownButton", QStringLiteral("▼")},
      {"saveButton", QStringLiteral("保存(&S)")},
      {"cancelButton", QStringLiteral("ｷｬﾝｾﾙ")},
  };
  for (const Caption& c : captions) {
    QWidget* w = d.findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(w, nullptr) << c.name;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    EXPECT_EQ(text, c.text) << c.name;
  }
  EXPECT_EQ(d.separatorFrame()->title(), QStringLiteral("項目の区切り文字"));
  EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), d.fileNameEdit());
  EXPECT_EQ(d.findChild<QListView*>(QStringLiteral("fieldList")), d.fieldList());

  EXPECT_TRUE(d.fileNameEdit()->text().isEmpty());
  EXPECT_TRUE(d.tabSeparatorButton()->isChecked());
  EXPECT_FALSE(d.commaSeparatorButton()->isChecked());
  EXPECT_TRUE(d.headerCheck()->isChecked());
  EXPECT_TRUE(d.quoteCheck()->isChecked());
  EXPECT_TRUE(d.HeaderChecked());

  // The field list: one column, the six names in their order, every one ticked, not edited.
  const QStandardItemModel* model = d.fieldModel();
  EXPECT_EQ(model->columnCount(), 1);
  ASSERT_EQ(model->rowCount(), 6);
  EXPECT_EQ(Names(d), (QStringList{QStringLiteral("ファイル名"), QStringLiteral("タイトル"),
                                   QStringLiteral("アーティスト名"), QStringLiteral("アルバム名"),
                                   QStringLiteral("コメント"), QStringLiteral("フルパス")}));
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(model->item(r)->checkState(), Qt::Checked) << r;
    EXPECT_TRUE(model->flags(model->index(r, 0)) & Qt::ItemIsUserCheckable) << r;
    EXPECT_FALSE(model->flags(model->index(r, 0)) & Qt::ItemIsEditable) << r;
  }
  CsvSettings expected = DefaultCsvSettings();
  EXPECT_EQ(d.ReadBack(), expected);

  // The UI font was applied.
  EXPECT_FALSE(UIFontName().isEmpty());
  if (UIFontName() != UIFontSystem()) {
    EXPECT_EQ(d.font().family(), UIFontName());
    EXPECT_EQ(d.fieldList()->font().family(), UIFontName());
  }
}

// Compares positions with each other instead of with pixel values, so the test holds at any
// resolution. The dialog is not shown, so the geometry must be complete once the constructor
// returns.
TEST(CsvExportDialogTest, ArrangementTopToBottom) {
  ScriptedPrompt prompt;
  CsvExportDialog d(prompt);
  const auto top = [](QWidget* w) { return w->geometry().top(); };
  // QRect::bottom() is the last row inside the widget, so a strict less-than means no overlap: a
  // widget at top 10 with height 20 ends at 29, and the next may start at 30.
  const auto bottom = [](QWidget* w) { return w->geometry().bottom(); };
  EXPECT_LT(bottom(d.fileNameLabel()), top(d.fileNameEdit()));
  EXPECT_GT(d.browseButton()->geometry().left(), d.fileNameEdit()->geometry().right());
  EXPECT_LT(bottom(d.fileNameEdit()), top(d.separatorFrame()));
  EXPECT_EQ(top(d.tabSeparatorButton()), top(d.commaSeparatorButton()));
  EXPECT_LT(d.tabSeparatorButton()->geometry().right(),
            d.commaSeparatorButton()->geometry().left());
  EXPECT_LT(bottom(d.separatorFrame()), top(d.headerCheck()));
  EXPECT_LT(bottom(d.headerCheck()), top(d.quoteCheck()));
  EXPECT_LT(bottom(d.quoteCheck()), top(d.fieldListLabel()));
  EXPECT_LT(bottom(d.fieldListLabel()), top(d.fieldList()));
  EXPECT_LT(bottom(d.moveUpButton()), top(d.moveDownButton()));
  EXPECT_LT(d.moveUpButton()->geometry().right(), d.fieldList()->geometry().left());
  EXPECT_LT(bottom(d.saveButton()), top(d.cancelButton()));
  EXPECT_GT(d.saveButton()->geometry().left(), d.fieldList()->geometry().right());
  // Direct children only, because geometry() is relative to the parent; a control nested in
  // another widget would be measured in different coordinates from d.rect().
  for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_TRUE(d.rect().contains(w->geometry())) << w->objectName().toStdString();
}

// タブ区切り and カンマ区切り lie inside their frame, below its title and border, each as high
// and as wide as its text needs at the dialog's font, side by side.
TEST(CsvExportDialogTest, TheSeparatorButtonsSitInsideTheirFrame) {
  ScriptedPrompt prompt;
  CsvExportDialog d(prompt);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QGroupBox* frame = d.separatorFrame();
  const QRect inner = frame->contentsRect();
  // The title is drawn above the inner rectangle.
  const QFontMetrics titleMetrics(frame->font());
  EXPECT_GE(inner.top(), titleMetrics.height() / 2);
  for (QRadioButton* button : {d.tabSeparatorButton(), d.commaSeparatorButton()}) {
    const std::string what = button->text().toStdString();
    EXPECT_EQ(button->parentWidget(), frame) << what;
    EXPECT_TRUE(inner.contains(button->geometry()))
        << what << " at " << button->y() << "+" << button->height() << ", inside from "
        << inner.top() << " to " << inner.bottom();
    EXPECT_GE(button->height(), button->sizeHint().height()) << what;
    EXPECT_GE(button->width(), button->sizeHint().width()) << what;
    EXPECT_GE(button->height(), QFontMetrics(button->font()).height()) << what;
  }
  EXPECT_LT(d.tabSeparatorButton()->geometry().right(), d.commaSeparatorButton()->x());
  EXPECT_LT(frame->geometry().bottom(), d.headerCheck()->y());
}

TEST(CsvExportDialogTest, FillAndReadBack) {
  struct Case {
    const char* what;
    CsvSettings in;
    CsvSettings out;  // what reading back gives
  };
  // The base record, which must survive the round trip unchanged. The other three-item cases are
  // copies of it with single fields altered.
  CsvSettings a;
  a.FileName = QStringLiteral("  /tmp/書き出し/曲 一覧.csv ");  // kept as typed, not trimmed
  a.Separator = 1;
  a.Quote = 0;
  a.ItemNames = {QStringLiteral("タイトル"), QStringLiteral("フルパス"),
                 QStringLiteral("ファイル名")};
  a.ItemChecks = {1, 0, 1};
  CsvSettings shortChecks = a;
  // One flag for three names: the first keeps its tick and the two positions without a flag come
  // back as 0.
  shortChecks.ItemChecks = {1};
  CsvSettings shortChecksOut = a;
  shortChecksOut.ItemChecks = {1, 0, 0};
  CsvSettings odd = a;
  odd.Separator = 5;  // leaves the buttons as they are: tab at load
  // Only the value 1 ticks a box. Quote 2 therefore reads back as 0, and the flags 2, 1, -1 read
  // back as 0, 1, 0.
  odd.Quote = 2;
  odd.ItemChecks = {2, 1, -1};
  CsvSettings oddOut = a;
  oddOut.Separator = 0;
  oddOut.Quote = 0;
  oddOut.ItemChecks = {0, 1, 0};
  CsvSettings six = DefaultCsvSettings();
  six.FileName = QStringLiteral("x.csv");
  six.ItemChecks = {1, 1, 1, 1, 0, 1};
  const Case cases[] = {{"three items, comma, no quotes", a, a},
                        {"a position without a flag is unticked", shortChecks, shortChecksOut},
                        {"values the boxes cannot show", odd, oddOut},
                        {"six items, comment unticked", six, six}};
  for (const Case& c : cases) {
    ScriptedPrompt prompt;
    CsvExportDialog d(prompt);
    // The header box is ticked at load, so it is cleared first; if Fill ticked it again, the check
    // below would notice.
    d.headerCheck()->setChecked(false);
    d.Fill(c.in);
    EXPECT_EQ(d.ReadBack(), c.out) << c.what;
    EXPECT_FALSE(d.HeaderChecked()) << c.what << ": the header box is not part of the record";
    // Filling replaces the six rows of the load state, here mostly with three, and must not add
    // columns while doing so.
    EXPECT_EQ(d.fieldModel()->columnCount(), 1) << c.what;
  }

  // A separator value other than 0 or 1 keeps the choice of an earlier fill.
  ScriptedPrompt prompt;
  // In the table the same record reads back as 0, because a new dialog starts on tab. Here the
  // first fill has chosen comma, so 5 leaves it at 1.
  CsvExportDialog d(prompt);
  d.Fill(a);
  d.Fill(odd);
  EXPECT_EQ(d.ReadBack().Separator, 1);
}

TEST(CsvExportDialogTest, FullPathUpFiveTimesReachesTheTopWithItsTick) {
  ScriptedPrompt prompt;
  CsvExportDialog d(prompt);
  CsvSettings s = DefaultCsvSettings();
  s.FileName = QStringLiteral("x.csv");
  // Only タイトル at position 1 is unticked, which makes it visible whether the marks move with their
  // rows or stay at their positions.
  s.ItemChecks = {1, 0, 1, 1, 1, 1};
  d.Fill(s);
  ShowActive(d);
  ClickRow(d, 5);
  QTest::mouseClick(d.moveUpButton(), Qt::LeftButton);  // the button takes the focus
  ASSERT_EQ(QApplication::focusWidget(), d.moveUpButton());
  // With the mouse click before it, this makes five moves, just enough to bring row 5 to row 0.
  for (int i = 0; i < 4; ++i) Key(Qt::Key_Space);
  EXPECT_EQ(Names(d), (QStringList{QStringLiteral("フルパス"), QStringLiteral("ファイル名"),
                                   QStringLiteral("タイトル"), QStringLiteral("アーティスト名"),
                                   QStringLiteral("アルバム名"), QStringLiteral("コメント")}));
  // The ticked フルパス enters at the top and pushes the rest down by one, so the single 0 goes from
  // position 1 to position 2.
  EXPECT_EQ(Checks(d), (QList<int>{1, 1, 0, 1, 1, 1}));
  Key(Qt::Key_Space);  // a sixth ▲ changes nothing
  EXPECT_EQ(Names(d).first(), QStringLiteral("フルパス"));
  EXPECT_EQ(Checks(d), (QList<int>{1, 1, 0, 1, 1, 1}));
  EXPECT_EQ(d.fieldList()->currentIndex().row(), 0);

  // ▼ takes the unticked タイトル (now third) down past the end, and no further.
  ClickRow(d, 2);
  // This also fixes the tab order: a control inserted between the list and the two buttons would
  // make the focus check below fail.
  Key(Qt::Key_Tab);  // from the list to ▲, then ▼
  Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), d.moveDownButton());
  // Three presses take row 2 to row 5; the remaining two must do nothing. The unticked mark ends
  // last, with タイトル.
  for (int i = 0; i < 5; ++i) Key(Qt::Key_Space);
  EXPECT_EQ(Names(d).last(), QStringLiteral("タイトル"));
  EXPECT_EQ(Checks(d), (QList<int>{1, 1, 1, 1, 1, 0}));
}

// Space acts on the current row, so the test depends on the list having the focus after the click
// and on Down moving the current row from 4 to 5. The second Space on row 5 shows that the key
// toggles and does not merely untick.
TEST(CsvExportDialogTest, SpaceTicksAndUnticksTheCurrentField) {
  ScriptedPrompt prompt;
  CsvExportDialog d(prompt);
  ShowActive(d);
  ClickRow(d, 4);
  ASSERT_EQ(QApplication::focusWidget(), d.fieldList());
  Key(Qt::Key_Space);
  EXPECT_EQ(Checks(d), (QList<int>{1, 1, 1, 1, 0, 1}));
  Key(Qt::Key_Down);
  Key(Qt::Key_Space);
  EXPECT_EQ(Checks(d), (QList<int>{1, 1, 1, 1, 0, 0}));
  Key(Qt::Key_Space);
  EXPECT_EQ(Checks(d), (QList<int>{1, 1, 1, 1, 0, 1}));
}

TEST(CsvExportDialogTest, BrowseAsksWithThePresetNameAndSetsTheBox) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The box is expected to show native separators, while the scripted answers come from filePath()
  // with forward slashes, so the expected texts are built from this converted folder.
  const QString folder = QDir::toNativeSeparators(dir.path());
  const QString sep = QDir::separator();
  struct Case {
    const char* what;
    QString before;  // the box's text
    QString answer;  // the save-file dialog's answer; empty: cancelled
    QString start;   // what the dialog was started with
    QString after;
  };
  // The start path follows the box: empty gives the bare preset name, a file in an existing folder
  // gives the preset name in that folder, and a bare file name gives it in the current directory.
  // The name already in the box, such as old.csv, is not offered.
  const Case cases[] = {
      {"an empty box, a name with its extension", QString(), dir.filePath(QStringLiteral("a.csv")),
       QStringLiteral("norvik_mp3.csv"), folder + sep + QStringLiteral("a.csv")},
      {"a name without extension gets .csv", QString(), dir.filePath(QStringLiteral("曲リスト")),
       QStringLiteral("norvik_mp3.csv"), folder + sep + QStringLiteral("曲リスト.csv")},
      {"a name ending in a dot gets csv", QString(), dir.filePath(QStringLiteral("b.")),
       QStringLiteral("norvik_mp3.csv"), folder + sep + QStringLiteral("b.csv")},
      {"another extension stays", QString(), dir.filePath(QStringLiteral("c.txt")),
       QStringLiteral("norvik_mp3.csv"), folder + sep + QStringLiteral("c.txt")},
      {"a box naming a file of an existing folder starts there",
       folder + sep + QStringLiteral("old.csv"), dir.filePath(QStringLiteral("d.csv")),
       QDir(dir.path()).filePath(QStringLiteral("norvik_mp3.csv")),
       folder + sep + QStringLiteral("d.csv")},
      {"cancelled: the typed path stays", QStringLiteral("typed by hand.csv"), QString(),
       QDir::current().filePath(QStringLiteral("norvik_mp3.csv")),
       QStringLiteral("typed by hand.csv")},
      {"cancelled with an empty box: it stays empty", QString(), QString(),
       QStringLiteral("norvik_mp3.csv"), QString()},
  };
  for (const Case& c : cases) {
    ScriptedPrompt prompt;
    // The answer is queued before the click, since the click asks for it at once. Each case has
    // its own prompt, so the recorded calls start from none.
    prompt.files.push_back(c.answer);
    CsvExportDialog d(prompt);
    d.fileNameEdit()->setText(c.before);
    ShowActive(d);
    QTest::mouseClick(d.browseButton(), Qt::LeftButton);
    // An ASSERT, because the following checks read entry 0 of the recorded lists.
    ASSERT_EQ(prompt.fileDialogFilters.size(), 1) << c.what;
    EXPECT_EQ(prompt.fileDialogFilters[0],
              QStringLiteral("CSVファイル (*.csv);;テキストファイル (*.txt);;すべてのファイル (*.*)"));
    EXPECT_TRUE(prompt.fileDialogTitles[0].isEmpty()) << c.what << ": no title of its own";
    EXPECT_EQ(prompt.fileDialogStartPaths[0], c.start) << c.what;
    EXPECT_EQ(d.fileNameEdit()->text(), c.after) << c.what;
    EXPECT_TRUE(prompt.messages.empty()) << c.what;
    d.hide();
  }
}

TEST(CsvExportDialogTest, SaveWithoutATickedFieldIsRefusedAndTheDialogStays) {
  ScriptedPrompt prompt;
  CsvExportDialog d(prompt);
  DialogScript script;
  // The step runs while ShowModal() below is waiting in its own event loop, so it has to be
  // registered before that call. An ASSERT inside it leaves the step only, not the test.
  script.Then([&](CsvExportDialog& dialog) {
    ClickRow(dialog, 0);
    // Each pass unticks the current row and steps down; on the last row Down has nowhere to go and
    // the current row stays at 5.
    for (int r = 0; r < 6; ++r) {
      Key(Qt::Key_Space);
      Key(Qt::Key_Down);
    }
    // QList<int>(6, 0) with parentheses is six zeros; braces would make the two values 6 and 0.
    ASSERT_EQ(Checks(dialog), QList<int>(6, 0));
    Key(Qt::Key_S, Qt::AltModifier);  // 保存(&S): the button is pressed, then released
    // The shortcut releases the button a moment after the key event, so the message is not there
    // yet when Key() returns. The mouse click further down presses and releases directly and needs
    // no wait.
    ASSERT_TRUE(testing::WaitFor([&] { return !prompt.messages.empty(); }));
    EXPECT_EQ(prompt.messages[0].text, QStringLiteral("出力する項目が選択されていません"));
    EXPECT_EQ(prompt.messages[0].buttons, PromptButtons::Ok);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    EXPECT_EQ(prompt.messages.size(), 2u);
    EXPECT_TRUE(dialog.isVisible());
    // One ticked field is enough.
    ClickRow(dialog, 3);
    // All rows are unticked by now, so this ticks row 3. The save after it adds no third message,
    // and the dialog closes as accepted.
    Key(Qt::Key_Space);
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    EXPECT_EQ(prompt.messages.size(), 2u);
  });
  EXPECT_TRUE(d.ShowModal());
  EXPECT_TRUE(script.Done());
  // The fields can still be read back after the dialog has closed, which is when a caller needs
  // them.
  EXPECT_EQ(Checks(d), (QList<int>{0, 0, 0, 1, 0, 0}));
}

// One dialog object is shown five times, and each step below serves one showing in the order
// registered: save, title bar, Escape, cancel button, save. The results must be true, false,
// false, false, true; an outcome left over from the first showing would turn the second into true.
TEST(CsvExportDialogTest, EveryShowingStartsCancelled) {
  ScriptedPrompt prompt;
  CsvExportDialog d(prompt);
  DialogScript script;
  script.Then([](CsvExportDialog& dialog) {
    // Typing without a click first works only because the file name box has the focus when the
    // dialog opens.
    ASSERT_EQ(QApplication::focusWidget(), dialog.fileNameEdit());
    Type(QStringLiteral("out.csv"));
    Key(Qt::Key_Return);  // 保存 is the default button
  });
  script.Then([](CsvExportDialog& dialog) {
    EXPECT_EQ(dialog.fileNameEdit()->text(), QStringLiteral("out.csv"));  // kept while hidden
    dialog.close();                                                         // the title bar
  });
  script.Then([](CsvExportDialog&) { Key(Qt::Key_Escape); });
  script.Then([](CsvExportDialog& dialog) {
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
  });
  script.Then([](CsvExportDialog& dialog) {
    // No field has been unticked in any showing, so this save is not refused.
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(d.ShowModal());
  EXPECT_FALSE(d.ShowModal());
  EXPECT_FALSE(d.ShowModal());
  EXPECT_FALSE(d.ShowModal());
  EXPECT_TRUE(d.ShowModal());
  EXPECT_EQ(script.Showings(), 5);
  EXPECT_TRUE(script.Done());
  // The name typed in the first showing outlives the three cancelled ones: cancelling does not
  // undo what is in the controls.
  EXPECT_EQ(d.ReadBack().FileName, QStringLiteral("out.csv"));
}

}  // namespace
}  // namespace norvik
