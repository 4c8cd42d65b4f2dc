// The progress window: its layout, Cancel, reuse with its last texts, the bar, the UI font,
// the limited repainting, and a build cancelled through its button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "db/build.h"
#include "db/buildprogresswindow_ui.h"
#include "db/buildcancel.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"

#include "common/uifont.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace norvik {
namespace {

// Every test goes through here, so whichever runs first creates the window with a known
// font choice.
BuildProgressWindow& TheWindow() {
  static bool first = true;
  if (first) {
    first = false;
    SetUIFontNameForTesting(QStringLiteral("MS UI Gothic"));
  }
  return BuildProgressWindow::Instance();
}

// Waits until the window shows what was set last, and has painted it.
void Settle() {
  BuildProgressWindow& f = BuildProgressWindow::Instance();
  if (f.isVisible()) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  }
  ASSERT_TRUE(testing::WaitFor([&] { return f.ShowsLatest(); }));
  QCoreApplication::processEvents();
}

class PaintCounter final : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(BuildProgressWindow, LayoutInTwipsAndTexts) {
  BuildProgressWindow& f = TheWindow();
  const double x = f.logicalDpiX() / 1440.0;
  const double y = f.logicalDpiY() / 1440.0;
  // The design places; the label is three lines of its font high where the design height
  // holds fewer, and the bar, Cancel and the window's height follow it down.
  const QRect label = f.folderLabel()->geometry();
  EXPECT_EQ(label.topLeft(), QPoint(qRound(120 * x), qRound(120 * y)));
  EXPECT_EQ(label.width(), qRound(4455 * x));
  const int extra = label.height() - qRound(735 * y);
  EXPECT_GE(extra, 0);
  EXPECT_GE(label.height(), BuildProgressWindow::kLabelLines *
                                f.folderLabel()->fontMetrics().lineSpacing());
  if (extra > 0) {
    EXPECT_EQ(label.height(),
              BuildProgressWindow::kLabelLines * f.folderLabel()->fontMetrics().lineSpacing());
  }
  EXPECT_EQ(f.progressBar()->geometry(),
            QRect(qRound(120 * x), qRound(900 * y) + extra, qRound(4455 * x), qRound(240 * y)));
  EXPECT_EQ(f.cancelButton()->geometry(),
            QRect(qRound(1680 * x), qRound(1200 * y) + extra, qRound(1215 * x), qRound(375 * y)));
  EXPECT_EQ(f.size(), QSize(qRound(4680 * x), qRound(1695 * y) + extra));
  EXPECT_EQ(f.cancelButton()->text(), QStringLiteral("Cancel"));
  EXPECT_FALSE(f.folderLabel()->wordWrap());  // the window breaks the lines itself
  EXPECT_EQ(f.windowModality(), Qt::NonModal);
  // The UI font, applied when the window was created; its size stays as designed.
  EXPECT_EQ(f.folderLabel()->font().family(), QStringLiteral("MS UI Gothic"));
  EXPECT_EQ(f.cancelButton()->font().pointSize(), QApplication::font().pointSize());
  // Found by their code names.
  EXPECT_EQ(f.objectName(), QStringLiteral("BuildProgressWindow"));
  EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("folderLabel")), f.folderLabel());
  EXPECT_EQ(f.findChild<QProgressBar*>(QStringLiteral("progressBar")), f.progressBar());
  EXPECT_EQ(f.findChild<QPushButton*>(QStringLiteral("cancelButton")), f.cancelButton());
}

// A path longer than three lines: the label shows its start and its end in three lines of
// the label's width, its middle elided, every line clear of the bar.
TEST(BuildProgressWindow, ALongPathKeepsToThreeLinesClearOfTheBar) {
  BuildProgressWindow& f = TheWindow();
  f.SetProgress(1, 2);
  f.Show();
  const QString path = QStringLiteral(
      "/home/user/music/とても長いフォルダの名前がここに続きます/さらに長いサブフォルダの名前/"
      "Artist Name - Album Title (Deluxe Edition)/Disc 1/01 - A very long track title that "
      "goes on and on.mp3を調べています");
  f.SetLabel(path);
  Settle();
  QLabel* label = f.folderLabel();
  EXPECT_EQ(f.LabelText(), path);
  const QStringList lines = label->text().split(u'\n');
  EXPECT_EQ(lines.size(), BuildProgressWindow::kLabelLines) << label->text().toStdString();
  const QFontMetrics metrics(label->font());
  for (const QString& line : lines)
    EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), label->contentsRect().width())
        << line.toStdString();
  // The lines as the label draws them end above the bar, the bar above Cancel.
  const int textBottom = label->y() + label->contentsRect().top() +
                         int(lines.size()) * metrics.lineSpacing();
  ASSERT_TRUE(f.progressBar()->isVisible());
  EXPECT_LE(textBottom, f.progressBar()->y());
  EXPECT_LE(label->geometry().bottom(), f.progressBar()->y());
  EXPECT_LT(f.progressBar()->geometry().bottom(), f.cancelButton()->y());
  EXPECT_LE(f.cancelButton()->geometry().bottom(), f.height());
  // Its start and its end, the middle elided.
  const QString shown = lines.join(QString());
  ASSERT_TRUE(shown.contains(QChar(0x2026)));
  EXPECT_TRUE(path.startsWith(shown.section(QChar(0x2026), 0, 0)));
  EXPECT_TRUE(shown.endsWith(QStringLiteral(".mp3を調べています")));
  // A short path is shown whole.
  f.SetLabel(QStringLiteral("/m/a.mp3を調べています"));
  Settle();
  EXPECT_EQ(label->text(), QStringLiteral("/m/a.mp3を調べています"));
  f.SetProgress(0, 0);
  f.Hide();
}

TEST(BuildProgressWindow, CancelSetsTheRunningBuildsTokenAndNothingElse) {
  BuildProgressWindow& f = TheWindow();
  f.SetCaption(QStringLiteral("ID3タグ情報を取得中"));
  f.Show();
  {
    CancelToken build;  // the running build's, as BuildDatabase makes it
    const RunningBuildToken running(build);
    QTest::mouseClick(f.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(build.Cancelled());
  }
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.windowTitle(), QStringLiteral("ID3タグ情報を取得中"));
  // Closing the window asks for Cancel too; only its user hides it.
  {
    CancelToken build;
    const RunningBuildToken running(build);
    f.close();
    EXPECT_TRUE(build.Cancelled());
  }
  EXPECT_TRUE(f.isVisible());
  // A click once the build has ended reaches no token of an earlier build.
  CancelToken ended;
  { const RunningBuildToken running(ended); }
  QTest::mouseClick(f.cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(ended.Cancelled());
  f.Hide();
  EXPECT_FALSE(f.isVisible());
}

TEST(BuildProgressWindow, ReusedWithItsLastTexts) {
  BuildProgressWindow& f = TheWindow();
  f.SetCaption(QStringLiteral("フォルダの情報を取得中"));
  f.Show();
  f.SetLabel(QStringLiteral("/m/last.mp3を調べています"));
  f.Hide();
  BuildProgressWindow& again = TheWindow();
  EXPECT_EQ(&again, &f);
  again.Show();
  EXPECT_EQ(again.folderLabel()->text(), QStringLiteral("/m/last.mp3を調べています"));
  EXPECT_EQ(again.windowTitle(), QStringLiteral("フォルダの情報を取得中"));
  again.Hide();
}

TEST(BuildProgressWindow, BarShowsFilesDoneOfTheTotalInTheTagPhaseOnly) {
  BuildProgressWindow& f = TheWindow();
  f.Show();
  f.SetProgress(0, 0);
  Settle();
  EXPECT_FALSE(f.progressBar()->isVisible());
  f.SetProgress(7, 20);
  Settle();
  EXPECT_TRUE(f.progressBar()->isVisible());
  EXPECT_EQ(f.progressBar()->maximum(), 20);
  EXPECT_EQ(f.progressBar()->value(), 7);
  // Totals beyond what the bar counts are scaled, not cut off.
  f.SetProgress(3000000000LL, 6000000000LL);
  Settle();
  EXPECT_NEAR(double(f.progressBar()->value()) / f.progressBar()->maximum(), 0.5, 0.001);
  f.SetProgress(0, 0);
  f.Hide();
}

TEST(BuildProgressWindow, SetOftenPaintedSeldomLatestAlwaysShown) {
  BuildProgressWindow& f = TheWindow();
  f.Show();
  Settle();
  PaintCounter counter;
  f.folderLabel()->installEventFilter(&counter);
  QElapsedTimer clock;
  clock.start();
  constexpr int kCalls = 20000;
  for (int i = 1; i <= kCalls; ++i) {
    f.SetLabel(QStringLiteral("/m/%1.mp3を調べています").arg(i));
    f.SetProgress(i, kCalls);
    QCoreApplication::processEvents();
  }
  const qint64 elapsed = clock.elapsed();
  EXPECT_EQ(f.LabelText(), QStringLiteral("/m/%1.mp3を調べています").arg(kCalls));
  // At most one paint per refresh interval (and a few for showing and the last one).
  EXPECT_LE(counter.paints, elapsed / BuildProgressWindow::kRefreshMs + 4)
      << "in " << elapsed << " ms";
  Settle();
  EXPECT_EQ(f.folderLabel()->text(), f.LabelText());
  EXPECT_EQ(f.progressBar()->value(), kCalls);
  f.folderLabel()->removeEventFilter(&counter);
  f.Hide();
}

TEST(BuildProgressWindow, ABuildStopsWhenItsCancelIsClicked) {
  QTemporaryDir music, program;
  for (int i = 0; i < 30; ++i) {
    QFile file(music.filePath(QStringLiteral("t%1.mp3").arg(i)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no tag here");
  }
  BuildProgressWindow& f = TheWindow();
  testing::ScriptedPrompt prompt;
  BuildSettings s;
  s.Folder = QDir::toNativeSeparators(music.path());
  s.DatabasePath = QDir::toNativeSeparators(program.filePath(QStringLiteral("mp3db.txt")));
  s.View = &f;
  s.Prompt = &prompt;
  s.EventIntervalMs = 0;  // a pass for every file
  const QByteArray before = "old\t\t\t\t/old.mp3\r\n";
  {
    QFile old(s.DatabasePath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(before);
  }
  int passes = 0;
  bool visibleDuringBuild = false;
  s.ProcessEvents = [&] {
    // One pass for the folder, then one per file: Cancel is clicked at the 14th file.
    if (++passes == 1 + 14) {
      visibleDuringBuild = f.isVisible();
      QTest::mouseClick(f.cancelButton(), Qt::LeftButton);
    }
    QCoreApplication::processEvents();
  };
  EXPECT_EQ(BuildDatabase(s), BuildOutcome::CancelledInTags);
  EXPECT_TRUE(visibleDuringBuild);
  EXPECT_FALSE(f.isVisible());
  QFile db(s.DatabasePath);
  ASSERT_TRUE(db.open(QIODevice::ReadOnly));
  EXPECT_EQ(db.readAll(), before);  // the batch written went to the discarded new file
  EXPECT_EQ(f.windowTitle(), QStringLiteral("ID3タグ情報を取得中"));
}

}  // namespace
}  // namespace norvik
