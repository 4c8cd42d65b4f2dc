// The progress window.
#include "db/buildprogresswindow_ui.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "common/appinfo.h"
#include "common/uifont_ui.h"
#include "db/cancelflag.h"

namespace norvik {
namespace {

Form3* g_form3 = nullptr;

// The window's layout in twips (1440 per logical inch), as designed.
constexpr int kClientWidth = 4680;
constexpr int kClientHeight = 1695;
constexpr QRect kLabel1(120, 120, 4455, 735);
constexpr QRect kProgressBar1(120, 900, 4455, 240);
constexpr QRect kCommand1(1680, 1200, 1215, 375);

}  // namespace

Form3& Form3::Instance() {
  if (g_form3 == nullptr) {
    g_form3 = new Form3;  // lives for the rest of the run
    ApplyFont(g_form3);
  }
  return *g_form3;
}

Form3::Form3()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      label1_(new QLabel(this)),
      progressBar1_(new QProgressBar(this)),
      command1_(new QPushButton(QStringLiteral("Cancel"), this)) {
  setObjectName(QStringLiteral("Form3"));
  label1_->setObjectName(QStringLiteral("Label1"));
  progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  command1_->setObjectName(QStringLiteral("Command1"));
  setWindowTitle(AppTitle());

  const auto px = [this](const QRect& twips) {
    const double x = logicalDpiX() / 1440.0;
    const double y = logicalDpiY() / 1440.0;
    return QRect(qRound(twips.x() * x), qRound(twips.y() * y), qRound(twips.width() * x),
                 qRound(twips.height() * y));
  };
  setFixedSize(px(QRect(0, 0, kClientWidth, kClientHeight)).size());
  label1_->setGeometry(px(kLabel1));
  label1_->setWordWrap(true);
  label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label1_->setTextFormat(Qt::PlainText);
  progressBar1_->setGeometry(px(kProgressBar1));
  progressBar1_->setRange(0, 0);
  progressBar1_->setValue(0);
  progressBar1_->setVisible(false);
  command1_->setGeometry(px(kCommand1));
  connect(command1_, &QPushButton::clicked, this, [] { SetCancelFlag(true); });

  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(kRefreshMs);
  connect(&refreshTimer_, &QTimer::timeout, this, &Form3::Refresh);
}

void Form3::Show() {
  Refresh();
  show();
  raise();
}

void Form3::Hide() {
  Refresh();  // the last texts stay for the next showing
  hide();
}

void Form3::SetCaption(const QString& caption) { setWindowTitle(caption); }

void Form3::SetLabel(const QString& text) {
  label_ = text;
  dirty_ = true;
  Schedule();
}

void Form3::SetProgress(qint64 done, qint64 total) {
  if (done == done_ && total == total_) return;
  done_ = done;
  total_ = total;
  dirty_ = true;
  Schedule();
}

void Form3::Schedule() {
  if (!isVisible()) return;  // painted when shown
  if (!sinceRefresh_.isValid() || sinceRefresh_.elapsed() >= kRefreshMs) {
    Refresh();
  } else if (!refreshTimer_.isActive()) {
    refreshTimer_.start();
  }
}

void Form3::Refresh() {
  refreshTimer_.stop();
  sinceRefresh_.start();
  if (!dirty_) return;
  dirty_ = false;
  label1_->setText(label_);
  if (total_ > 0) {
    // QProgressBar counts in int: scale very large totals down.
    const qint64 scale = total_ > 1000000 ? total_ / 1000000 + 1 : 1;
    progressBar1_->setRange(0, int(total_ / scale));
    progressBar1_->setValue(int(qMin(done_, total_) / scale));
    progressBar1_->setVisible(true);
  } else {
    progressBar1_->setVisible(false);
  }
}

void Form3::closeEvent(QCloseEvent* event) {
  SetCancelFlag(true);
  event->ignore();
}

}  // namespace norvik
