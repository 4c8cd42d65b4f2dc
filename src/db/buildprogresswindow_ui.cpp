// The progress window.
#include "db/buildprogresswindow_ui.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include "common/appinfo.h"
#include "common/textlines_ui.h"
#include "common/twips_ui.h"
#include "common/uifont_ui.h"
#include "db/buildcancel.h"

namespace norvik {
namespace {

BuildProgressWindow* g_window = nullptr;

// The window's layout in twips (1440 per logical inch), as designed.
constexpr int kClientWidth = 4680;
constexpr int kClientHeight = 1695;
constexpr TwipsRect kFolderLabel{120, 120, 4455, 735};
constexpr TwipsRect kProgressBar{120, 900, 4455, 240};
constexpr TwipsRect kCancelButton{1680, 1200, 1215, 375};

// A tool window with a caption and nothing else on its frame: no minimise or maximise
// buttons, no close button (closing by the keyboard asks for Cancel, see closeEvent).
constexpr Qt::WindowFlags kWindowFlags =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

}  // namespace

BuildProgressWindow& BuildProgressWindow::Instance() {
  if (g_window == nullptr) {
    g_window = new BuildProgressWindow;  // lives for the rest of the run
    ApplyFont(g_window);
    g_window->FitLabelToItsLines();
  }
  return *g_window;
}

void BuildProgressWindow::FitLabelToItsLines() {
  const TwipsScale scale = WindowTwipsScale(*this);
  const QRect label = scale.ToPixels(kFolderLabel);
  const int needed = kLabelLines * folderLabel_->fontMetrics().lineSpacing();
  const int extra = qMax(0, needed - label.height());
  folderLabel_->setGeometry(label.adjusted(0, 0, 0, extra));
  progressBar_->setGeometry(scale.ToPixels(kProgressBar).translated(0, extra));
  cancelButton_->setGeometry(scale.ToPixels(kCancelButton).translated(0, extra));
  setFixedSize(scale.ToPixels(kClientWidth, kClientHeight) + QSize(0, extra));
  dirty_ = true;  // the lines again at the label's font
  Refresh();
}

BuildProgressWindow::BuildProgressWindow()
    : QWidget(nullptr, kWindowFlags),
      folderLabel_(new QLabel(this)),
      progressBar_(new QProgressBar(this)),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"), this)) {
  setObjectName(QStringLiteral("BuildProgressWindow"));
  folderLabel_->setObjectName(QStringLiteral("folderLabel"));
  progressBar_->setObjectName(QStringLiteral("progressBar"));
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));
  setWindowTitle(AppTitle());
  setWindowModality(Qt::NonModal);
  setAttribute(Qt::WA_ShowWithoutActivating);

  const TwipsScale scale = WindowTwipsScale(*this);
  setFixedSize(scale.ToPixels(kClientWidth, kClientHeight));
  folderLabel_->setGeometry(scale.ToPixels(kFolderLabel));
  folderLabel_->setWordWrap(false);  // broken into lines by Refresh
  folderLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  folderLabel_->setTextFormat(Qt::PlainText);
  progressBar_->setGeometry(scale.ToPixels(kProgressBar));
  progressBar_->setRange(0, 0);
  progressBar_->setValue(0);
  progressBar_->setVisible(false);
  cancelButton_->setGeometry(scale.ToPixels(kCancelButton));
  connect(cancelButton_, &QPushButton::clicked, this, [] { CancelRunningBuild(); });

  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(kRefreshMs);
  connect(&refreshTimer_, &QTimer::timeout, this, &BuildProgressWindow::Refresh);
}

BuildProgressWindow::~BuildProgressWindow() {
  if (g_window == this) g_window = nullptr;
}

void BuildProgressWindow::SetOwner(QWidget* owner) {
  if (owner != nullptr) owner = owner->window();
  if (parentWidget() == owner) return;
  const bool shown = isVisible();
  setParent(owner, kWindowFlags);  // hides the window
  if (shown) Show();
}

void BuildProgressWindow::Show() {
  Refresh();
  show();
  raise();
}

void BuildProgressWindow::Hide() {
  Refresh();  // the last texts stay for the next showing
  const bool wasActive = isActiveWindow() || (windowHandle() != nullptr &&
                                              QGuiApplication::focusWindow() == windowHandle());
  hide();
  // Asked of the owner's window directly: while this hidden window still counts as the
  // focus window, the owner counts as active (a tool window is part of it), and
  // activateWindow() would ask for nothing.
  if (wasActive && parentWidget() != nullptr && parentWidget()->isVisible()) {
    if (QWindow* owner = parentWidget()->windowHandle()) owner->requestActivate();
  }
}

void BuildProgressWindow::SetCaption(const QString& caption) { setWindowTitle(caption); }

void BuildProgressWindow::SetLabel(const QString& text) {
  label_ = text;
  dirty_ = true;
  Schedule();
}

void BuildProgressWindow::SetProgress(qint64 done, qint64 total) {
  if (done == done_ && total == total_) return;
  done_ = done;
  total_ = total;
  dirty_ = true;
  Schedule();
}

void BuildProgressWindow::Schedule() {
  if (!isVisible()) return;  // painted when shown
  if (!sinceRefresh_.isValid() || sinceRefresh_.elapsed() >= kRefreshMs) {
    Refresh();
  } else if (!refreshTimer_.isActive()) {
    refreshTimer_.start();
  }
}

void BuildProgressWindow::Refresh() {
  refreshTimer_.stop();
  sinceRefresh_.start();
  if (!dirty_) return;
  dirty_ = false;
  folderLabel_->setText(FitLinesElidingMiddle(label_, folderLabel_->font(),
                                              folderLabel_->contentsRect().width(), kLabelLines));
  if (total_ > 0) {
    // QProgressBar counts in int: scale very large totals down.
    const qint64 scale = total_ > 1000000 ? total_ / 1000000 + 1 : 1;
    progressBar_->setRange(0, int(total_ / scale));
    progressBar_->setValue(int(qMin(done_, total_) / scale));
    progressBar_->setVisible(true);
  } else {
    progressBar_->setVisible(false);
  }
}

void BuildProgressWindow::closeEvent(QCloseEvent* event) {
  CancelRunningBuild();
  event->ignore();
}

}  // namespace norvik
