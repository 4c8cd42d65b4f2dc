// Case, width and kana folding on UTF-8.
#include "search/textfold.h"

#include "common/codepage.h"

#include <QChar>

#include <array>
#include <cstdint>

namespace norvik {
namespace {

// Full-width forms of U+FF61..U+FF9F (half-width CJK punctuation and katakana).
constexpr std::array<char16_t, 0xFF9F - 0xFF61 + 1> kHalfWidthKana = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3,  // FF61..FF68
    0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC,  // FF69..FF70
    0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF,  // FF71..FF78
    0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF,  // FF79..FF80
    0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD,  // FF81..FF88
    0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF,  // FF89..FF90
    0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9, 0x30EA,  // FF91..FF98
    0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,          // FF99..FF9F
};

constexpr char32_t kHalfVoiced = 0xFF9E;
constexpr char32_t kHalfSemiVoiced = 0xFF9F;

// The letter that full-width katakana base takes with a voiced mark; 0 when none.
char32_t Voiced(char32_t base) {
  if ((base >= 0x30AB && base <= 0x30C2 && (base - 0x30AB) % 2 == 0) ||  // カ..ヂ row
      base == 0x30C4 || base == 0x30C6 || base == 0x30C8 ||               // ツ テ ト
      (base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0)) {   // ハ ヒ フ ヘ ホ
    return base + 1;
  }
  switch (base) {
    case 0x30A6: return 0x30F4;  // ウ -> ヴ
    case 0x30EF: return 0x30F7;  // ワ -> ヷ
    case 0x30F2: return 0x30FA;  // ヲ -> ヺ
    case 0x30F0: return 0x30F8;  // ヰ -> ヸ
    case 0x30F1: return 0x30F9;  // ヱ -> ヹ
    case 0x30FD: return 0x30FE;  // ヽ -> ヾ
    default: return 0;
  }
}

// The letter that full-width katakana base takes with a semi-voiced mark; 0 when none.
char32_t SemiVoiced(char32_t base) {
  if (base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0) return base + 2;
  return 0;
}

// Full-width katakana that a voiced or semi-voiced mark may follow.
bool IsKatakanaLetter(char32_t cp) { return cp >= 0x30A1 && cp <= 0x30FD; }

// When a half-width voiced or semi-voiced mark stands at p[i] and full-width katakana base
// has a letter with that mark: that letter, the mark consumed (i moves past it). Else base.
char32_t TakeHalfWidthMark(char32_t base, const unsigned char* p, qsizetype n, qsizetype& i) {
  char32_t mark = 0;
  if (i < n && p[i] == 0xEF && DecodeUtf8Sequence(p, n, i, mark) == 3 &&
      (mark == kHalfVoiced || mark == kHalfSemiVoiced)) {
    const char32_t composed = mark == kHalfVoiced ? Voiced(base) : SemiVoiced(base);
    if (composed != 0) {
      i += 3;
      return composed;
    }
  }
  return base;
}


// Katakana, CJK punctuation but the ideographic space, and the CJK ideographs: no case,
// width or kana form to fold, and the bulk of Japanese text.
bool IsUnchangedByFolding(char32_t cp) {
  return (cp >= 0x3001 && cp <= 0x303F) || (cp >= 0x30A0 && cp <= 0x30FF) ||
         (cp >= 0x3100 && cp <= 0x9FFF);
}

char32_t FoldCaseAndKana(char32_t cp) {
  cp = QChar::toCaseFolded(cp);
  if ((cp >= 0x3041 && cp <= 0x3096) || cp == 0x309D || cp == 0x309E) cp += 0x60;
  return cp;
}

}  // namespace

char32_t FoldCodePoint(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp;
  if (IsUnchangedByFolding(cp)) return cp;
  if (cp >= 0xFF01 && cp <= 0xFF5E) {
    cp -= 0xFEE0;
  } else if (cp == 0x3000) {
    cp = 0x20;
  } else if (cp >= 0xFF61 && cp <= 0xFF9F) {
    cp = kHalfWidthKana[cp - 0xFF61];
  }
  return FoldCaseAndKana(cp);
}

char32_t WithSoundMark(char32_t letter, char32_t mark) {
  if (!IsKatakanaLetter(letter)) return 0;
  if (mark == kHalfVoiced) return Voiced(letter);
  if (mark == kHalfSemiVoiced) return SemiVoiced(letter);
  return 0;
}

std::vector<FoldSource> FoldSourcesIn(char32_t first, char32_t last) {
  std::vector<FoldSource> list;
  const auto marks = [&](char32_t from, char32_t folded) {
    for (const char32_t mark : {kHalfVoiced, kHalfSemiVoiced}) {
      if (const char32_t composed = WithSoundMark(folded, mark); composed != 0)
        list.push_back({composed, from, mark});
    }
  };
  for (char32_t cp = first; cp <= last; ++cp) {
    // Runs that folding leaves as they are and that hold no katakana letter are stepped
    // over whole: the surrogates, the ideographs and CJK punctuation, the Hangul syllables
    // and the private use area (Unicode keeps the case folding of an assigned character
    // stable, and these have none).
    char32_t runEnd = 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) runEnd = 0xDFFF;
    else if (cp >= 0x3001 && cp <= 0x303F) runEnd = 0x303F;
    else if (cp >= 0x3100 && cp <= 0x9FFF) runEnd = 0x9FFF;
    else if (cp >= 0xAC00 && cp <= 0xD7A3) runEnd = 0xD7A3;
    else if (cp >= 0xE000 && cp <= 0xF8FF) runEnd = 0xF8FF;
    if (runEnd != 0) {
      cp = runEnd;
      continue;
    }
    const char32_t folded = FoldCodePoint(cp);
    if (folded != cp) list.push_back({folded, cp, 0});
    if (IsKatakanaLetter(folded)) marks(cp, folded);
  }
  return list;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendFoldedUtf8(QByteArrayView utf8, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const qsizetype n = utf8.size();
  qsizetype i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      // Much of a collection's text is ASCII: fold a whole run without decoding.
      qsizetype j = i + 1;
      while (j < n && p[j] < 0x80) ++j;
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(j - i));
      char* d = out.data() + at;
      for (qsizetype k = i; k < j; ++k) {
        const unsigned char b = p[k];
        *d++ = static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
      }
      i = j;
      continue;
    }
    char32_t cp = 0;
    const int len = DecodeUtf8Sequence(p, n, i, cp);
    if (len == 0) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (IsUnchangedByFolding(cp)) {
      // A full-width letter with a half-width mark (カﾞ) folds like ｶﾞ and ガ.
      qsizetype next = i + len;
      const char32_t composed = IsKatakanaLetter(cp) ? TakeHalfWidthMark(cp, p, n, next) : cp;
      if (composed != cp) {
        AppendUtf8(composed, out);
      } else {
        out.append(reinterpret_cast<const char*>(p + i), static_cast<std::size_t>(len));
      }
      i = next;
      continue;
    }
    i += len;
    cp = FoldCodePoint(cp);
    // A katakana letter, half-width (ｶﾞ), full-width (カﾞ) or from hiragana (かﾞ), takes a
    // half-width sound mark behind it.
    if (IsKatakanaLetter(cp)) cp = TakeHalfWidthMark(cp, p, n, i);
    AppendUtf8(cp, out);
  }
}

QByteArray FoldUtf8(QByteArrayView utf8) {
  std::string out;
  out.reserve(static_cast<size_t>(utf8.size()));
  AppendFoldedUtf8(utf8, out);
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QString FoldText(QStringView text) { return QString::fromUtf8(FoldUtf8(text.toUtf8())); }

// The code points of valid UTF-8; false when it is not valid.
bool DecodeUtf8(std::string_view utf8, std::vector<char32_t>& out) {
  out.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto n = static_cast<qsizetype>(utf8.size());
  for (qsizetype i = 0; i < n;) {
    if (p[i] < 0x80) {
      out.push_back(p[i]);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const int len = DecodeUtf8Sequence(p, n, i, cp);
    if (len == 0) return false;
    out.push_back(cp);
    i += len;
  }
  return true;
}

}  // namespace norvik
