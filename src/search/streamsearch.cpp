// The search over the raw database file: prefilter, line test, parts over threads.
#include "search/streamsearch.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <set>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define NORVIK_STREAM_SSE2 1
#endif

#include "common/codepage.h"
#include "db/dbfile.h"
#include "search/dbparts.h"
#include "search/textfold.h"
#include "search/workerthread.h"

namespace norvik {
namespace {

// The prefilter gives up on keywords that would need more probes than this.
constexpr std::size_t kMaxProbes = 16;
constexpr qint64 kDefaultPartBytes = qint64(8) << 20;
constexpr qint64 kReadBlock = qint64(1) << 20;

std::string Utf8Of(char32_t cp) {
  std::string out;
  AppendUtf8(cp, out);
  return out;
}

// The code points of valid UTF-8; false when it is not valid.
bool Decode(std::string_view utf8, std::vector<char32_t>& out) {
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

bool IsLowerAscii(char32_t c) { return c >= 'a' && c <= 'z'; }

KeywordPrefilter::Probe PlainProbe(std::string_view utf8) {
  KeywordPrefilter::Probe probe;
  probe.Bytes = QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
  probe.CaseMask = QByteArray(probe.Bytes.size(), '\0');
  for (qsizetype i = 0; i < probe.Bytes.size(); ++i) {
    if (IsLowerAscii(static_cast<unsigned char>(probe.Bytes[i]))) probe.CaseMask[i] = 0x20;
  }
  return probe;
}

KeywordPrefilter::Probe ExactProbe(std::string_view utf8) {
  KeywordPrefilter::Probe probe;
  probe.Bytes = QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
  probe.CaseMask = QByteArray(probe.Bytes.size(), '\0');
  return probe;
}

bool ProbeAt(const KeywordPrefilter::Probe& probe, const char* at) {
  const qsizetype n = probe.Bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (static_cast<char>(at[i] | probe.CaseMask[i]) != probe.Bytes[i]) return false;
  }
  return true;
}

// A rough rank of how rare a byte is in collection text (higher: rarer): spaces, the lead
// bytes of kana and common ideographs and the second bytes of kana are everywhere; letters
// are frequent; the other bytes of multi-byte characters are spread over many values.
int Rarity(unsigned char b, char caseMask) {
  if (b == ' ') return 0;
  if ((b >= 0xE3 && b <= 0xE9) || (b >= 0x80 && b <= 0x83)) return 2;
  if (caseMask != 0 || (b >= 'a' && b <= 'z')) return 4;
  return 6;
}

// The place of the rarest byte of a probe (the first of equals).
qsizetype RarestAt(const KeywordPrefilter::Probe& probe) {
  qsizetype a = 0;
  for (qsizetype i = 1; i < probe.Bytes.size(); ++i) {
    if (Rarity(static_cast<unsigned char>(probe.Bytes[i]), probe.CaseMask[i]) >
        Rarity(static_cast<unsigned char>(probe.Bytes[a]), probe.CaseMask[a]))
      a = i;
  }
  return a;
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

int ProbeCost(const std::vector<KeywordPrefilter::Probe>& probes) {
  int cost = 0;
  for (const auto& p : probes) cost += p.Bytes.size() == 1 ? 20 : 1;
  return cost;
}

// Every character of the Basic Multilingual Plane that folding changes, under each character
// of its folded form, sorted by the latter; and each half-width letter under the letter it
// composes to with a following sound mark. Made once (folding all 63,000 characters takes a
// few milliseconds). Characters beyond the plane are not folded into it.
const std::vector<std::pair<char32_t, std::string>>& FoldSources() {
  static const std::vector<std::pair<char32_t, std::string>> sources = [] {
    std::vector<std::pair<char32_t, std::string>> list;
    std::string out;
    std::vector<char32_t> decoded;
    const auto note = [&](const std::string& from) {
      if (!Decode(out, decoded)) return;
      for (const char32_t t : decoded) list.emplace_back(t, from);
    };
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      const std::string u = Utf8Of(cp);
      out.clear();
      AppendFoldedUtf8(QByteArrayView(u.data(), static_cast<qsizetype>(u.size())), out);
      if (out != u) note(u);
    }
    for (char32_t letter = 0xFF61; letter <= 0xFF9F; ++letter) {
      for (const char32_t mark : {char32_t(0xFF9E), char32_t(0xFF9F)}) {
        const std::string u = Utf8Of(letter) + Utf8Of(mark);
        out.clear();
        AppendFoldedUtf8(QByteArrayView(u.data(), static_cast<qsizetype>(u.size())), out);
        note(Utf8Of(letter));
      }
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    return list;
  }();
  return sources;
}

}  // namespace

// ---- prefilter ---------------------------------------------------------------------------

KeywordPrefilter::KeywordPrefilter(const SearchCriteria& criteria) {
  if (!kFileTextIsUtf8 || criteria.Keyword.isEmpty()) return;
  const QByteArray keyword = criteria.Keyword.toUtf8();
  // A lone surrogate does not survive the way to the file; U+FFFD also stands for bytes
  // that are not UTF-8, which no probe can name.
  if (ToFileText(criteria.Keyword) != keyword || criteria.Keyword.contains(QChar(0xFFFD))) return;
  if (!criteria.TextCompare) {
    probes_.push_back(ExactProbe(std::string_view(keyword.constData(), keyword.size())));
    MakeGroups();
    return;
  }

  std::string folded;
  AppendFoldedUtf8(keyword, folded);
  std::vector<char32_t> chars;
  if (!Decode(folded, chars) || chars.empty()) return;
  std::set<char32_t> targets;
  std::string out;
  for (const char32_t c : chars) {
    if (c >= 0x10000 || c == 0xFFFD) return;
    const std::string u = Utf8Of(c);
    out.clear();
    AppendFoldedUtf8(QByteArrayView(u.data(), static_cast<qsizetype>(u.size())), out);
    if (out != u) return;  // folding would change it again: no plain form to look for
    targets.insert(c);
  }

  // Every character that folds to a character of the keyword, other than the character
  // itself and (for a letter) its capital: its other forms.
  std::vector<std::vector<std::string>> others(targets.size());
  const auto& sources = FoldSources();
  std::size_t at = 0;
  for (const char32_t t : targets) {
    const auto range = std::equal_range(
        sources.begin(), sources.end(), std::make_pair(t, std::string()),
        [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto it = range.first; it != range.second; ++it) {
      std::vector<char32_t> from;
      if (IsLowerAscii(t) && Decode(it->second, from) && from.size() == 1 && from[0] == t - 0x20)
        continue;
      std::vector<std::string>& list = others[at];
      if (std::find(list.begin(), list.end(), it->second) == list.end()) list.push_back(it->second);
    }
    ++at;
  }

  // The ways of writing each character of the keyword.
  std::size_t i = 0;
  for (const char32_t t : targets) {
    std::vector<Probe> forms{PlainProbe(Utf8Of(t))};
    for (const std::string& o : others[i]) forms.push_back(ExactProbe(o));
    forms_.push_back(std::move(forms));
    ++i;
  }

  // Either the whole keyword as it is (capitals allowed) or one of the other forms of one
  // of its characters; or every form of one character. The cheaper set is searched.
  std::vector<Probe> whole{PlainProbe(folded)};
  for (const auto& forms : forms_) whole.insert(whole.end(), forms.begin() + 1, forms.end());
  std::vector<Probe> best = std::move(whole);
  for (const auto& forms : forms_) {
    if (ProbeCost(forms) < ProbeCost(best)) best = forms;
  }
  if (best.size() > kMaxProbes) {
    forms_.clear();
    return;
  }
  probes_ = std::move(best);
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
    const qsizetype m = probe.Bytes.size();
    const qsizetype a = probe.Rarest;
    qsizetype b = a == m - 1 ? 0 : m - 1;
    for (qsizetype i = m - 1; i >= 0; --i) {
      if (i != a && Rarity(static_cast<unsigned char>(probe.Bytes[i]), probe.CaseMask[i]) >
                        Rarity(static_cast<unsigned char>(probe.Bytes[b]), probe.CaseMask[b]))
        b = i;
    }
    if (m == 1) b = 0;
    ProbeGroup* group = nullptr;
    for (ProbeGroup& g : groups_) {
      if (g.FirstAt == a && g.First == probe.Bytes[a] && g.FirstMask == probe.CaseMask[a] &&
          g.LastAt == b)
        group = &g;
    }
    if (group == nullptr) {
      groups_.push_back(ProbeGroup{a, probe.Bytes[a], probe.CaseMask[a], b, {}, {}});
      group = &groups_.back();
    }
    group->Lasts.push_back(probe.Bytes[b]);
    group->LastMasks.push_back(probe.CaseMask[b]);
  }
}

const char* KeywordPrefilter::Find(const char* p, const char* end) const {
#ifdef NORVIK_STREAM_SSE2
  // Sixteen start positions at a time: a candidate has two of a probe's bytes in place (a
  // letter in either case); only candidates are compared in full. Probes that share the
  // first of the two are tested together, the second only when the first occurs in the
  // block at all.
  struct Group {
    qsizetype firstAt;
    __m128i first;
    __m128i firstMask;
    qsizetype lastAt;
    int count;
    __m128i last[kMaxProbes];
    __m128i lastMask[kMaxProbes];
  };
  Group groups[kMaxProbes];
  const int groupCount = static_cast<int>(groups_.size());
  for (int i = 0; i < groupCount; ++i) {
    const ProbeGroup& source = groups_[static_cast<std::size_t>(i)];
    Group& g = groups[i];
    g.firstAt = source.FirstAt;
    g.first = _mm_set1_epi8(source.First);
    g.firstMask = _mm_set1_epi8(source.FirstMask);
    g.lastAt = source.LastAt;
    g.count = static_cast<int>(source.Lasts.size());
    for (int j = 0; j < g.count; ++j) {
      g.last[j] = _mm_set1_epi8(source.Lasts[static_cast<std::size_t>(j)]);
      g.lastMask[j] = _mm_set1_epi8(source.LastMasks[static_cast<std::size_t>(j)]);
    }
  }
  while (end - p >= 16 + longest_ - 1) {
    unsigned mask = 0;
    for (int i = 0; i < groupCount; ++i) {
      const Group& g = groups[i];
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + g.firstAt));
      const __m128i firstHit = _mm_cmpeq_epi8(_mm_or_si128(a, g.firstMask), g.first);
      if (_mm_movemask_epi8(firstHit) == 0) continue;
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + g.lastAt));
      __m128i lastHit = _mm_setzero_si128();
      for (int j = 0; j < g.count; ++j) {
        lastHit = _mm_or_si128(lastHit,
                               _mm_cmpeq_epi8(_mm_or_si128(b, g.lastMask[j]), g.last[j]));
      }
      mask |= static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firstHit, lastHit)));
    }
    while (mask != 0) {
      const char* at = p + std::countr_zero(mask);
      for (const Probe& probe : probes_) {
        if (ProbeAt(probe, at)) return at;
      }
      mask &= mask - 1;
    }
    p += 16;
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

// ---- line test ---------------------------------------------------------------------------

LineSearch::LineSearch(const SearchCriteria& criteria)
    : LineSearch(criteria, std::make_shared<const KeywordPrefilter>(criteria)) {}

LineSearch::LineSearch(const SearchCriteria& criteria,
                       std::shared_ptr<const KeywordPrefilter> prefilter)
    : matcher_(criteria),
      prefilter_(std::move(prefilter)),
      // Only where the prefilter has made sure that the folded keyword is a fixed point of
      // folding, and for the partial mode, where any occurrence is a match.
      literalFirst_(criteria.TextCompare && criteria.MatchMode == kMatchPartial &&
                    prefilter_->Active() && !matcher_.Needle().isEmpty()),
      fields_(criteria.Fields),
      // Without a match mode only empty fields match, and only an empty keyword.
      nothing_((!criteria.Keyword.isEmpty() &&
                (criteria.MatchMode < kMatchExact || criteria.MatchMode > kMatchPartial)) ||
               std::none_of(criteria.Fields.begin(), criteria.Fields.end(),
                            [](bool on) { return on; })) {}

bool LineSearch::Matches(QByteArrayView rawLine) {
  if (nothing_) return false;
  if (!SplitDbLine(rawLine, views_, storage_, &direct_)) return false;
  if (literalFirst_) {
    // A field that holds the folded keyword as it is holds it after folding too: the
    // keyword's characters are all left as they are by folding, and none of them can be
    // taken into a composition (only half-width letters and sound marks are).
    for (int k = 0; k < kDbFieldCount; ++k) {
      if (!fields_[k]) continue;
      if (matcher_.FieldMatches(views_[k])) return true;  // the partial mode's test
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

namespace {

// The first line start at or after pos (every CR and every LF ends a line here; the empty
// line between the halves of a CR LF never matches). The file's size when none.
qint64 LineStartAtOrAfter(QFile& file, qint64 pos, qint64 size) {
  if (pos <= 0) return 0;
  if (pos >= size) return size;
  if (!file.seek(pos - 1)) return size;
  QByteArray block(64 << 10, Qt::Uninitialized);
  qint64 at = pos - 1;
  bool firstByte = true;
  for (;;) {
    const qint64 got = file.read(block.data(), block.size());
    if (got <= 0) return size;
    const char* b = block.constData();
    qsizetype i = 0;
    if (firstByte) {
      if (b[0] == '\r' || b[0] == '\n') return pos;
      firstByte = false;
      i = 1;
    }
    const char* hit = FindLineBreak(b + i, b + got);
    if (hit != b + got) return at + (hit - b) + 1;
    at += got;
  }
}

// How many of the whole lines of [data, data + n) (each ended by a CR or LF, or by the end)
// are longer than kMaxDbLineBytes. It looks for a line break at one place per half the
// limit: a longer line holds such a place with no break in the half limit behind it, and
// only there is the line measured. So it costs nothing next to the search, which skips
// the lines the prefilter rules out without looking at their ends.
qint64 CountLongLines(const char* data, qsizetype n) {
  constexpr qsizetype kHalf = kMaxDbLineBytes / 2;
  qint64 count = 0;
  qsizetype x = 0;
  while (x < n) {
    const char* stop = data + std::min(n, x + kHalf);
    if (FindLineBreak(data + x, stop) != stop) {
      x += kHalf;
      continue;
    }
    qsizetype begin = x;
    while (begin > 0 && data[begin - 1] != '\r' && data[begin - 1] != '\n') --begin;
    const qsizetype end = FindLineBreak(stop, data + n) - data;
    if (end - begin > kMaxDbLineBytes) ++count;
    x = end + 1;
  }
  return count;
}

// Tests the complete lines of [data, data + n) (each line ends at a CR or LF, or at the end).
void SearchLines(const char* data, qsizetype n, LineSearch& search, QByteArray& out,
                 std::atomic<qint64>* longLines) {
  if (longLines != nullptr) {
    if (const qint64 found = CountLongLines(data, n); found > 0) longLines->fetch_add(found);
  }
  const char* p = data;
  const char* end = data + n;
  const KeywordPrefilter& prefilter = search.Prefilter();
  while (p < end) {
    const char* lineBegin = p;
    const char* probe = p;
    if (prefilter.Active()) {
      probe = prefilter.Find(p, end);
      if (probe == end) return;
      lineBegin = probe;
      while (lineBegin > p && lineBegin[-1] != '\r' && lineBegin[-1] != '\n') --lineBegin;
    }
    const char* lineEnd = FindLineBreak(probe, end);
    const QByteArrayView line(lineBegin, lineEnd - lineBegin);
    if (line.size() <= kMaxDbLineBytes && (!prefilter.Active() || prefilter.MayMatch(line)) &&
        search.Matches(line)) {
      search.AppendOutput(line, out);
    }
    p = lineEnd < end ? lineEnd + 1 : end;
  }
}

// Reads the lines that start in [begin, end) of the file in blocks and tests them; a line
// over the length limit is dropped as it is read.
bool SearchPart(QFile& file, qint64 begin, qint64 end, LineSearch& search, QByteArray& out,
                std::atomic<qint64>* longLines) {
  if (!file.seek(begin)) return false;
  QByteArray buffer;
  buffer.reserve(kMaxDbLineBytes + kReadBlock + 1);
  qint64 pos = begin;
  bool checkMark = begin == 0;
  bool skipping = false;
  for (;;) {
    const qint64 want = std::min<qint64>(kReadBlock, end - pos);
    qint64 got = 0;
    if (want > 0) {
      const qsizetype old = buffer.size();
      buffer.resize(old + want);
      got = file.read(buffer.data() + old, want);
      if (got < 0) return false;
      buffer.resize(old + got);
      pos += got;
    }
    const bool final = got <= 0;
    if (checkMark && (buffer.size() >= 3 || final)) {
      if (buffer.startsWith("\xEF\xBB\xBF")) buffer.remove(0, 3);
      checkMark = false;
    }
    if (skipping) {
      const char* hit = FindLineBreak(buffer.constData(), buffer.constData() + buffer.size());
      if (hit == buffer.constData() + buffer.size()) {
        buffer.resize(0);
        if (final) return true;
        continue;
      }
      buffer.remove(0, hit - buffer.constData() + 1);
      skipping = false;
    }
    if (final) {
      if (!checkMark) SearchLines(buffer.constData(), buffer.size(), search, out, longLines);
      return true;
    }
    if (checkMark) continue;  // fewer than three bytes so far
    // Complete lines up to the last line break; the rest waits for the next block.
    qsizetype last = buffer.size() - 1;
    while (last >= 0 && buffer[last] != '\r' && buffer[last] != '\n') --last;
    if (last < 0) {
      if (buffer.size() > kMaxDbLineBytes) {
        buffer.resize(0);
        skipping = true;
        if (longLines != nullptr) longLines->fetch_add(1);
      }
      continue;
    }
    SearchLines(buffer.constData(), last + 1, search, out, longLines);
    buffer.remove(0, last + 1);
  }
}

// The first line start at or after pos in mapped bytes (the rule of LineStartAtOrAfter).
qint64 MappedLineStartAtOrAfter(const char* data, qint64 pos, qint64 size) {
  if (pos <= 0) return 0;
  if (pos >= size) return size;
  if (data[pos - 1] == '\r' || data[pos - 1] == '\n') return pos;
  const char* hit = FindLineBreak(data + pos, data + size);
  return hit == data + size ? size : (hit - data) + 1;
}

}  // namespace

bool StreamSearchFile(const QString& path, const SearchCriteria& criteria,
                      const std::function<void(QByteArrayView lines)>& output,
                      const StreamSearchOptions& options) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  const auto prefilter = std::make_shared<const KeywordPrefilter>(criteria);
  if (LineSearch(criteria, prefilter).MatchesNothing()) return true;

  // Mapped, the file is searched where it lies; otherwise each part is read in blocks.
  const char* mapped =
      options.Map && size > 0 ? reinterpret_cast<const char*>(file.map(0, size)) : nullptr;
  const qint64 partBytes = options.PartBytes > 0 ? options.PartBytes : kDefaultPartBytes;
  // Read from a handle, the last part runs on to the end of the file, however long it has
  // grown meanwhile (searchPart).
  const std::vector<qint64> bounds = FixedPartBounds(size, partBytes);
  const std::size_t parts = bounds.size() - 1;
  const int threads = std::min<int>(static_cast<int>(parts),
                                    options.Threads > 0 ? options.Threads : DefaultPartThreads());

  // One part: its lines into out. file is the thread's own handle when not mapped.
  const auto searchPart = [&](QFile& own, std::size_t i, LineSearch& search, QByteArray& out) {
    if (mapped != nullptr) {
      qint64 from = MappedLineStartAtOrAfter(mapped, bounds[i], size);
      const qint64 to = i + 1 == parts ? size : MappedLineStartAtOrAfter(mapped, bounds[i + 1], size);
      if (from == 0 && size >= 3 && std::memcmp(mapped, "\xEF\xBB\xBF", 3) == 0) from = 3;
      if (to > from) SearchLines(mapped + from, to - from, search, out, options.LongLines);
      return true;
    }
    const qint64 from = LineStartAtOrAfter(own, bounds[i], size);
    const qint64 to = i + 1 == parts ? std::numeric_limits<qint64>::max()
                                     : LineStartAtOrAfter(own, bounds[i + 1], size);
    return SearchPart(own, from, to, search, out, options.LongLines);
  };

  if (threads <= 1) {
    // One part after the other on this thread.
    LineSearch search(criteria, prefilter);
    for (std::size_t i = 0; i < parts; ++i) {
      QByteArray out;
      if (!searchPart(file, i, search, out)) return false;
      if (!out.isEmpty()) output(out);
    }
    return true;
  }

  struct Slot {
    QByteArray Out;
    bool Done = false;
    bool Ok = true;
  };
  std::vector<Slot> results(parts);
  QMutex mutex;
  QWaitCondition changed;
  std::size_t printed = 0;
  std::size_t next = 0;
  bool stop = false;
  // Parts more than this far ahead of the output wait, so memory stays bounded.
  const std::size_t window = 2 * static_cast<std::size_t>(threads);

  const auto work = [&] {
    QFile own(path);
    const bool opened = mapped != nullptr || own.open(QIODevice::ReadOnly);
    LineSearch search(criteria, prefilter);
    for (;;) {
      std::size_t i = 0;
      {
        const QMutexLocker lock(&mutex);
        while (!(stop || next >= parts || next < printed + window)) changed.wait(&mutex);
        if (stop || next >= parts) return;
        i = next++;
      }
      QByteArray out;
      const bool ok = opened && searchPart(own, i, search, out);
      {
        const QMutexLocker lock(&mutex);
        results[i].Out = std::move(out);
        results[i].Ok = ok;
        results[i].Done = true;
      }
      changed.wakeAll();
    }
  };

  std::vector<std::unique_ptr<WorkerThread>> workers;
  for (int t = 0; t < threads; ++t) workers.push_back(WorkerThread::Start(work));
  bool ok = true;
  for (std::size_t i = 0; i < parts; ++i) {
    QByteArray out;
    {
      const QMutexLocker lock(&mutex);
      while (!results[i].Done) changed.wait(&mutex);
      out = std::move(results[i].Out);
      ok = ok && results[i].Ok;
    }
    if (ok && !out.isEmpty()) output(out);
    {
      const QMutexLocker lock(&mutex);
      printed = i + 1;
      if (!ok) stop = true;
    }
    changed.wakeAll();
    if (!ok) break;
  }
  {
    const QMutexLocker lock(&mutex);
    stop = true;
  }
  changed.wakeAll();
  for (const auto& t : workers) t->wait();
  return ok;
}

}  // namespace norvik
