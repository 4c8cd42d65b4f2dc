// SplashWindow: the splash window shown while the program starts, and again by "About..": the
// program's picture with its version and a credit line, cut to the outline of its
// contents, closing itself five seconds after it appears or at once on a click.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace norvik {

class SplashPicture;

// No Q_OBJECT: it has no signals or slots of its own; closing deletes the window, so
// QObject::destroyed tells that it closed.
class SplashWindow final : public QWidget {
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
  static SplashWindow* ShowSplash();
  // The window now open, or null.
  static SplashWindow* Current();

  // The clock of the close wait: each start of the wait asks it to close the window after
  // delayMs. By default a Qt timer of the window's; a test gives its own, so that the wait
  // ends when the test moves its clock on, and an empty one restores the timer.
  using CloseClock = std::function<void(SplashWindow* window, int delayMs)>;
  static void SetCloseClockForTesting(CloseClock clock);

  QWidget* pictureView() const;
  QLabel* versionLabel() const { return versionLabel_; }
  QLabel* creditLabel() const { return creditLabel_; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  SplashWindow();
  void StartCloseWait();

  SplashPicture* pictureView_;
  QLabel* versionLabel_;
  QLabel* creditLabel_;
};

}  // namespace norvik
