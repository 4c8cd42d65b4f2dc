// Keyword history rules and the typing completion, on a scripted keyword box that raises a
// nested change event whenever its text changes, as the real box does.
#include <gtest/gtest.h>

#include "search/keywordhistory.h"

namespace norvik {
namespace {

QStringList Numbered(int n) {
  QStringList list;
  for (int i = 0; i < n; ++i) list.append(QStringLiteral("k%1").arg(i));
  return list;
}

TEST(KeywordHistory, TopEntryRule) {
  QStringList h;
  EXPECT_FALSE(AddToKeywordHistory(h, QString(), -1));  // empty never enters
  EXPECT_TRUE(h.isEmpty());
  EXPECT_TRUE(AddToKeywordHistory(h, QStringLiteral("b"), -1));
  EXPECT_TRUE(AddToKeywordHistory(h, QStringLiteral("a"), -1));
  EXPECT_FALSE(AddToKeywordHistory(h, QStringLiteral("a"), -1));  // equals the top
  EXPECT_TRUE(AddToKeywordHistory(h, QStringLiteral("A"), -1));   // exact comparison
  EXPECT_TRUE(AddToKeywordHistory(h, QStringLiteral("b"), -1));   // older entry: again on top
  EXPECT_EQ(h, (QStringList{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a"),
                            QStringLiteral("b")}));
  // A picked or completed entry is not added again.
  EXPECT_FALSE(AddToKeywordHistory(h, QStringLiteral("new"), 2));
  EXPECT_EQ(h.size(), 4);
}

TEST(KeywordHistory, FiftyMostRecentEntriesStay) {
  QStringList h;
  for (int i = 0; i < 51; ++i) AddToKeywordHistory(h, QStringLiteral("k%1").arg(i), -1);
  ASSERT_EQ(h.size(), kMaxKeywordHistory);
  EXPECT_EQ(h.first(), QStringLiteral("k50"));
  EXPECT_EQ(h.last(), QStringLiteral("k1"));
  // A longer list (e.g. from an edited settings file) is cut back at the next search.
  QStringList longer = Numbered(60);
  EXPECT_TRUE(AddToKeywordHistory(longer, QString(), -1));
  EXPECT_EQ(longer.size(), kMaxKeywordHistory);
}

TEST(KeywordHistory, PrefixSearchIgnoresCase) {
  const QStringList h{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("BETAMAX")};
  EXPECT_EQ(FindHistoryEntry(h, u"BE"), 1);
  EXPECT_EQ(FindHistoryEntry(h, u"betam"), 2);
  EXPECT_EQ(FindHistoryEntry(h, u"x"), -1);
  // An empty prefix completes nothing.
  EXPECT_EQ(FindHistoryEntry(h, u""), -1);
}

// A keyword box: SetText raises the change event again, like the window's combo box.
class FakeBox : public CompletionBox {
 public:
  FakeBox(KeywordCompleter& completer, const QStringList& history)
      : completer_(completer), history_(history) {}

  QString Text() const override { return text_; }
  int Caret() const override { return caret_; }
  void ShowEntry(int index) override {
    if (index >= 0) {
      text_ = history_.at(index);
      caret_ = static_cast<int>(text_.size());
    }
  }
  void SetText(const QString& text) override {
    if (text == text_) return;
    text_ = text;
    caret_ = 0;  // setting the text puts the caret at the start
    ++nestedChanges_;
    completer_.TextChanged(*this, history_);
  }
  void Select(int start, int length) override {
    caret_ = start;
    selection_ = length;
  }

  // The user types text at the caret, replacing the selection.
  void Type(const QString& typed) {
    text_ = text_.left(caret_) + typed + text_.mid(caret_ + selection_);
    caret_ += static_cast<int>(typed.size());
    selection_ = 0;
    completer_.TextChanged(*this, history_);
  }
  // Backspace: removes the selection, or the character before the caret.
  void Backspace() {
    completer_.DeletionKeyPressed();
    if (selection_ > 0) {
      text_.remove(caret_, selection_);
    } else if (caret_ > 0) {
      text_.remove(--caret_, 1);
    }
    selection_ = 0;
    completer_.TextChanged(*this, history_);
  }
  void MoveCaret(int to) {
    caret_ = to;
    selection_ = 0;
  }
  QString SelectedText() const { return text_.mid(caret_, selection_); }

  int nestedChanges_ = 0;

 private:
  KeywordCompleter& completer_;
  QStringList history_;
  QString text_;
  int caret_ = 0;
  int selection_ = 0;
};

TEST(KeywordCompletion, CompletesFromTheHistoryWithTheTailSelected) {
  KeywordCompleter c;
  FakeBox box(c, {QStringLiteral("Sunrise"), QStringLiteral("Sunset")});
  box.Type(QStringLiteral("s"));
  EXPECT_EQ(box.Text(), QStringLiteral("Sunrise"));
  EXPECT_EQ(box.Caret(), 1);
  EXPECT_EQ(box.SelectedText(), QStringLiteral("unrise"));
  EXPECT_EQ(c.CurrentEntry(), 0);
  box.Type(QStringLiteral("unS"));  // still fits the second entry
  EXPECT_EQ(box.Text(), QStringLiteral("Sunset"));
  EXPECT_EQ(box.SelectedText(), QStringLiteral("et"));
  EXPECT_EQ(c.CurrentEntry(), 1);
}

TEST(KeywordCompletion, BackspaceRemovesTheTailWithoutCompleting) {
  KeywordCompleter c;
  FakeBox box(c, {QStringLiteral("Sunrise")});
  box.Type(QStringLiteral("Su"));
  ASSERT_EQ(box.Text(), QStringLiteral("Sunrise"));
  box.Backspace();
  EXPECT_EQ(box.Text(), QStringLiteral("Su"));
  EXPECT_FALSE(c.SkipPending());
  EXPECT_EQ(c.CurrentEntry(), -1);  // the text is now typed, not completed
  box.Backspace();
  EXPECT_EQ(box.Text(), QStringLiteral("S"));
}

TEST(KeywordCompletion, NoEntryDropsTheTextAfterTheCaret) {
  KeywordCompleter c;
  FakeBox box(c, {QStringLiteral("abc")});
  box.Type(QStringLiteral("xyz"));
  ASSERT_EQ(box.Text(), QStringLiteral("xyz"));
  EXPECT_EQ(c.CurrentEntry(), -1);
  box.MoveCaret(1);
  box.Type(QStringLiteral("q"));  // "xq" + "yz": nothing begins with "xq"
  EXPECT_EQ(box.Text(), QStringLiteral("xq"));
  EXPECT_EQ(box.Caret(), 2);
  EXPECT_EQ(box.SelectedText(), QString());
  // The nested change worked on the remembered caret, not on the reset one.
  EXPECT_EQ(box.nestedChanges_, 1);
}

// Nothing before the caret: no entry is shown and nothing is dropped, so a box emptied
// (by the user or by the export's pass) stays empty and a cut back to the start keeps the rest.
TEST(KeywordCompletion, AnEmptyPrefixCompletesNothing) {
  KeywordCompleter c;
  FakeBox box(c, {QStringLiteral("abc"), QStringLiteral("xyz")});
  box.Type(QStringLiteral("a"));
  ASSERT_EQ(box.Text(), QStringLiteral("abc"));
  ASSERT_EQ(c.CurrentEntry(), 0);
  box.SetText(QString());  // emptied from outside: the change reaches the completion
  EXPECT_EQ(box.Text(), QString());
  EXPECT_EQ(c.CurrentEntry(), -1);
  EXPECT_EQ(box.SelectedText(), QString());
  // Text left after the caret at the start (the first letters cut away) stays.
  box.Type(QStringLiteral("qrs"));
  box.MoveCaret(0);
  c.TextChanged(box, {QStringLiteral("abc"), QStringLiteral("xyz")});
  EXPECT_EQ(box.Text(), QStringLiteral("qrs"));
  EXPECT_EQ(c.CurrentEntry(), -1);
  EXPECT_EQ(box.nestedChanges_, 1);  // only the emptying above
}

TEST(KeywordCompletion, TypingInTheMiddleCompletesOnThePrefixUpToTheCaret) {
  KeywordCompleter c;
  FakeBox box(c, {QStringLiteral("abcdef")});
  box.Type(QStringLiteral("zz"));
  box.MoveCaret(0);
  box.Type(QStringLiteral("a"));  // "azz": the prefix "a" finds the entry
  EXPECT_EQ(box.Text(), QStringLiteral("abcdef"));
  EXPECT_EQ(box.Caret(), 1);
  EXPECT_EQ(box.SelectedText(), QStringLiteral("bcdef"));
}

}  // namespace
}  // namespace norvik
