// The row test and the column sweep of a search pass.
#include "search/searchmatch.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define NORVIK_SEARCH_SSE2 1
#endif

#include "search/textfold.h"

namespace norvik {
namespace {

bool StartsWith(QByteArrayView field, QByteArrayView needle) {
  return field.size() >= needle.size() &&
         std::memcmp(field.data(), needle.data(), static_cast<size_t>(needle.size())) == 0;
}

bool EndsWith(QByteArrayView field, QByteArrayView needle) {
  return field.size() >= needle.size() &&
         std::memcmp(field.data() + field.size() - needle.size(), needle.data(),
                     static_cast<size_t>(needle.size())) == 0;
}

}  // namespace

SubstringFinder::SubstringFinder(QByteArrayView needle) : needle_(needle.toByteArray()) {}

const char* SubstringFinder::Find(const char* begin, const char* end) const {
  const auto m = static_cast<std::size_t>(needle_.size());
  const char* n = needle_.constData();
  if (m == 0) return begin;
  if (static_cast<std::size_t>(end - begin) < m) return end;
  if (m == 1) {
    const void* hit = std::memchr(begin, n[0], static_cast<std::size_t>(end - begin));
    return hit != nullptr ? static_cast<const char*>(hit) : end;
  }
  const char* p = begin;
#ifdef NORVIK_SEARCH_SSE2
  // Sixteen start positions at a time: a candidate needs the needle's first and last byte
  // in place; only candidates are compared in full.
  const __m128i first = _mm_set1_epi8(n[0]);
  const __m128i last = _mm_set1_epi8(n[m - 1]);
  while (end - p >= static_cast<std::ptrdiff_t>(m + 15)) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const int bit = std::countr_zero(mask);
      if (std::memcmp(p + bit + 1, n + 1, m - 2) == 0) return p + bit;
      mask &= mask - 1;
    }
    p += 16;
  }
#endif
  // The rest, and short fields: candidates by their first byte.
  const char* lastStart = end - m;
  while (p <= lastStart) {
    const void* hit = std::memchr(p, n[0], static_cast<std::size_t>(lastStart - p + 1));
    if (hit == nullptr) return end;
    p = static_cast<const char*>(hit);
    if (std::memcmp(p + 1, n + 1, m - 1) == 0) return p;
    ++p;
  }
  return end;
}

RowMatcher::RowMatcher(const SearchCriteria& criteria)
    : fields_(criteria.Fields),
      folded_(criteria.CompareFolded),
      mode_(criteria.Match),
      needle_(criteria.CompareFolded ? FoldUtf8(criteria.Keyword.toUtf8())
                                   : criteria.Keyword.toUtf8()),
      finder_(needle_) {}

bool RowMatcher::FieldMatches(QByteArrayView field) const {
  if (field.isEmpty()) return needle_.isEmpty();
  if (needle_.isEmpty()) return mode_ == MatchMode::Prefix || mode_ == MatchMode::Partial;
  switch (mode_) {
    case MatchMode::Exact:
      return field.size() == needle_.size() && StartsWith(field, needle_);
    case MatchMode::Prefix:
      return StartsWith(field, needle_);
    case MatchMode::Suffix:
      return EndsWith(field, needle_);
    case MatchMode::Partial: {
      const char* end = field.data() + field.size();
      return finder_.Find(field.data(), end) != end;
    }
    default:
      return false;
  }
}

bool RowMatcher::RowMatches(const DbTable& table, std::size_t row) const {
  for (int k = 0; k < kDbFieldCount; ++k) {
    if (!fields_[k]) continue;
    if (FieldMatches(folded_ ? table.FoldedField(row, k) : table.Field(row, k))) return true;
  }
  return false;
}

void RowMatcher::MarkColumn(const DbTable::ColumnView& column,
                            std::vector<std::uint64_t>& marks) const {
  const std::size_t first = column.FirstRow;
  const auto mark = [&marks, first](std::size_t chunkRow) {
    const std::size_t row = first + chunkRow;
    marks[row / 64] |= std::uint64_t{1} << (row % 64);
  };
  if (mode_ != MatchMode::Partial || needle_.isEmpty()) {
    for (std::size_t r = 0; r < column.Rows; ++r) {
      if (FieldMatches(column.Field(r))) mark(r);
    }
    return;
  }
  // Partial mode: sweep the whole column for the keyword and map every hit back to its
  // field; a hit that runs over the field's end is no hit, the sweep goes on behind its start.
  const auto m = static_cast<std::size_t>(needle_.size());
  const char* base = column.Text;
  const char* end = base + column.Offsets[column.Rows];
  const DbTable::Offset* offsets = column.Offsets;
  const std::size_t rows = column.Rows;
  std::size_t row = 0;  // offsets[row] <= every later hit
  const char* p = base;
  while (p < end) {
    const char* hit = finder_.Find(p, end);
    if (hit == end) break;
    const auto at = static_cast<DbTable::Offset>(hit - base);
    // The field that holds the hit ends at the first offset past it. Hits come in order,
    // so gallop forward from the last field instead of searching all offsets each time.
    std::size_t lo = row + 1;
    std::size_t hi = lo;
    std::size_t step = 1;
    while (hi < rows && offsets[hi] <= at) {
      lo = hi + 1;
      hi = std::min(rows, hi + step);
      step *= 2;
    }
    const auto next = static_cast<std::size_t>(
        std::upper_bound(offsets + lo, offsets + hi + 1, at) - offsets);
    row = next - 1;
    if (at + m <= offsets[next]) {
      mark(row);
      row = next;
      p = base + offsets[next];
    } else {
      p = hit + 1;
    }
  }
}

std::vector<std::uint32_t> RowMatcher::MatchingRows(const DbTable& table) const {
  const std::size_t rows = table.RowCount();
  std::vector<std::uint32_t> result;
  if (rows == 0) return result;
  std::vector<std::uint64_t> marks((rows + 63) / 64, 0);
  for (std::size_t c = 0; c < table.ChunkCount(); ++c) {
    for (int k = 0; k < kDbFieldCount; ++k) {
      if (fields_[k]) MarkColumn(table.Column(c, k, folded_), marks);
    }
  }
  for (std::size_t w = 0; w < marks.size(); ++w) {
    std::uint64_t bits = marks[w];
    while (bits != 0) {
      const int bit = std::countr_zero(bits);
      result.push_back(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(bit)));
      bits &= bits - 1;
    }
  }
  return result;
}

}  // namespace norvik
