// CSV書き出し from the main window over a generated folder of tagged files: the export right
// after the start (the keyword box emptied, the database built and read, the rows listed),
// the export of the whole database after a search, and the dialog as it was left after a
// restart (six item and flag pairs in the settings file).
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/mainwindow_ui.h"
#include "core/settings.h"
#include "common/codepage.h"
#include "common/programfolder.h"
#include "db/filecontrol.h"
#include "export/csvexportdialog_ui.h"
#include "modalscript.h"
#include "search/resultlistmodel.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "support/startedwindow.h"
#include "support/files.h"
#include "support/tagbuilder.h"

namespace norvik {
namespace {

using testing::ClickIndicator;
using testing::ClickRow;
using testing::DialogScript;
using testing::Key;
using testing::ReadFileText;
using testing::ScriptedPrompt;

class WindowCsvExport : public testing::StartedWindow {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WriteThreeTracks("Hello, \"World\""));
    Open();
  }

  // Starts the window as the program does (the settings file is read) and shows it.
  void Open() {
    ASSERT_NO_FATAL_FAILURE(StartWindow());  // the first-start question answered
    prompt_.messages.clear();
    prompt_.files.clear();
  }

  QString Out() const { return QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("一覧.csv"))); }

  DialogScript script_;
};

TEST_F(WindowCsvExport, RightAfterTheStartThenAfterARestart) {
  ASSERT_TRUE(window_->SetSearchFolder(Music()));
  ASSERT_TRUE(window_->RebuildPending());
  window_->keywordBox()->lineEdit()->setText(QStringLiteral("zebra"));
  script_.Then([&](CsvExportDialog& d) {
    d.fileNameEdit()->setText(Out());
    ClickRow(d, 5);  // フルパス to the top
    QTest::mouseClick(d.moveUpButton(), Qt::LeftButton);
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Space);
    ClickRow(d, 5);  // コメント, now last: not exported
    Key(Qt::Key_Space);
    ClickIndicator(d.commaSeparatorButton());
    Key(Qt::Key_S, Qt::AltModifier);
  });
  window_->csvExportAction()->trigger();
  ASSERT_TRUE(script_.Done());
  EXPECT_TRUE(prompt_.messages.empty());

  // The pass before the rows: the keyword box emptied, the database built for the folder
  // and read, its rows listed.
  EXPECT_TRUE(window_->keywordBox()->lineEdit()->text().isEmpty());
  EXPECT_FALSE(window_->RebuildPending());
  EXPECT_TRUE(QFile::exists(DatabasePath()));
  EXPECT_EQ(window_->Results()->RowCount(), 3);
  EXPECT_TRUE(window_->narrowButton()->isVisible());

  const QStringList lines = ReadFileText(Out()).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], QStringLiteral("\"フルパス\",\"ファイル名\",\"タイトル\",\"アーティスト名\","
                                     "\"アルバム名\""));
  QStringList files;
  for (int r = 1; r < 4; ++r) files << lines[r].section(QLatin1Char(','), 1, 1);
  files.sort();
  EXPECT_EQ(files, (QStringList{QStringLiteral("\"a.mp3\""), QStringLiteral("\"c.mp3\""),
                                QStringLiteral("\"d.mp3\"")}));
  const QString aLine = lines.filter(QStringLiteral("\"a.mp3\"")).value(0);
  EXPECT_EQ(aLine, QStringLiteral("\"") + Music() + QDir::separator() +
                       QStringLiteral("a.mp3\",\"a.mp3\",\"Hello, \"\"World\"\"\",\"Alpha\",\"First\""));

  // The settings file keeps the six pairs in the dialog's order.
  CsvSettings expected;
  expected.FileName = Out();
  expected.Separator = kCsvCommaSeparator;
  expected.Quote = 1;
  expected.ItemNames = {QStringLiteral("フルパス"),   QStringLiteral("ファイル名"),
                        QStringLiteral("タイトル"),   QStringLiteral("アーティスト名"),
                        QStringLiteral("アルバム名"), QStringLiteral("コメント")};
  expected.ItemChecks = {1, 1, 1, 1, 1, 0};
  EXPECT_EQ(window_->Csv(), expected);
  window_->close();
  const QString ini = ReadFileText(SettingsFilePath());
  const qsizetype at = ini.indexOf(QStringLiteral("<CSV_fname>"));
  ASSERT_GE(at, 0) << ini.toStdString();
  EXPECT_EQ(ini.mid(at), QStringLiteral("<CSV_fname>") + Out() +
                             QStringLiteral("\r\n<CSV_sep>1\r\n<CSV_dq>1\r\n"
                                            "<CSV_item1>フルパス\r\n<CSV_check1>1\r\n"
                                            "<CSV_item2>ファイル名\r\n<CSV_check2>1\r\n"
                                            "<CSV_item3>タイトル\r\n<CSV_check3>1\r\n"
                                            "<CSV_item4>アーティスト名\r\n<CSV_check4>1\r\n"
                                            "<CSV_item5>アルバム名\r\n<CSV_check5>1\r\n"
                                            "<CSV_item6>コメント\r\n<CSV_check6>0\r\n"));

  // After a restart the dialog opens as it was left; the header box is ticked again.
  window_.reset();
  Open();
  EXPECT_EQ(window_->Csv(), expected);
  script_.Then([&](CsvExportDialog& d) {
    EXPECT_EQ(d.ReadBack(), expected);
    EXPECT_TRUE(d.commaSeparatorButton()->isChecked());
    EXPECT_TRUE(d.HeaderChecked());
    Key(Qt::Key_Escape);
  });
  window_->csvExportAction()->trigger();
  EXPECT_TRUE(script_.Done());
  EXPECT_EQ(window_->Csv(), expected);
}

// A history restored at the start: the pass that fills the empty cache empties the keyword
// box, which completes nothing, so every track is listed (not the newest entry's matches).
TEST_F(WindowCsvExport, RightAfterAStartWithAHistoryEveryTrackIsListed) {
  window_.reset();
  {
    QFile ini(SettingsFilePath());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    const QStringList lines{QStringLiteral("<Application>/usr/bin/audacious"),
                            QStringLiteral("<SerchPath>") + Music(),
                            QStringLiteral("<KeyWd>zebra\tworld\t")};
    for (const QString& line : lines)
      ini.write(ToFileText(line) + QByteArray("\r\n"));
  }
  Open();
  ASSERT_EQ(window_->KeywordHistory(), (QStringList{QStringLiteral("zebra"), QStringLiteral("world")}));
  ASSERT_TRUE(window_->RebuildPending());  // no database yet
  script_.Then([&](CsvExportDialog& d) {
    d.fileNameEdit()->setText(Out());
    Key(Qt::Key_S, Qt::AltModifier);
  });
  window_->csvExportAction()->trigger();
  ASSERT_TRUE(script_.Done());
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_TRUE(window_->keywordBox()->lineEdit()->text().isEmpty());
  EXPECT_EQ(window_->Results()->RowCount(), 3);
  EXPECT_EQ(ReadFileText(Out()).split(QStringLiteral("\r\n")).size(), 4);
  EXPECT_EQ(window_->KeywordHistory(), (QStringList{QStringLiteral("zebra"), QStringLiteral("world")}));
}

TEST_F(WindowCsvExport, AfterASearchEveryRowOfTheDatabaseIsWritten) {
  ASSERT_TRUE(window_->SetSearchFolder(Music()));
  window_->keywordBox()->lineEdit()->setText(QStringLiteral("zebra"));
  QTest::mouseClick(window_->searchButton(), Qt::LeftButton);
  ASSERT_EQ(window_->Results()->RowCount(), 1);
  // The search built the database: its progress window has gone and handed the activation
  // back to the main window, which the user sees before opening the export.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  script_.Then([&](CsvExportDialog& d) {
    d.fileNameEdit()->setText(Out());
    ClickIndicator(d.headerCheck());
    Key(Qt::Key_S, Qt::AltModifier);
  });
  window_->csvExportAction()->trigger();
  ASSERT_TRUE(script_.Done());
  EXPECT_EQ(ReadFileText(Out()).split(QStringLiteral("\r\n")).size(), 3);
  // The cache was full: no pass, the list and the keyword stay.
  EXPECT_EQ(window_->Results()->RowCount(), 1);
  EXPECT_EQ(window_->keywordBox()->lineEdit()->text(), QStringLiteral("zebra"));
}

}  // namespace
}  // namespace norvik
