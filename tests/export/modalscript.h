// Acting inside modal dialogs in window tests: each time a CsvExportDialog is shown, the
// next scripted step runs on it once the nested event loop has started.
#pragma once

#include <QApplication>
#include <QEvent>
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
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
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

inline void Type(const QString& text) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
  QTest::keyClicks(focus, text);
}

}  // namespace norvik::testing
