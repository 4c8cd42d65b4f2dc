// The splash and About window.
#include "app/splashwindow_ui.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <utility>

#include "app/windowshape_ui.h"
#include "common/appinfo.h"
#include "common/twips_ui.h"
#include "common/uifont_ui.h"

namespace norvik {

namespace {

constexpr TwipsRect kWindow{0, 0, 6150, 3375};
constexpr TwipsRect kPictureView{0, 0, 6000, 3285};
// Both labels lie inside the picture, so the window's shape is the picture's rectangle.
// The widths are made for "MS UI Gothic", a narrow font: where the chosen font runs wider
// and a text does not fit, its label grows to the text, the version label to the left
// (its right edge stays), the credit label to both sides (its centre stays).
constexpr TwipsRect kVersionLabel{4920, 2520, 735, 255};
constexpr TwipsRect kCreditLabel{1920, 3000, 2295, 255};

// The design rectangle of label, widened where its text needs more at its font.
QRect FittedLabelRect(const QLabel* label, const QRect& designed, Qt::Alignment align) {
  const int needed = label->fontMetrics().horizontalAdvance(label->text()) +
                     (label->width() - label->contentsRect().width()) + 2 * label->margin();
  if (needed <= designed.width()) return designed;
  const int extra = needed - designed.width();
  QRect r = designed;
  if (align & Qt::AlignRight) {
    r.setLeft(r.left() - extra);
  } else {
    r.setLeft(r.left() - extra / 2);
    r.setRight(r.right() + (extra - extra / 2));
  }
  return r;
}

SplashWindow::CloseClock& TheCloseClock() {
  static SplashWindow::CloseClock clock;
  return clock;
}

QPointer<SplashWindow>& CurrentSplash() {
  static QPointer<SplashWindow> current;
  return current;
}

// One eighth note: head, stem, flag.
void DrawNote(QPainter& p, QPointF head, qreal size) {
  p.save();
  p.translate(head);
  p.rotate(-20);
  p.drawEllipse(QPointF(0, 0), size * 0.62, size * 0.45);
  p.restore();
  const QPointF stemTop(head.x() + size * 0.55, head.y() - size * 2.6);
  p.drawRect(QRectF(head.x() + size * 0.45, stemTop.y(), size * 0.14, size * 2.6));
  QPainterPath flag(QPointF(stemTop.x(), stemTop.y()));
  flag.cubicTo(stemTop + QPointF(size * 0.2, size * 0.8), stemTop + QPointF(size * 1.1, size * 0.9),
               stemTop + QPointF(size * 0.7, size * 2.0));
  flag.cubicTo(stemTop + QPointF(size * 0.8, size * 1.2), stemTop + QPointF(size * 0.3, size * 1.0),
               stemTop + QPointF(size * 0.05, size * 0.9));
  p.drawPath(flag);
}

QImage DrawPicture() {
  QImage image(SplashWindow::kPictureWidth, SplashWindow::kPictureHeight,
               QImage::Format_ARGB32_Premultiplied);
  const QRectF all(0, 0, image.width(), image.height());
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(all.topLeft(), all.bottomRight());
  sky.setColorAt(0.0, QColor(18, 32, 78));
  sky.setColorAt(0.55, QColor(52, 38, 112));
  sky.setColorAt(1.0, QColor(112, 36, 96));
  p.fillRect(all, sky);

  QRadialGradient glow(QPointF(300, 70), 170);
  glow.setColorAt(0.0, QColor(255, 200, 120, 90));
  glow.setColorAt(1.0, QColor(255, 200, 120, 0));
  p.fillRect(all, glow);

  // A spectrum of bars along the bottom.
  for (int i = 0; i < 40; ++i) {
    const qreal h = 14 + 40 * std::abs(std::sin(i * 0.45) * std::cos(i * 0.17));
    QColor c = QColor::fromHsvF(0.55 - i * 0.009, 0.6, 1.0, 0.35);
    p.fillRect(QRectF(i * 10 + 1, all.height() - 26 - h, 8, h), c);
  }

  // A staff that sweeps across the picture, with notes on it.
  p.setPen(QPen(QColor(255, 255, 255, 120), 1.2));
  for (int line = 0; line < 5; ++line) {
    QPainterPath staff(QPointF(0, 150 + line * 7));
    staff.cubicTo(QPointF(120, 110 + line * 7), QPointF(260, 190 + line * 7),
                  QPointF(400, 120 + line * 7));
    p.drawPath(staff);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 236, 180));
  DrawNote(p, QPointF(250, 163), 7);
  DrawNote(p, QPointF(285, 151), 7);
  DrawNote(p, QPointF(330, 141), 7);
  p.setBrush(QColor(255, 255, 255, 200));
  DrawNote(p, QPointF(52, 137), 6);

  // The name.
  QFont title(QStringLiteral("Sans Serif"));
  title.setPixelSize(64);
  title.setBold(true);
  title.setItalic(true);
  p.setFont(title);
  QPainterPath name;
  name.addText(QPointF(28, 92), title, AppTitle());
  p.setPen(QPen(QColor(20, 10, 40, 160), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(name);
  QLinearGradient ink(QPointF(0, 40), QPointF(0, 95));
  ink.setColorAt(0.0, QColor(255, 255, 255));
  ink.setColorAt(1.0, QColor(170, 215, 255));
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawPath(name);

  QFont sub(QStringLiteral("Sans Serif"));
  sub.setPixelSize(13);
  p.setFont(sub);
  p.setPen(QColor(220, 225, 255));
  p.drawText(QPointF(34, 114), QStringLiteral("MP3 tag search & playlist for your player"));
  return image;
}

}  // namespace

// The picture; a click on it closes the window.
class SplashPicture final : public QWidget {
 public:
  explicit SplashPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pictureView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), SplashWindow::Picture());
  }
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    window()->close();
  }
};

const QImage& SplashWindow::Picture() {
  static const QImage picture = DrawPicture();
  return picture;
}

QString SplashWindow::CreditText() { return QStringLiteral("by the Norvik team"); }

SplashWindow::SplashWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("SplashWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(AppTitle());
  QFont designFont = font();
  designFont.setPointSize(9);
  setFont(designFont);
  const TwipsScale scale = ScreenTwipsScale();
  resize(scale.ToPixels(kWindow.Width, kWindow.Height));

  pictureView_ = new SplashPicture(this);
  pictureView_->setGeometry(scale.ToPixels(kPictureView));

  auto makeLabel = [&](const QString& name, const TwipsRect& r, Qt::Alignment align) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setGeometry(scale.ToPixels(r));
    label->setAlignment(align | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // A click on a label is a click on the picture below it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
  };
  versionLabel_ = makeLabel(QStringLiteral("versionLabel"), kVersionLabel, Qt::AlignRight);
  creditLabel_ = makeLabel(QStringLiteral("creditLabel"), kCreditLabel, Qt::AlignHCenter);
  creditLabel_->setText(CreditText());
  ApplyFont(this);
}

QWidget* SplashWindow::pictureView() const { return pictureView_; }

SplashWindow* SplashWindow::Current() { return CurrentSplash().data(); }

void SplashWindow::SetCloseClockForTesting(CloseClock clock) { TheCloseClock() = std::move(clock); }

SplashWindow* SplashWindow::ShowSplash() {
  SplashWindow* form = CurrentSplash().data();
  if (form == nullptr) {
    form = new SplashWindow();
    CurrentSplash() = form;
  }
  ShapeWindow(form);
  form->versionLabel_->setText(VersionText());
  const TwipsScale scale = ScreenTwipsScale();
  form->versionLabel_->setGeometry(
      FittedLabelRect(form->versionLabel_, scale.ToPixels(kVersionLabel), Qt::AlignRight));
  form->creditLabel_->setGeometry(
      FittedLabelRect(form->creditLabel_, scale.ToPixels(kCreditLabel), Qt::AlignHCenter));
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect s = screen->geometry();
    form->move(s.x() + (s.width() - form->width()) / 2, s.y() + (s.height() - form->height()) / 2);
  }
  form->show();
  form->raise();
  form->activateWindow();
  return form;
}

void SplashWindow::StartCloseWait() {
  // Each start of the wait closes the window when it ends; a wait ending after the window
  // was closed ends with it (the timer belongs to the window).
  if (TheCloseClock()) {
    TheCloseClock()(this, kCloseDelayMs);
    return;
  }
  QTimer::singleShot(kCloseDelayMs, Qt::PreciseTimer, this, &QWidget::close);
}

void SplashWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) StartCloseWait();
  QWidget::changeEvent(event);
}

void SplashWindow::showEvent(QShowEvent* event) {
  // The window manager may keep the splash from becoming active (the main window is shown
  // after it); it must close all the same.
  if (!event->spontaneous()) StartCloseWait();
  QWidget::showEvent(event);
}

}  // namespace norvik
