/*
 * Plays the user in tests: each question is recorded first and then answered from the front of a
 * queue the test has filled. Open and save dialogs share one queue and one set of records, so
 * their files must be queued in the order the dialogs appear.
 */
#include "support/scriptedprompt.h"

namespace norvik::testing {

PromptAnswer ScriptedPrompt::ShowMessage(const QString& text, const QString& title,
                                         PromptButtons buttons, PromptIcon icon) {
  messages.push_back({text, title, buttons, icon});
  if (!answers.empty()) {
    const PromptAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  // Reached only when the script has run out. A box with Yes, No and Cancel is answered Yes, so a
  // test of No or Cancel must queue it.
  switch (buttons) {
    case PromptButtons::RetryCancel: return PromptAnswer::Retry;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel: return PromptAnswer::Yes;
    default: return PromptAnswer::Ok;
  }
}

QString ScriptedPrompt::ChooseOpenFile(const QString& title, const QString& filter,
                                       const QString& startFolder) {
  fileDialogTitles << title;
  fileDialogFilters << filter;
  fileDialogStartPaths << startFolder;
  if (files.empty()) return QString();
  const QString f = files.front();
  files.pop_front();
  return f;
}

QString ScriptedPrompt::ChooseSaveFile(const QString& title, const QString& filter,
                                       const QString& startPath) {
  return ChooseOpenFile(title, filter, startPath);
}

}  // namespace norvik::testing
