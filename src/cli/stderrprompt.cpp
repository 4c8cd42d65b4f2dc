// The message boxes of norvik-cli: see stderrprompt.h.
#include "cli/stderrprompt.h"

#include "cli/commands.h"

namespace norvik::cli {

// Writes the message to standard error and returns at once with an answer that fits the offered
// buttons; title and icon are dropped.
PromptAnswer StderrPrompt::ShowMessage(const QString& text, const QString&, PromptButtons buttons,
                                       PromptIcon) {
  QString line = text;
  line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Err(QStringLiteral("norvik-cli: ") + line + QLatin1Char('\n'));
  switch (buttons) {
    case PromptButtons::OkCancel:
    // Never Retry, so a caller that repeats a step on Retry does not loop forever.
    case PromptButtons::RetryCancel: return PromptAnswer::Cancel;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel: return PromptAnswer::No;
    case PromptButtons::Ok: break;
  }
  return PromptAnswer::Ok;
}

}  // namespace norvik::cli
