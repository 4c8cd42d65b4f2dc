// The keyword prefilter: the raw bytes a line must hold to be worth decoding and folding.
#include "search/keywordprefilter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <tuple>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define NORVIK_STREAM_SSE2 1
#endif

#include "common/codepage.h"
#include "search/textfold.h"

namespace norvik {
namespace {

// The most probes one search looks for at once (a window of one or two characters of a
// keyword needs far fewer: a letter has at most four forms besides itself).
constexpr std::size_t kMaxProbes = 24;

std::string Utf8Of(char32_t cp) {
  std::string out;
  AppendUtf8(cp, out);
  return out;
}

bool IsLowerAscii(char32_t c) { return c >= 'a' && c <= 'z'; }

// Appends the bytes a field's text is stored as in a line: a TAB after a backslash. mask
// gets 0x20 for a letter that may stand in either case.
void AppendStored(std::string_view utf8, bool eitherCase, QByteArray& bytes, QByteArray& mask) {
  for (const char c : utf8) {
    if (c == '\t') {
      bytes.append('\\');
      mask.append('\0');
    }
    bytes.append(c);
    mask.append(eitherCase && IsLowerAscii(static_cast<unsigned char>(c)) ? '\x20' : '\0');
  }
}

KeywordPrefilter::Probe StoredProbe(std::string_view utf8, bool eitherCase) {
  KeywordPrefilter::Probe probe;
  AppendStored(utf8, eitherCase, probe.Bytes, probe.CaseMask);
  return probe;
}

bool ProbeAt(const KeywordPrefilter::Probe& probe, const char* at) {
  const qsizetype n = probe.Bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (static_cast<char>(at[i] | probe.CaseMask[i]) != probe.Bytes[i]) return false;
  }
  return true;
}

// A rough share of the places in collection text that hold byte b (a letter in either case
// where caseMask is set): spaces and TABs, the lead bytes of kana and common ideographs and
// the second bytes of kana are everywhere; letters as often as in English text (and the
// m, p and 3 of every ".mp3"); the other bytes of multi-byte characters are spread over
// many values.
double ByteShare(unsigned char b, char caseMask) {
  static constexpr double kLetters[26] = {
      0.049, 0.009, 0.017, 0.026, 0.076, 0.013, 0.012, 0.037, 0.042, 0.0009, 0.0046, 0.024,
      0.040, 0.040, 0.045, 0.030, 0.0006, 0.036, 0.038, 0.055, 0.017, 0.0059, 0.014, 0.0009,
      0.012, 0.0004};
  if (b >= 'a' && b <= 'z') return kLetters[b - 'a'] * (caseMask != 0 ? 1.0 : 0.8);
  if (b >= 'A' && b <= 'Z') return kLetters[b - 'A'] * 0.2;
  if (b == ' ') return 0.12;
  if (b == '\t' || b == '/' || b == '\\') return 0.03;
  if (b == '3') return 0.015;
  if (b >= '0' && b <= '9') return 0.006;
  if (b == '.') return 0.012;
  if (b < 0x80) return 0.002;
  if (b == 0xE3) return 0.10;
  if (b >= 0xE4 && b <= 0xE9) return 0.03;
  if (b >= 0x80 && b <= 0x83) return 0.06;
  if (b <= 0xBF) return 0.008;
  if (b == 0xEF) return 0.006;
  return 0.002;
}

double ShareAt(const KeywordPrefilter::Probe& probe, qsizetype i) {
  return ByteShare(static_cast<unsigned char>(probe.Bytes[i]), probe.CaseMask[i]);
}

// The place of the rarest byte of a probe (the first of equals).
qsizetype RarestAt(const KeywordPrefilter::Probe& probe) {
  qsizetype a = 0;
  for (qsizetype i = 1; i < probe.Bytes.size(); ++i) {
    if (ShareAt(probe, i) < ShareAt(probe, a)) a = i;
  }
  return a;
}

// The place of the rarest byte but the one at a (the last of equals); a for one byte.
qsizetype SecondRarestAt(const KeywordPrefilter::Probe& probe, qsizetype a) {
  const qsizetype m = probe.Bytes.size();
  if (m == 1) return 0;
  qsizetype b = a == m - 1 ? 0 : m - 1;
  for (qsizetype i = m - 1; i >= 0; --i) {
    if (i != a && ShareAt(probe, i) < ShareAt(probe, b)) b = i;
  }
  return b;
}

bool LineHolds(QByteArrayView line, const KeywordPrefilter::Probe& probe) {
  const qsizetype n = probe.Bytes.size();
  if (line.size() < n) return false;
  const char* p = line.data();
  const char* last = line.data() + line.size() - n;  // the last place a probe can begin
  const qsizetype r = probe.Rarest;
  if (probe.CaseMask[r] == 0) {
    // Candidates by the rarest byte: where it stands r bytes into the probe.
    while (p <= last) {
      const void* hit = std::memchr(p + r, probe.Bytes[r], static_cast<std::size_t>(last - p + 1));
      if (hit == nullptr) return false;
      p = static_cast<const char*>(hit) - r;
      if (ProbeAt(probe, p)) return true;
      ++p;
    }
    return false;
  }
  const char first = probe.Bytes[0];
  const char firstMask = probe.CaseMask[0];
  for (; p <= last; ++p) {
    if (static_cast<char>(*p | firstMask) == first && ProbeAt(probe, p)) return true;
  }
  return false;
}

// The ways of writing one character of the folded keyword in a line.
struct CharForms {
  // Besides the character itself and, for a letter, its capital: every character that
  // folds to it, and every character that folds to a katakana letter which a sound mark
  // behind it turns into the character (only that first character: "ｶ" of "ｶﾞ" for ガ).
  std::vector<std::string> Others;
  // The same with the sound mark kept ("ｶﾞ"): what stands in a line for the character.
  std::vector<std::string> Whole;
};

// Every fold source, sorted by what it stands for: made once for the Basic Multilingual
// Plane and once, when a keyword needs it, for the planes beyond (folding keeps their
// characters there).
std::vector<FoldSource> SortedFoldSources(char32_t first, char32_t last) {
  std::vector<FoldSource> list = FoldSourcesIn(first, last);
  std::stable_sort(list.begin(), list.end(),
                   [](const FoldSource& a, const FoldSource& b) { return a.Target < b.Target; });
  return list;
}

// The list that holds target's sources.
const std::vector<FoldSource>& SourcesOf(char32_t target) {
  static const std::vector<FoldSource> plane = SortedFoldSources(0, 0xFFFF);
  if (target < 0x10000) return plane;
  static const std::vector<FoldSource> beyond = SortedFoldSources(0x10000, 0x10FFFF);
  return beyond;
}

// The forms of each target character.
std::vector<CharForms> OtherForms(const std::vector<char32_t>& targets) {
  std::vector<CharForms> forms(targets.size());
  for (std::size_t t = 0; t < targets.size(); ++t) {
    const char32_t target = targets[t];
    const std::vector<FoldSource>& list = SourcesOf(target);
    const auto range =
        std::equal_range(list.begin(), list.end(), FoldSource{target, 0, 0},
                         [](const FoldSource& a, const FoldSource& b) { return a.Target < b.Target; });
    CharForms& f = forms[t];
    for (auto it = range.first; it != range.second; ++it) {
      if (IsLowerAscii(target) && it->From == target - 0x20) continue;  // the capital: a case mask
      const std::string u = Utf8Of(it->From);
      if (std::find(f.Others.begin(), f.Others.end(), u) == f.Others.end()) f.Others.push_back(u);
      f.Whole.push_back(it->Mark == 0 ? u : u + Utf8Of(it->Mark));
    }
  }
  return forms;
}

// A rough share of the characters of collection text that are c (a letter in either case):
// for the choice of what to look for.
double CharShare(char32_t c) {
  if (c < 0x80) return ByteShare(static_cast<unsigned char>(c), IsLowerAscii(c) ? 0x20 : 0);
  if (c >= 0x3040 && c <= 0x30FF) return 0.01;   // kana
  if (c >= 0x4E00 && c <= 0x9FFF) return 0.001;  // ideographs
  if (c >= 0xFF01 && c <= 0xFF9F) return 0.00005;  // full width, half-width katakana
  return 0.0003;
}

// The forms of a character at least this common are paired with the next character's.
constexpr double kCommonShare = 0.001;

// The bytes of the first character of utf8 (a rare form alone, its sound mark left out).
std::size_t FirstCharBytes(std::string_view utf8) {
  std::size_t n = 1;
  while (n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) ++n;
  return n;
}

double ShareOf(std::string_view utf8) {
  std::vector<char32_t> chars;
  DecodeUtf8(utf8, chars);
  double share = 1;
  for (const char32_t c : chars) share *= CharShare(c);
  return share;
}

}  // namespace

// ---- prefilter ---------------------------------------------------------------------------

KeywordPrefilter::KeywordPrefilter(const SearchCriteria& criteria) {
  if (!kFileTextIsUtf8 || criteria.Keyword.isEmpty()) return;
  // The keyword as the row test compares it.
  const QByteArray needle = RowMatcher(criteria).Needle();
  std::vector<char32_t> chars;
  if (!DecodeUtf8(std::string_view(needle.constData(), static_cast<std::size_t>(needle.size())),
              chars) ||
      chars.empty())
    return;
  // U+FFFD also stands for bytes that are not UTF-8, which no probe can name: the probes
  // come from the other characters.
  const auto known = [&](char32_t c) {
    return c != 0xFFFD && (!criteria.CompareFolded || FoldCodePoint(c) == c);
  };

  if (!criteria.CompareFolded) {
    // The longest run of the keyword without U+FFFD, as the line stores it.
    std::size_t bestFrom = 0, bestLength = 0;
    for (std::size_t i = 0; i < chars.size();) {
      std::size_t j = i;
      while (j < chars.size() && known(chars[j])) ++j;
      if (j - i > bestLength) {
        bestFrom = i;
        bestLength = j - i;
      }
      i = j + 1;
    }
    if (bestLength == 0) return;
    std::string run;
    for (std::size_t i = bestFrom; i < bestFrom + bestLength; ++i) AppendUtf8(chars[i], run);
    probes_.push_back(StoredProbe(run, false));
    MakeGroups();
    return;
  }

  // Every character of the folded keyword with its ways of being written: itself (a letter
  // in either case) first.
  std::vector<char32_t> targets;
  for (const char32_t c : chars) {
    if (known(c) && std::find(targets.begin(), targets.end(), c) == targets.end())
      targets.push_back(c);
  }
  if (targets.empty()) return;
  const std::vector<CharForms> others = OtherForms(targets);
  for (std::size_t t = 0; t < targets.size(); ++t) {
    std::vector<Probe> forms{StoredProbe(Utf8Of(targets[t]), true)};
    for (const std::string& o : others[t].Others) forms.push_back(StoredProbe(o, false));
    forms_.push_back(std::move(forms));
  }
  const auto indexOf = [&](char32_t c) {
    return static_cast<std::size_t>(std::find(targets.begin(), targets.end(), c) - targets.begin());
  };

  // A line that holds the keyword holds each of its characters side by side in one of its
  // forms. The probes are taken from one character; or from two or more side by side as
  // they are (capitals allowed) and every other form of each alone; or from two side by
  // side, every pairing of their common forms and their rare forms alone (a line holds the
  // pair in two common forms, or one of them in a rare one). Of all these sets the one that costs least
  // to look for is taken: each probe group is a few instructions per sixteen bytes, each
  // place a probe's two tested bytes meet is a candidate to compare, each place it stands
  // whole a line to test.
  double bestCost = 0;
  const auto consider = [&](std::vector<std::pair<std::string, bool>> texts) {
    // texts: a probe's text and whether a letter of it may stand in either case.
    std::vector<Probe> set;
    double hits = 0;
    for (const auto& [text, eitherCase] : texts) {
      Probe probe = StoredProbe(text, eitherCase);
      if (std::any_of(set.begin(), set.end(),
                      [&](const Probe& p) { return p.Bytes == probe.Bytes; }))
        continue;
      hits += ShareOf(text);
      set.push_back(std::move(probe));
    }
    if (set.empty() || set.size() > kMaxProbes) return;
    std::vector<std::tuple<qsizetype, char, char, qsizetype>> keys;  // as MakeGroups groups them
    double candidates = 0;
    for (const Probe& probe : set) {
      const qsizetype a = RarestAt(probe);
      const qsizetype b = SecondRarestAt(probe, a);
      const auto key = std::make_tuple(a, probe.Bytes[a], probe.CaseMask[a], b);
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
      candidates += ShareAt(probe, a) * (a == b ? 1.0 : ShareAt(probe, b));
    }
    // (The bytes of one character come together: they meet at least as often as it stands.)
    candidates = std::max(candidates, hits);
    const double cost = double(keys.size()) + 16.0 * (20.0 * candidates + 200.0 * hits);
    if (probes_.empty() || cost < bestCost) {
      bestCost = cost;
      probes_ = std::move(set);
    }
  };
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!known(chars[i])) continue;
    const CharForms& first = others[indexOf(chars[i])];
    const std::string one = Utf8Of(chars[i]);
    std::vector<std::pair<std::string, bool>> single{{one, true}};
    for (const std::string& o : first.Others) single.emplace_back(o, false);
    consider(single);
    if (i + 1 >= chars.size() || !known(chars[i + 1])) continue;
    const CharForms& second = others[indexOf(chars[i + 1])];
    const std::string two = Utf8Of(chars[i + 1]);
    // The characters from i on as they are, and every other form of each alone: two of
    // them, or more (the two rarest bytes are the ones tested; the rest only compared).
    std::vector<std::pair<std::string, bool>> side{{one, true}};
    for (const std::string& o : first.Others) side.emplace_back(o, false);
    for (std::size_t j = i + 1; j < chars.size() && known(chars[j]); ++j) {
      side[0].first += Utf8Of(chars[j]);
      for (const std::string& o : others[indexOf(chars[j])].Others) side.emplace_back(o, false);
      if (side.size() > kMaxProbes) break;
      consider(side);
    }
    // Every pairing of the two characters' common forms, and their rare forms alone.
    std::vector<std::pair<std::string, bool>> pairs;
    std::vector<std::pair<std::string, bool>> firstForms{{one, true}};
    std::vector<std::pair<std::string, bool>> secondForms{{two, true}};
    for (const auto& [forms, into] :
         {std::pair{&first, &firstForms}, std::pair{&second, &secondForms}}) {
      for (std::size_t k = 0; k < forms->Whole.size(); ++k) {
        if (ShareOf(forms->Whole[k]) >= kCommonShare) {
          into->emplace_back(forms->Whole[k], false);
        } else {
          pairs.emplace_back(forms->Whole[k].substr(0, FirstCharBytes(forms->Whole[k])), false);
        }
      }
    }
    if (firstForms.size() * secondForms.size() * 3 + pairs.size() > kMaxProbes) continue;
    for (const auto& [x, xCase] : firstForms) {
      for (const auto& [y, yCase] : secondForms) {
        if (xCase && yCase) {
          pairs.emplace_back(x + y, true);  // a case mask over both
          continue;
        }
        // StoredProbe masks all letters or none: a letter as it is is paired in both cases.
        pairs.emplace_back(x + y, false);
        if (xCase && IsLowerAscii(static_cast<unsigned char>(x[0])))
          pairs.emplace_back(std::string(1, static_cast<char>(x[0] - 0x20)) + y, false);
        if (yCase && IsLowerAscii(static_cast<unsigned char>(y[0])))
          pairs.emplace_back(x + std::string(1, static_cast<char>(y[0] - 0x20)), false);
      }
    }
    consider(pairs);
  }
  MakeGroups();
}

void KeywordPrefilter::MakeGroups() {
  for (Probe& probe : probes_) probe.Rarest = RarestAt(probe);
  for (auto& forms : forms_) {
    for (Probe& probe : forms) probe.Rarest = RarestAt(probe);
  }
  groups_.clear();
  longest_ = 0;
  for (const Probe& probe : probes_) longest_ = std::max(longest_, probe.Bytes.size());
  for (const Probe& probe : probes_) {
    // The two rarest bytes of the probe are the ones tested sixteen positions at a time.
    const qsizetype a = probe.Rarest;
    const qsizetype b = SecondRarestAt(probe, a);
    ProbeGroup* group = nullptr;
    for (ProbeGroup& g : groups_) {
      if (g.FirstAt == a && g.First == probe.Bytes[a] && g.FirstMask == probe.CaseMask[a] &&
          g.LastAt == b)
        group = &g;
    }
    if (group == nullptr) {
      // In one block of sixteen bytes out of six or more.
      const bool often = 16 * ShareAt(probe, a) > 0.15;
      groups_.push_back(ProbeGroup{a, probe.Bytes[a], probe.CaseMask[a], b, often, {}, {}});
      group = &groups_.back();
    }
    group->Lasts.push_back(probe.Bytes[b]);
    group->LastMasks.push_back(probe.CaseMask[b]);
  }
  patterns_.clear();
  const auto pattern = [&](char c) {
    std::array<char, 16> repeated;
    repeated.fill(c);
    patterns_.push_back(repeated);
  };
  for (ProbeGroup& g : groups_) {
    g.Patterns = patterns_.size();
    pattern(g.First);
    pattern(g.FirstMask);
    for (std::size_t j = 0; j < g.Lasts.size(); ++j) {
      pattern(g.Lasts[j]);
      pattern(g.LastMasks[j]);
    }
  }
}

const char* KeywordPrefilter::Find(const char* p, const char* end) const {
#ifdef NORVIK_STREAM_SSE2
  // Thirty-two start positions at a time, in two blocks of sixteen (the groups' loop and
  // its loads once for both): a candidate has two of a probe's bytes in place (a letter in
  // either case); only candidates are compared in full. Probes that share the first of the
  // two are tested together, the second only when the first occurs in the blocks at all.
  const auto pattern = [this](std::size_t k) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(patterns_[k].data()));
  };
  const auto load = [](const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  while (end - p >= 32 + longest_ - 1) {
    std::uint32_t mask = 0;
    for (const ProbeGroup& g : groups_) {
      const __m128i first = pattern(g.Patterns);
      const __m128i firstMask = pattern(g.Patterns + 1);
      const __m128i hit0 = _mm_cmpeq_epi8(_mm_or_si128(load(p + g.FirstAt), firstMask), first);
      const __m128i hit1 =
          _mm_cmpeq_epi8(_mm_or_si128(load(p + 16 + g.FirstAt), firstMask), first);
      // A branch taken half the time costs more than the test it saves.
      if (!g.Often && _mm_movemask_epi8(_mm_or_si128(hit0, hit1)) == 0) continue;
      const __m128i b0 = load(p + g.LastAt);
      const __m128i b1 = load(p + 16 + g.LastAt);
      __m128i last0 = _mm_setzero_si128();
      __m128i last1 = _mm_setzero_si128();
      const std::size_t count = g.Lasts.size();
      for (std::size_t j = 0; j < count; ++j) {
        const std::size_t k = g.Patterns + 2 + 2 * j;
        const __m128i lastByte = pattern(k);
        const __m128i lastMask = pattern(k + 1);
        last0 = _mm_or_si128(last0, _mm_cmpeq_epi8(_mm_or_si128(b0, lastMask), lastByte));
        last1 = _mm_or_si128(last1, _mm_cmpeq_epi8(_mm_or_si128(b1, lastMask), lastByte));
      }
      mask |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(hit0, last0))) |
              (static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(hit1, last1))) << 16);
    }
    while (mask != 0) {
      const char* at = p + std::countr_zero(mask);
      for (const Probe& probe : probes_) {
        if (ProbeAt(probe, at)) return at;
      }
      mask &= mask - 1;
    }
    p += 32;
  }
#endif
  for (; p < end; ++p) {
    for (const Probe& probe : probes_) {
      if (end - p >= probe.Bytes.size() && ProbeAt(probe, p)) return p;
    }
  }
  return end;
}

bool KeywordPrefilter::MayMatch(QByteArrayView line) const {
  for (const auto& forms : forms_) {
    bool held = false;
    for (const Probe& probe : forms) {
      if (LineHolds(line, probe)) {
        held = true;
        break;
      }
    }
    if (!held) return false;
  }
  return true;
}

}  // namespace norvik
