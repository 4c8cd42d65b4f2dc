// ManualWindow: the user manual shown inside the program, for desktops that cannot open it
// (no browser, no xdg-open): the same index.html in a QTextBrowser, its links followed in
// the window, its pictures and style sheet read from beside it.
#pragma once

#include <QPointer>
#include <QWidget>

class QTextBrowser;

namespace norvik {

// No Q_OBJECT: it has no signals or slots of its own.
class ManualWindow final : public QWidget {
 public:
  // Shows the manual at path (an index.html) in the one manual window, made when none is
  // open, in front. Links to other sites go to the desktop. Returns the window.
  static ManualWindow* ShowManual(const QString& path);
  // The window now open, or null.
  static ManualWindow* Current();

  QTextBrowser* browser() const { return browser_; }

 private:
  ManualWindow();

  QTextBrowser* browser_;
};

}  // namespace norvik
