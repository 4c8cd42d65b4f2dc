// The message boxes of norvik-cli: lines on standard error. Nobody can answer them, so a
// question is answered no (Cancel, No); there are no file dialogs.
#pragma once

#include "common/userprompt.h"

namespace norvik::cli {

class StderrPrompt final : public UserPrompt {
 public:
  PromptAnswer ShowMessage(const QString& text, const QString& title, PromptButtons buttons,
                           PromptIcon icon) override;
  QString ChooseOpenFile(const QString&, const QString&, const QString&) override {
    return QString();
  }
  QString ChooseSaveFile(const QString&, const QString&, const QString&) override {
    return QString();
  }
};

}  // namespace norvik::cli
