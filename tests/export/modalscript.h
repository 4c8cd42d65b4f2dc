// Acting inside modal dialogs in window tests: each time a CsvExportDialog is shown, the
// next scripted step runs on it once the nested event loop has started.
#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QAbstractButton>
#include <QEvent>
#include <QInputMethodEvent>
#include <QListView>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "export/csvexportdialog_ui.h"

namespace norvik::testing {

using DialogStep = std::function<void(CsvExportDialog&)>;

class DialogScript final : public QObject {
 public:
  DialogScript() { qApp->installEventFilter(this); }
  ~DialogScript() override { qApp->removeEventFilter(this); }

  void Then(DialogStep step) { steps_.push_back(std::move(step)); }
  int Showings() const { return showings_; }
  bool Done() const { return steps_.empty(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* dialog = dynamic_cast<CsvExportDialog*>(watched)) {
        ++showings_;
        QTimer::singleShot(0, dialog, [this, dialog] { Run(*dialog); });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Run(CsvExportDialog& dialog) {
    if (!dialog.isVisible()) return;
    if (steps_.empty()) {
      ADD_FAILURE() << "the dialog was shown once more than the test expected";
      dialog.reject();
      return;
    }
    DialogStep step = std::move(steps_.front());
    steps_.pop_front();
    // A window manager gives a new modal dialog the focus. Asked of its window directly:
    // activateWindow() asks for nothing while the owner (of which the dialog counts as a
    // part) is active.
    dialog.windowHandle()->requestActivate();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::focusWindow() == dialog.windowHandle(); }));
    step(dialog);
    // A step that failed part way must not leave the test waiting in the dialog.
    if (::testing::Test::HasFailure() && dialog.isVisible()) dialog.reject();
  }

  std::deque<DialogStep> steps_;
  int showings_ = 0;
};

// A key as the keyboard sends it: to the widget that has the focus.
inline void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
  QTest::keyClick(focus, key, modifiers);
}

// Typed text: ASCII as key presses, anything else committed the way an input method does.
inline void Type(const QString& text) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(focus, c.toLatin1());
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QString(c));
      QApplication::sendEvent(focus, &commit);
    }
  }
}

// Clicks a check box or an option button on its indicator (the widget is wider than its
// text, and a click beside the text does nothing).
inline void ClickIndicator(QAbstractButton* button) {
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(7, button->height() / 2));
}

// Clicks a row of the field list (its text, not its tick box): the list takes the focus
// and the row becomes current.
inline void ClickRow(CsvExportDialog& d, int row) {
  QListView* list = d.fieldList();
  const QModelIndex index = d.fieldModel()->index(row, 0);
  list->scrollTo(index);
  const QRect rect = list->visualRect(index);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(rect.right() - 4, rect.center().y()));
  ASSERT_EQ(list->currentIndex().row(), row);
}

}  // namespace norvik::testing
