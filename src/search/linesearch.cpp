// The line test: raw database lines tested as a new search tests the table's rows.
#include "search/linesearch.h"

#include <algorithm>

#include "common/codepage.h"
#include "search/textfold.h"

namespace norvik {

namespace {

// Whether a text that holds the folded keyword as it is holds it after folding too: every
// character of it is left as it is by folding, so it does where no half-width sound mark
// follows it that its last character, a katakana letter, would take (カ of カﾞ); nothing
// else folds together with its neighbours. markAfter: whether that last character is such
// a letter.
bool FoundAsItIsWhenFolded(const QByteArray& folded, bool& markAfter) {
  std::vector<char32_t> chars;
  markAfter = false;
  if (folded.isEmpty() ||
      !DecodeUtf8(std::string_view(folded.constData(), static_cast<std::size_t>(folded.size())), chars))
    return false;
  for (const char32_t c : chars) {
    if (FoldCodePoint(c) != c) return false;
  }
  markAfter = WithSoundMark(chars.back(), 0xFF9E) != 0 || WithSoundMark(chars.back(), 0xFF9F) != 0;
  return true;
}

// Whether field holds needle somewhere not followed by a half-width sound mark.
bool HoldsWithoutMarkAfter(QByteArrayView field, QByteArrayView needle) {
  for (qsizetype at = field.indexOf(needle); at >= 0; at = field.indexOf(needle, at + 1)) {
    const QByteArrayView after = field.sliced(at + needle.size());
    if (!after.startsWith("\xEF\xBE\x9E") && !after.startsWith("\xEF\xBE\x9F")) return true;
  }
  return false;
}

}  // namespace

LineSearch::LineSearch(const SearchCriteria& criteria)
    : LineSearch(criteria, std::make_shared<const KeywordPrefilter>(criteria)) {}

LineSearch::LineSearch(const SearchCriteria& criteria,
                       std::shared_ptr<const KeywordPrefilter> prefilter)
    : matcher_(criteria),
      prefilter_(std::move(prefilter)),
      // For the partial mode, where any occurrence is a match.
      literalFirst_(criteria.CompareFolded && criteria.Match == MatchMode::Partial &&
                    FoundAsItIsWhenFolded(matcher_.Needle(), markAfter_)),
      fields_(criteria.Fields),
      // Without a match mode only empty fields match, and only an empty keyword.
      nothing_((!criteria.Keyword.isEmpty() &&
                (criteria.Match < MatchMode::Exact || criteria.Match > MatchMode::Partial)) ||
               std::none_of(criteria.Fields.begin(), criteria.Fields.end(),
                            [](bool on) { return on; })) {}

bool LineSearch::Matches(QByteArrayView rawLine) {
  if (nothing_) return false;
  if (!SplitDbLine(rawLine, views_, storage_, &direct_)) return false;
  if (literalFirst_) {
    // A field that holds the folded keyword as it is holds it after folding too: the
    // keyword's characters are all left as they are by folding, and none of them can be
    // taken into a composition (only half-width letters and sound marks are) but a last
    // katakana letter with a half-width mark behind it. Fields where it stands only so are
    // folded below.
    for (int k = 0; k < kDbFieldCount; ++k) {
      if (!fields_[k]) continue;
      if (markAfter_ ? HoldsWithoutMarkAfter(views_[k], matcher_.Needle())
                     : matcher_.FieldMatches(views_[k]))  // the partial mode's test
        return true;
    }
  }
  for (int k = 0; k < kDbFieldCount; ++k) {
    if (!fields_[k]) continue;
    if (matcher_.UsesFoldedText()) {
      scratch_.clear();
      AppendFoldedUtf8(views_[k], scratch_);
      if (matcher_.FieldMatches(QByteArrayView(scratch_.data(), static_cast<qsizetype>(scratch_.size()))))
        return true;
    } else if (matcher_.FieldMatches(views_[k])) {
      return true;
    }
  }
  return false;
}

void LineSearch::AppendOutput(QByteArrayView rawLine, QByteArray& out) {
  if (direct_ && kFileTextIsUtf8) {
    // The line is its fields' UTF-8 joined by TABs, none of them escaped: as it is.
    out.append(WithoutLeadingMark(rawLine));
    out.append('\n');
    return;
  }
  QString line;
  for (int k = 0; k < kDbFieldCount; ++k) {
    if (k > 0) line += QLatin1Char('\t');
    QString field = ReplaceLineBreaks(TextOfUtf8Field(views_[k]));
    line += CleanField(field);
  }
  out.append(ToFileText(line));
  out.append('\n');
}

// ---- the file in parts -------------------------------------------------------------------

}  // namespace norvik
