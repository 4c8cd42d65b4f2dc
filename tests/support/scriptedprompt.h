// A UserPrompt for tests: answers from a script and records every question asked.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

#include "common/userprompt.h"

namespace norvik::testing {

struct AskedMessage {
  QString text;
  QString title;
  PromptButtons buttons;
  PromptIcon icon;
};

class ScriptedPrompt final : public UserPrompt {
 public:
  // Answers given in order; when the script runs out, message boxes answer Ok (or the first
  // button of the box) and file dialogs are cancelled.
  std::deque<PromptAnswer> answers;
  std::deque<QString> files;  // answers of the file dialogs; empty text = cancelled

  std::vector<AskedMessage> messages;
  QStringList fileDialogTitles;
  QStringList fileDialogFilters;
  QStringList fileDialogStartPaths;  // the folder or preset name each dialog was given

  PromptAnswer ShowMessage(const QString& text, const QString& title, PromptButtons buttons,
                           PromptIcon icon) override;
  QString ChooseOpenFile(const QString& title, const QString& filter,
                         const QString& startFolder) override;
  QString ChooseSaveFile(const QString& title, const QString& filter,
                         const QString& startPath) override;
};

}  // namespace norvik::testing
