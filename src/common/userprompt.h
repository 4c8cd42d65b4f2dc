// Message boxes and file dialogs as the logic sees them.
//
// The logic asks through this interface and never touches a widget; the windows pass the
// Qt implementation (QtUserPrompt), tests pass a scripted one that records what was asked.
#pragma once

#include <QString>

namespace norvik {

enum class PromptButtons { Ok, OkCancel, RetryCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Retry, Yes, No };
enum class PromptIcon { None, Information, Warning, Critical, Question };

class UserPrompt {
 public:
  virtual ~UserPrompt() = default;

  // Shows a modal message box and returns the button pressed. An empty title means the
  // application's title. Closing the box without a button counts as its Cancel (or No,
  // or Ok when it has neither).
  virtual PromptAnswer ShowMessage(const QString& text, const QString& title = QString(),
                                   PromptButtons buttons = PromptButtons::Ok,
                                   PromptIcon icon = PromptIcon::None) = 0;

  // Asks for an existing file to open. filter is in Qt's form ("winamp.exe (winamp.exe)").
  // Returns the chosen file's full path, or an empty text when the user cancelled.
  virtual QString ChooseOpenFile(const QString& title, const QString& filter,
                                 const QString& startFolder = QString()) = 0;

  // Asks for a file to save to; startPath may preset the name. Empty when cancelled.
  // The caller asks about overwriting itself.
  virtual QString ChooseSaveFile(const QString& title, const QString& filter,
                                 const QString& startPath = QString()) = 0;
};

}  // namespace norvik
