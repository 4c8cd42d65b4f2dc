// Keyword history and typing completion.
#include "search/keywordhistory.h"

namespace norvik {

int FindHistoryEntry(const QStringList& history, QStringView prefix) {
  if (prefix.isEmpty()) return -1;
  for (qsizetype i = 0; i < history.size(); ++i) {
    if (QStringView(history.at(i)).startsWith(prefix, Qt::CaseInsensitive)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool AddToKeywordHistory(QStringList& history, const QString& text, int currentEntry) {
  if (currentEntry >= 0) return false;
  bool changed = false;
  const QString top = history.isEmpty() ? QString() : history.first();
  if (!text.isEmpty() && text != top) {
    history.prepend(text);
    changed = true;
  }
  while (history.size() > kMaxKeywordHistory) {
    history.removeLast();
    changed = true;
  }
  return changed;
}

void KeywordCompleter::TextChanged(CompletionBox& box, const QStringList& history) {
  if (skip_) {
    // A deletion never completes; what is left was typed, not picked.
    skip_ = false;
    current_ = -1;
    return;
  }
  const QString text = box.Text();
  int a = box.Caret();
  if (rememberedCaret_ != 0) a = rememberedCaret_;
  a = qBound(0, a, static_cast<int>(text.size()));
  const QString prefix = text.left(a);
  current_ = FindHistoryEntry(history, prefix);
  if (prefix.isEmpty()) {
    // Nothing typed before the caret completes nothing: an emptied box stays empty, and
    // what stands after the caret stays as it is.
    rememberedCaret_ = 0;
    return;
  }
  box.ShowEntry(current_);
  if (current_ < 0) {
    // Drops what stood after the caret. The nested change this raises sees the same caret.
    rememberedCaret_ = a;
    if (text != prefix) box.SetText(prefix);
  }
  box.Select(a, static_cast<int>(box.Text().size()) - a);
  rememberedCaret_ = 0;
}

}  // namespace norvik
