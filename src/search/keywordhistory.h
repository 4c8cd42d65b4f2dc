// The keyword history of the keyword box and its completion while typing.
//
// Wiring to the window's editable QComboBox (the keyword box), whose items are the history:
//
//   * Search and narrow buttons: before the pass,
//       QStringList h = items; if (AddToKeywordHistory(h, box->currentText(),
//       completer.CurrentEntry())) put h back into the box (insert at 0 / remove the last).
//   * Key-down of Delete or Backspace in the box's line edit (an event filter):
//       completer.DeletionKeyPressed();   // the skip flag
//   * Every change of the box's text (QComboBox::editTextChanged):
//       completer.TextChanged(adapter, items);
//     where adapter implements CompletionBox over the box. Its SetText changes the text
//     and so raises editTextChanged again while TextChanged runs: let that nested change
//     reach TextChanged as well; the completer remembers the caret position for it, so it
//     works on the same prefix and leaves the same text and selection. ShowEntry(i) sets
//     the entry's text under a QSignalBlocker (showing an entry is not typing) and must not
//     call QComboBox::setCurrentIndex(-1) for -1, which would clear the text: the current
//     entry is kept by the completer (CurrentEntry()).
//   * Set the box's insert policy to QComboBox::NoInsert: the history is kept by the rules
//     below, not by the box.
//   * The user picks an entry from the drop-down list (QComboBox::activated(i)):
//       completer.EntryPicked(i), with the text change of the pick kept away from
//       TextChanged (a pick is not typing).
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace norvik {

inline constexpr int kMaxKeywordHistory = 50;

// The first entry that begins with prefix, compared without regard to case; -1 when none.
// An empty prefix finds nothing (an empty box is never completed).
int FindHistoryEntry(const QStringList& history, QStringView prefix);

// The history update before a pass. Only when the box has no current entry (currentEntry
// < 0): a non-empty text that differs (exactly) from the top entry becomes the new top
// entry; then the oldest entries past 50 are dropped. Returns whether history changed.
bool AddToKeywordHistory(QStringList& history, const QString& text, int currentEntry);

// What the completion needs of the keyword box.
class CompletionBox {
 public:
  virtual ~CompletionBox() = default;
  virtual QString Text() const = 0;
  // The number of characters before the caret.
  virtual int Caret() const = 0;
  // Shows history entry index as the box's whole text; -1 (no entry found): leaves the
  // text as it is.
  virtual void ShowEntry(int index) = 0;
  // Replaces the text (may raise a nested change event).
  virtual void SetText(const QString& text) = 0;
  // Puts the caret at start and selects length characters after it.
  virtual void Select(int start, int length) = 0;
};

// The completion state of the window: the skip flag, the remembered caret position and the
// current entry (-1 whenever the text was typed or cut back rather than picked or completed).
class KeywordCompleter {
 public:
  void DeletionKeyPressed() { skip_ = true; }
  void EntryPicked(int index) { current_ = index; }
  // The history changed under the box (an entry was inserted or removed).
  void ResetCurrentEntry() { current_ = -1; }
  int CurrentEntry() const { return current_; }
  bool SkipPending() const { return skip_; }

  // One change of the box's text; history holds the box's entries.
  void TextChanged(CompletionBox& box, const QStringList& history);

 private:
  bool skip_ = false;
  int rememberedCaret_ = 0;
  int current_ = -1;
};

}  // namespace norvik
