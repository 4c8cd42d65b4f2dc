// The manual window.
#include "app/manualwindow_ui.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "common/appinfo.h"
#include "common/uifont_ui.h"

namespace norvik {
namespace {

QPointer<ManualWindow>& CurrentManual() {
  static QPointer<ManualWindow> current;
  return current;
}

}  // namespace

ManualWindow::ManualWindow()
    : QWidget(nullptr, Qt::Window), browser_(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("ManualWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(AppTitle());
  browser_->setObjectName(QStringLiteral("manualBrowser"));
  // Links inside the manual are followed here; links to the web go to the desktop.
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? AppTitle() : title);
  });
  resize(820, 640);
  ApplyFont(this);
}

ManualWindow* ManualWindow::Current() { return CurrentManual().data(); }

ManualWindow* ManualWindow::ShowManual(const QString& path) {
  ManualWindow* window = CurrentManual().data();
  if (window == nullptr) {
    window = new ManualWindow;
    CurrentManual() = window;
  }
  // Pictures and the style sheet are found beside the page through its folder.
  const QString file = QDir::fromNativeSeparators(path);
  window->browser_->setSearchPaths({QFileInfo(file).absolutePath()});
  window->browser_->setSource(QUrl::fromLocalFile(file));
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace norvik
