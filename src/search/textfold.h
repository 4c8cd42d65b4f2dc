// Text folding for the width-insensitive search: two texts are equal under text comparison
// when their folded forms are equal byte for byte.
//
// Folding, in this order, for every character:
//   width  full-width ASCII (U+FF01..U+FF5E) to ASCII; the ideographic space to a space;
//          half-width katakana (U+FF61..U+FF9F) to full-width, a half-width letter followed
//          by the half-width voiced or semi-voiced mark composed into one letter (ｶﾞ -> ガ);
//          a full-width kana letter followed by such a mark as well (カﾞ, かﾞ -> ガ)
//   case   simple Unicode case folding (QChar::toCaseFolded)
//   kana   hiragana to katakana (ゝゞ included)
// Folding works on UTF-8 so the search can keep one folded byte buffer per column.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

namespace norvik {

// Appends the folded form of utf8 to out. Bytes that are not valid UTF-8 are copied as they
// are, so a damaged field still compares equal to itself.
void AppendFoldedUtf8(QByteArrayView utf8, std::string& out);

// The folded form of utf8.
QByteArray FoldUtf8(QByteArrayView utf8);

// The folded form of text (through UTF-8).
QString FoldText(QStringView text);

// The folded form of one character standing alone (width, case, kana), before any
// composition with a sound mark behind it.
char32_t FoldCodePoint(char32_t cp);

// The katakana letter that folding makes of the folded letter followed by the half-width
// voiced (U+FF9E) or semi-voiced (U+FF9F) mark; 0 when the two stay apart.
char32_t WithSoundMark(char32_t letter, char32_t mark);

// A way of writing a character that folding turns into Target: the character From alone,
// or From followed by the half-width sound mark Mark where Mark is not 0 (ｶ and ﾞ for ガ).
struct FoldSource {
  char32_t Target;
  char32_t From;
  char32_t Mark;
};

// Every fold source whose From lies in [first, last] and differs from its Target or has a
// mark, in the order of From (the inverse of folding, for the search's prefilter).
std::vector<FoldSource> FoldSourcesIn(char32_t first, char32_t last);

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(char32_t cp, std::string& out);

// The code points of valid UTF-8 into out; false when it is not valid.
bool DecodeUtf8(std::string_view utf8, std::vector<char32_t>& out);

}  // namespace norvik
