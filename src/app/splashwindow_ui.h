// Form1: the splash window shown while the program starts, and again by "About..": the
// program's picture with its version and a credit line, cut to the outline of its
// contents, closing itself five seconds after it appears or at once on a click.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace norvik {

class SplashPicture;

// No Q_OBJECT: the folder's headers are also compiled into the widget-free logic library;
// closing deletes the window, so QObject::destroyed tells that it closed.
class Form1 final : public QWidget {
 public:
  // The size of the picture in pixels.
  static constexpr int kPictureWidth = 400;
  static constexpr int kPictureHeight = 219;
  static constexpr int kCloseDelayMs = 5000;

  // The picture, drawn once per process.
  static const QImage& Picture();
  // The credit line under the picture's name.
  static QString CreditText();

  // Shows the window (shaped, versioned, centred on the screen, in front) without waiting.
  // A window still open is shown again; a closed one is made anew. Returns it.
  static Form1* ShowForm1();
  // The window now open, or null.
  static Form1* Current();

  // Tests shorten the wait; 0 or less restores the normal delay.
  static void SetCloseDelayForTesting(int milliseconds);

  QWidget* Image1() const;
  QLabel* Label1() const { return label1_; }
  QLabel* Label2() const { return label2_; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  Form1();
  void StartCloseWait();

  SplashPicture* image1_;
  QLabel* label1_;
  QLabel* label2_;
};

}  // namespace norvik
