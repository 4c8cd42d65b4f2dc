// QtUserPrompt: buttons shown, the answer mapped back, the application title as default.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include "common/textlines_ui.h"
#include "common/uifont_ui.h"
#include "common/userprompt_ui.h"

namespace norvik {
namespace {

// Presses the button with the given role of the next message box that opens, and records
// its title and button count.
struct BoxPresser {
  explicit BoxPresser(QMessageBox::StandardButton p) : press(p) {}
  QMessageBox::StandardButton press;
  QString title;
  // Stays -1 if the timer never fires or finds no message box, so it can't match an expected
  // count.
  int buttonCount = -1;
  // Call this before ShowMessage: the zero timer fires only once an event loop runs, here the one
  // that serves the modal box. The lambda holds this, so the presser must still exist when it
  // fires.
  void Arm() {
    QTimer::singleShot(0, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A failure here leaves only the lambda, so the test body carries on with the initial title
      // and count.
      ASSERT_NE(box, nullptr);
      // Title and count are read before the press, because the press closes the box.
      title = box->windowTitle();
      buttonCount = static_cast<int>(box->buttons().size());
      if (press == QMessageBox::NoButton) {
        box->reject();  // closed without a button (Esc / close box)
      } else {
        // QMessageBox::button gives null for a button the box lacks, so press must be one of those
        // shown.
        box->button(press)->click();
      }
    });
  }
};

TEST(QtUserPrompt, MapsButtonsAndAnswers) {
  struct Case {
    PromptButtons buttons;
    QMessageBox::StandardButton press;
    int count;
    PromptAnswer expected;
  };
  const Case cases[] = {
      {PromptButtons::Ok, QMessageBox::Ok, 1, PromptAnswer::Ok},
      {PromptButtons::OkCancel, QMessageBox::Cancel, 2, PromptAnswer::Cancel},
      {PromptButtons::OkCancel, QMessageBox::Ok, 2, PromptAnswer::Ok},
      {PromptButtons::RetryCancel, QMessageBox::Retry, 2, PromptAnswer::Retry},
      {PromptButtons::RetryCancel, QMessageBox::NoButton, 2, PromptAnswer::Cancel},
      {PromptButtons::YesNo, QMessageBox::No, 2, PromptAnswer::No},
      {PromptButtons::YesNoCancel, QMessageBox::Yes, 3, PromptAnswer::Yes},
  };
  QtUserPrompt prompt;
  for (const Case& c : cases) {
    // Each case needs a fresh presser, as the timer is single-shot and the recorded values must
    // not carry over.
    BoxPresser presser(c.press);
    presser.Arm();
    const PromptAnswer answer = prompt.ShowMessage(QStringLiteral("text"), QString(), c.buttons,
                                                   PromptIcon::Information);
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(presser.buttonCount, c.count);
    EXPECT_EQ(presser.title, QStringLiteral("Norvik"));
  }
}

TEST(QtUserPrompt, OwnTitleIsKept) {
  QtUserPrompt prompt;
  BoxPresser presser(QMessageBox::Ok);
  presser.Arm();
  prompt.ShowMessage(QStringLiteral("データベースを作成更新します。よろしいですか?"),
                     QStringLiteral("データベース作成"), PromptButtons::OkCancel, PromptIcon::Question);
  EXPECT_EQ(presser.title, QStringLiteral("データベース作成"));
}

// The message box as shown: every paragraph's last line holds at least three characters,
// the label draws the lines as they were broken (Qt does not wrap them again), each fits the
// label at its real font, and the box is as wide as its text needs up to half the screen.
TEST(QtUserPrompt, JapaneseTextIsNeverLeftWithOneOrTwoCharactersOnALine) {
  const QStringList messages{
      QStringLiteral("ファイルの作成が出来ませんでした。フォルダが書込み禁止になっているかもしれません"),
      QStringLiteral("データベースが見つかりません。先に「データベース作成」でデータベースを作成してください。"
                     "フォルダを選びなおしてもう一度お試しください"),
      QStringLiteral("アプリケーションの起動に失敗しました\r\nプログラムのパスを確認してください"),
      QStringLiteral("保存しました"),
  };
  QWidget window;
  ApplyFont(&window);  // the program's UI font, as every message box of it has
  QtUserPrompt prompt;
  for (const QString& message : messages) {
    QStringList labelLines;
    bool wrapped = false;
    QSize box;
    int labelWidth = 0;
    int widest = 0;
    QTimer::singleShot(0, [&] {
      auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(shown, nullptr);
      auto* label = shown->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      ASSERT_NE(label, nullptr);
      labelLines = label->text().split(u'\n');
      labelWidth = label->contentsRect().width();
      const QFontMetrics metrics(label->font());
      for (const QString& line : labelLines) widest = qMax(widest, metrics.horizontalAdvance(line));
      // Where the label wraps, its lines as it draws them.
      if (label->wordWrap()) {
        for (const QString& line : labelLines)
          if (WrapLines(line, label->font(), labelWidth).size() > 1) wrapped = true;
      }
      box = shown->size();
      shown->button(QMessageBox::Ok)->click();
    });
    prompt.ShowMessage(message, QString(), PromptButtons::Ok, PromptIcon::Warning);
    const std::string what = labelLines.join(QStringLiteral(" / ")).toStdString();
    ASSERT_FALSE(labelLines.isEmpty()) << message.toStdString();
    EXPECT_FALSE(wrapped) << what;
    EXPECT_LE(widest, labelWidth) << what;
    for (const QString& line : labelLines)
      EXPECT_GE(line.size(), 3) << what;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(box.width(), qMax(screen.width() / 2, 500)) << what;
    QString rejoined = labelLines.join(QString());
    rejoined.remove(u' ');
    QString original = message;
    original.remove(QStringLiteral("\r\n")).remove(u' ');
    EXPECT_EQ(rejoined, original) << what;
  }
  // Text that looks like markup is shown as it is.
  QString shownText;
  QTimer::singleShot(0, [&] {
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    shownText = shown->text();
    shown->button(QMessageBox::Ok)->click();
  });
  prompt.ShowMessage(QStringLiteral("<b>曲</b>.mp3"), QString(), PromptButtons::Ok, PromptIcon::None);
  EXPECT_EQ(shownText, QStringLiteral("<b>曲</b>.mp3"));
}

}  // namespace
}  // namespace norvik
