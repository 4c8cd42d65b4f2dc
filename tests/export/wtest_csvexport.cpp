// The export command over a fixture DbCache, with the dialog driven offscreen: the first
// export, the overwrite question, the creation failure, the header box, the pass that fills
// an empty cache, and the busy pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include "common/codepage.h"
#include "export/csvexport_ui.h"
#include "export/csvexportdialog_ui.h"
#include "export/csvwriter.h"
#include "modalscript.h"
#include "search/dbfixture.h"
#include "support/files.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"

namespace norvik {
namespace {

using testing::ClickIndicator;
using testing::ClickRow;
using testing::DialogScript;
using testing::Key;
using testing::ReadFileText;
using testing::Row;
using testing::ScriptedPrompt;
using testing::TableOf;
using testing::Type;
using testing::WriteFileBytes;

// Fields run title, artist, album, comment, full path; the file name column has no field here and
// comes from the last part of the path. The second row carries quotes in its title and an empty
// comment, so one table exercises both quote doubling and a blank field.
std::vector<Row> Rows() {
  return {{"夜に駆ける", "YOASOBI", "THE BOOK", "c1",
           QDir::toNativeSeparators(QStringLiteral("/mp3/a.mp3")).toUtf8()},
          {"Title \"B\"", "Artist B", "Album B", "",
           QDir::toNativeSeparators(QStringLiteral("/mp3/b.mp3")).toUtf8()}};
}

class CsvExportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    cache_.Set(TableOf(Rows()));
    // The context holds addresses, not copies, so a test may still change remembered_, cache_ or
    // prompt_ after SetUp, and what the command stores can be read back from the same members.
    context_.Prompt = &prompt_;
    context_.Remembered = &remembered_;
    context_.Cache = &cache_;
  }

  QString Path(const QString& name) const {
    return QDir::toNativeSeparators(dir_.filePath(name));
  }
  // Remembered settings as an earlier export leaves them.
  CsvSettings Remembered(const QString& file) const {
    CsvSettings s = DefaultCsvSettings();
    s.FileName = file;
    s.Separator = kCsvCommaSeparator;
    s.Quote = 0;
    s.ItemChecks = {0, 1, 1, 0, 0, 0};
    return s;
  }
  // Types a file name into the empty box (it has the focus when the dialog opens).
  static void TypeFileName(CsvExportDialog& d, const QString& name) {
    ASSERT_EQ(QApplication::focusWidget(), d.fileNameEdit());
    d.fileNameEdit()->selectAll();
    Key(Qt::Key_Backspace);
    Type(name);
  }
  static void PressSave(CsvExportDialog& d) {
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
  }

  QTemporaryDir dir_;
  DbCache cache_;
  CsvSettings remembered_;
  ScriptedPrompt prompt_;
  CsvExportContext context_;
  DialogScript script_;
};

TEST_F(CsvExportCommandTest, FirstExportWritesTheCacheAndRemembersTheDialog) {
  const QString out = Path(QStringLiteral("曲リスト.csv"));
  script_.Then([&](CsvExportDialog& d) {
    // No remembered settings: the load state.
    EXPECT_TRUE(d.fileNameEdit()->text().isEmpty());
    EXPECT_TRUE(d.tabSeparatorButton()->isChecked());
    TypeFileName(d, out);
    ClickRow(d, 4);  // コメント
    Key(Qt::Key_Space);
    PressSave(d);
  });
  EXPECT_EQ(RunCsvExport(context_), CsvExportOutcome::Written);
  EXPECT_TRUE(script_.Done());
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(ReadFileText(out),
            QStringLiteral("\"ファイル名\"\t\"タイトル\"\t\"アーティスト名\"\t\"アルバム名\"\t\"フルパス\"\r\n"
                           "\"a.mp3\"\t\"夜に駆ける\"\t\"YOASOBI\"\t\"THE BOOK\"\t\"") +
                QDir::toNativeSeparators(QStringLiteral("/mp3/a.mp3")) +
                QStringLiteral("\"\r\n\"b.mp3\"\t\"Title \"\"B\"\"\"\t\"Artist B\"\t\"Album B\"\t\"") +
                QDir::toNativeSeparators(QStringLiteral("/mp3/b.mp3")) + QStringLiteral("\""));
  CsvSettings expected = DefaultCsvSettings();
  expected.FileName = out;
  expected.ItemChecks = {1, 1, 1, 1, 0, 1};
  EXPECT_EQ(remembered_, expected);
}

TEST_F(CsvExportCommandTest, OverwriteCancelThenCancelLeavesTheOldFileAndTheSettings) {
  const QString out = Path(QStringLiteral("old.csv"));
  ASSERT_TRUE(WriteFileBytes(out, "old contents\r\n"));
  remembered_ = Remembered(out);
  const CsvSettings before = remembered_;
  prompt_.answers.push_back(PromptAnswer::Cancel);
  script_.Then([&](CsvExportDialog& d) {
    EXPECT_EQ(d.fileNameEdit()->text(), out);  // filled from the remembered settings
    EXPECT_TRUE(d.commaSeparatorButton()->isChecked());
    EXPECT_FALSE(d.quoteCheck()->isChecked());
    EXPECT_EQ(d.ReadBack(), before);
    ClickIndicator(d.tabSeparatorButton());  // edits, then 保存
    ClickIndicator(d.quoteCheck());
    ASSERT_TRUE(d.tabSeparatorButton()->isChecked());
    ASSERT_TRUE(d.quoteCheck()->isChecked());
    PressSave(d);
  });
  script_.Then([&](CsvExportDialog& d) {
    // The second showing is filled again: the edits gave way to the remembered values.
    EXPECT_TRUE(d.commaSeparatorButton()->isChecked());
    EXPECT_FALSE(d.quoteCheck()->isChecked());
    QTest::mouseClick(d.cancelButton(), Qt::LeftButton);  // ｷｬﾝｾﾙ
  });
  EXPECT_EQ(RunCsvExport(context_), CsvExportOutcome::Cancelled);
  EXPECT_EQ(script_.Showings(), 2);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].title, QStringLiteral("上書き確認"));
  EXPECT_EQ(prompt_.messages[0].text, QStringLiteral("ファイルが存在します。上書きしますか？"));
  EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::OkCancel);
  EXPECT_EQ(ReadFileText(out), QStringLiteral("old contents\r\n"));
  EXPECT_EQ(remembered_, before);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.csv")});
}

TEST_F(CsvExportCommandTest, OverwriteOkReplacesTheFile) {
  const QString out = Path(QStringLiteral("old.csv"));
  ASSERT_TRUE(WriteFileBytes(out, "old contents\r\n"));
  remembered_ = Remembered(out);
  prompt_.answers.push_back(PromptAnswer::Ok);
  script_.Then([&](CsvExportDialog& d) { PressSave(d); });
  EXPECT_EQ(RunCsvExport(context_), CsvExportOutcome::Written);
  EXPECT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(ReadFileText(out), QStringLiteral("タイトル,アーティスト名\r\n夜に駆ける,YOASOBI\r\n"
                                      "Title \"B\",Artist B"));
}

TEST_F(CsvExportCommandTest, ACreationFailureShowsTheMessageAndTheDialogAgain) {
  // The parent folder is never made, so the file cannot be created there.
  const QString bad = Path(QStringLiteral("missing folder/x.csv"));
  const QString good = Path(QStringLiteral("x.csv"));
  script_.Then([&](CsvExportDialog& d) {
    TypeFileName(d, bad);
    Key(Qt::Key_Return);
  });
  script_.Then([&](CsvExportDialog& d) {
    // Nothing remembered: the dialog keeps what was typed.
    EXPECT_EQ(d.fileNameEdit()->text(), bad);
    TypeFileName(d, good);
    Key(Qt::Key_Return);
  });
  EXPECT_EQ(RunCsvExport(context_), CsvExportOutcome::Written);
  EXPECT_EQ(script_.Showings(), 2);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].text,
            QStringLiteral("ファイルの作成が出来ませんでした。フォルダが書込み禁止になっているかもしれません"));
  EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::Ok);
  EXPECT_TRUE(QFileInfo::exists(good));
  EXPECT_EQ(remembered_.FileName, good);
}

TEST_F(CsvExportCommandTest, AFolderAsTargetGetsTheCreationFailureWithoutTheQuestion) {
  const QString folder = Path(QStringLiteral("a folder"));
  ASSERT_TRUE(QDir().mkpath(folder));
  script_.Then([&](CsvExportDialog& d) {
    TypeFileName(d, folder);
    PressSave(d);
  });
  script_.Then([&](CsvExportDialog& d) { d.close(); });  // the title bar's close
  EXPECT_EQ(RunCsvExport(context_), CsvExportOutcome::Cancelled);
  ASSERT_EQ(prompt_.messages.size(), 1u);
  // The folder exists on disk, yet the single message has only an OK button. An overwrite question
  // would have shown OkCancel instead.
  EXPECT_EQ(prompt_.messages[0].buttons, PromptButtons::Ok);
  EXPECT_TRUE(prompt_.messages[0].text.startsWith(QStringLiteral("ファイルの作成が出来ませんでした")));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  // A failed save followed by closing stores nothing: the settings still equal a freshly
  // constructed value.
  EXPECT_EQ(remembered_, CsvSettings());
}

TEST_F(CsvExportCommandTest, TheHeaderBoxIsTickedAtEveryExport) {
  const QString out = Path(QStringLiteral("h.csv"));
  script_.Then([&](CsvExportDialog& d) {
    TypeFileName(d, out);
    ClickIndicator(d.headerCheck());
    ASSERT_FALSE(d.headerCheck()->isChecked());
    PressSave(d);
  });
  ASSERT_EQ(RunCsvExport(context_), CsvExportOutcome::Written);
  EXPECT_TRUE(ReadFileText(out).startsWith(QStringLiteral("\"a.mp3\"")));

  script_.Then([&](CsvExportDialog& d) {
    EXPECT_EQ(d.fileNameEdit()->text(), out);
    EXPECT_TRUE(d.headerCheck()->isChecked());
    Key(Qt::Key_Escape);
  });
  EXPECT_EQ(RunCsvExport(context_), CsvExportOutcome::Cancelled);
  EXPECT_TRUE(script_.Done());
}

TEST_F(CsvExportCommandTest, AnEmptyCacheIsFilledBeforeTheRowsAndAFullOneIsNot) {
  const QString out = Path(QStringLiteral("f.csv"));
  DbCache empty;
  context_.Cache = &empty;
  int fills = 0;
  context_.FillCache = [&] {
    ++fills;
    empty.Set(TableOf({{"filled", "", "", "", testing::NativeUtf8("/f.mp3")}}));
  };
  const auto save = [&](CsvExportDialog& d) {
    d.fileNameEdit()->setText(out);
    ClickIndicator(d.headerCheck());
    PressSave(d);
  };
  script_.Then(save);
  ASSERT_EQ(RunCsvExport(context_), CsvExportOutcome::Written);
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(ReadFileText(out), QStringLiteral("\"f.mp3\"\t\"filled\"\t\"\"\t\"\"\t\"\"\t\"") +
                           testing::NativeText("/f.mp3") + u'"');

  script_.Then(save);  // now the cache holds a row: no second pass
  ASSERT_EQ(RunCsvExport(context_), CsvExportOutcome::Written);
  EXPECT_EQ(fills, 1);

  // A pass that leaves the cache empty: the file holds the header alone, with its CR LF.
  DbCache none;
  context_.Cache = &none;
  context_.FillCache = [&] { ++fills; };
  script_.Then([&](CsvExportDialog& d) { PressSave(d); });
  ASSERT_EQ(RunCsvExport(context_), CsvExportOutcome::Written);
  EXPECT_EQ(fills, 2);
  EXPECT_EQ(ReadFileText(out), QStringLiteral("\"ファイル名\"\t\"タイトル\"\t\"アーティスト名\"\t"
                                      "\"アルバム名\"\t\"コメント\"\t\"フルパス\"\r\n"));
}

TEST_F(CsvExportCommandTest, TheBusyPointerShowsWhileTheFileIsWritten) {
  std::vector<Row> rows;
  for (int i = 0; i < 3000; ++i) rows.push_back({QByteArray::number(i), "", "", "", "/r.mp3"});
  cache_.Set(TableOf(rows));
  std::vector<Qt::CursorShape> seen;
  context_.Hooks.ProcessEvents = [&] {
    const QCursor* c = QGuiApplication::overrideCursor();
    // Without an override cursor the pointer is null; recording an arrow makes the later check
    // fail instead of dereferencing it.
    seen.push_back(c != nullptr ? c->shape() : Qt::ArrowCursor);
  };
  // A zero interval lets every row check reach the hook, however quickly the rows are written,
  // which makes the count below predictable.
  context_.Hooks.ProcessEventsIntervalMs = 0;
  script_.Then([&](CsvExportDialog& d) {
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    d.fileNameEdit()->setText(Path(QStringLiteral("busy.csv")));
    PressSave(d);
  });
  ASSERT_EQ(RunCsvExport(context_), CsvExportOutcome::Written);
  // Integer division drops an incomplete last group. The count matters because the loop after it
  // would pass with no samples at all.
  EXPECT_EQ(seen.size(), 3000 / kCsvRowsPerCheck);
  for (const Qt::CursorShape shape : seen) EXPECT_EQ(shape, Qt::WaitCursor);
  // The override must be removed once the command returns, or the wait cursor would stay on for
  // the whole application.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace norvik
