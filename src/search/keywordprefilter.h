// The keyword prefilter of the search over the raw database file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <vector>

#include "search/searchmatch.h"

namespace norvik {

// Finds the places in raw database bytes where a line may hold the keyword. Every line
// that matches holds one of its probes; a line that holds none cannot match. The probes
// come from the one character, or the two side by side, of the folded keyword that are
// cheapest to look for: every form of one character; or the two as they are (a letter in
// either case) and every other form of each alone; or the pairings of their common forms
// and their rare forms alone. The exact comparison looks for the keyword as a line stores
// it (a TAB after a backslash). Whatever its length or alphabet, a keyword has probes
// unless it holds nothing but U+FFFD.
class KeywordPrefilter {
 public:
  explicit KeywordPrefilter(const SearchCriteria& criteria);

  // False when every line must be tested (an empty keyword, a keyword of nothing but
  // U+FFFD, which stands for any byte that is not UTF-8, or files in a code page other
  // than UTF-8).
  bool Active() const { return !probes_.empty(); }
  // The first place in [p, end) where a probe begins; end when none.
  const char* Find(const char* p, const char* end) const;
  // Whether line holds, for every character of the folded keyword, one way of writing it:
  // a second, cheaper test before a line is decoded.
  bool MayMatch(QByteArrayView line) const;
  // The probes, as bytes (for tests): a letter of a probe also matches in the other case
  // where its flag in the mask is set.
  struct Probe {
    QByteArray Bytes;
    QByteArray CaseMask;  // 0x20 where a letter matches either case, else 0
    qsizetype Rarest = 0;  // the place of its rarest byte, looked for first
  };
  const std::vector<Probe>& Probes() const { return probes_; }

 private:
  // Probes tested by the same byte at the same place (and a second byte each), searched
  // together.
  struct ProbeGroup {
    qsizetype FirstAt;
    char First;
    char FirstMask;
    qsizetype LastAt;
    bool Often;  // the first byte is a common one
    std::vector<char> Lasts;
    std::vector<char> LastMasks;
    std::size_t Patterns = 0;  // where its bytes begin in patterns_
  };
  void MakeGroups();

  std::vector<Probe> probes_;
  std::vector<ProbeGroup> groups_;
  // Per group, its first byte and mask, then each second byte and its mask, every one
  // repeated sixteen times: what Find compares sixteen places with at once, made once.
  std::vector<std::array<char, 16>> patterns_;
  qsizetype longest_ = 0;  // the longest probe's bytes
  // Per character of the folded keyword, the ways to write it (as probes).
  std::vector<std::vector<Probe>> forms_;
};

}  // namespace norvik
