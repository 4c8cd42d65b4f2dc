// Message boxes and file dialogs through Qt widgets.
#include "common/userprompt_ui.h"

#include <QFileDialog>
#include <QMessageBox>

#include "common/appinfo.h"

namespace norvik {

// Turns prompt requests into modal Qt dialogs parented to parent_, each holding its caller in a
// nested event loop until the user answers. ShowMessage maps the icon and button set to
// QMessageBox values, runs the box and maps the result back to a PromptAnswer. The two file
// choosers hand their arguments to QFileDialog's static functions and return a null string when
// the user cancels.
PromptAnswer QtUserPrompt::ShowMessage(const QString& text, const QString& title,
                                       PromptButtons buttons, PromptIcon icon) {
  QMessageBox box(parent_);
  box.setWindowTitle(title.isEmpty() ? AppTitle() : title);
  box.setText(text);
  switch (icon) {
    case PromptIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
    case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case PromptIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  // The answer for a box dismissed without pressing a button: No for YesNo, Cancel wherever Cancel
  // is offered, otherwise Ok.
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
  // Reached when exec() returns none of the five codes above, such as 0; a YesNo box then still
  // gives No, not a Cancel it never offered.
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
