// Message boxes and file dialogs through Qt widgets.
#include "common/userprompt_ui.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include "common/appinfo.h"
#include "common/textlines_ui.h"

namespace norvik {
namespace {

// The widest line of a message box's text: the box is as wide as its text needs, up to
// half the screen and at most 500 pixels (beyond that QMessageBox wraps the text again, at
// its own places), less what stands beside the text: the margins, the icon, the spacing
// and the indent of up to 15 pixels that QMessageBox puts before the text. Never less than
// ten Japanese letters.
int MessageLineWidth(const QMessageBox& box) {
  const QScreen* screen =
      box.screen() != nullptr ? box.screen() : QGuiApplication::primaryScreen();
  const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 1024;
  const int boxWidth = qMin(screenWidth / 2, 500);
  const QStyle* style = box.style();
  constexpr int kTextIndent = 15;
  int beside = style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &box) +
               style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &box) + kTextIndent +
               2 * style->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &box);
  if (!box.iconPixmap().isNull())
    beside += box.iconPixmap().deviceIndependentSize().toSize().width();
  const int tenLetters =
      box.fontMetrics().horizontalAdvance(QStringLiteral("あいうえおかきくけこ"));
  return qMax(boxWidth - beside, tenLetters);
}

}  // namespace

PromptAnswer QtUserPrompt::ShowMessage(const QString& text, const QString& title,
                                       PromptButtons buttons, PromptIcon icon) {
  QMessageBox box(parent_);
  box.setWindowTitle(title.isEmpty() ? AppTitle() : title);
  switch (icon) {
    case PromptIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
    case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case PromptIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  box.setTextFormat(Qt::PlainText);  // a file name is never markup
  box.setText(BreakMessageLines(text, box.font(), MessageLineWidth(box)));
  QMessageBox::StandardButton escape = QMessageBox::Ok;
  switch (buttons) {
    case PromptButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case PromptButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      escape = QMessageBox::Cancel;
      break;
    case PromptButtons::RetryCancel:
      box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
      escape = QMessageBox::Cancel;
      break;
    case PromptButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      escape = QMessageBox::No;
      break;
    case PromptButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      escape = QMessageBox::Cancel;
      break;
  }
  box.setEscapeButton(escape);
  const int result = box.exec();
  switch (result) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    default: break;
  }
  switch (escape) {
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    case QMessageBox::No: return PromptAnswer::No;
    default: return PromptAnswer::Ok;
  }
}

QString QtUserPrompt::ChooseOpenFile(const QString& title, const QString& filter,
                                     const QString& startFolder) {
  return QFileDialog::getOpenFileName(parent_, title, startFolder, filter);
}

QString QtUserPrompt::ChooseSaveFile(const QString& title, const QString& filter,
                                     const QString& startPath) {
  // An existing file's path comes back without a question, so a caller that must keep that file
  // has to check for it.
  return QFileDialog::getSaveFileName(parent_, title, startPath, filter, nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

}  // namespace norvik
