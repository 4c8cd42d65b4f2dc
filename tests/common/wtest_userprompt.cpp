// QtUserPrompt: buttons shown, the answer mapped back, the application title as default.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace norvik
