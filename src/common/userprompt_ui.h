// The Qt widgets implementation of UserPrompt.
#pragma once

#include "common/userprompt.h"

// Declares the dialog-backed prompt, whose only state is a parent widget that can be swapped
// between calls and is passed to every dialog.
class QWidget;

namespace norvik {

class QtUserPrompt final : public UserPrompt {
 public:
  explicit QtUserPrompt(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  PromptAnswer ShowMessage(const QString& text, const QString& title, PromptButtons buttons,
                           PromptIcon icon) override;
  QString ChooseOpenFile(const QString& title, const QString& filter,
                         const QString& startFolder) override;
  QString ChooseSaveFile(const QString& title, const QString& filter,
                         const QString& startPath) override;

 private:
  // Not owned: before the widget is deleted, SetParent must be given another one or null.
  QWidget* parent_;
};

}  // namespace norvik
