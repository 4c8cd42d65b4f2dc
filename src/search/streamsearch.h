// A new search straight over the database file, without a table: what norvik-cli search
// runs. The same rows as SearchDatabase gives from the same file, in file order.
//
// The file is read in blocks (never mapped, so a file cut short meanwhile is an end of
// file, not a signal) and searched in parts of a megabyte over several threads. A
// prefilter looks for one or two characters of the keyword in the raw bytes (SSE2 where
// the processor has it), in every way they can be written so that they fold to the folded
// keyword (other case, full width, half-width katakana, hiragana), so only lines that can
// match are split, decoded and folded, and only their chosen fields. Matching rows are
// handed on part by part, in order, as the parts are done; parts wait while the output is
// more than a few parts behind, so memory does not grow with the rows found.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "search/dbtable.h"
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
  };
  void MakeGroups();

  std::vector<Probe> probes_;
  std::vector<ProbeGroup> groups_;
  qsizetype longest_ = 0;  // the longest probe's bytes
  // Per character of the folded keyword, the ways to write it (as probes).
  std::vector<std::vector<Probe>> forms_;
};

// Tests raw database lines as a new search tests the rows of the table.
class LineSearch {
 public:
  explicit LineSearch(const SearchCriteria& criteria);
  // With a prefilter made once for the criteria and shared between threads.
  LineSearch(const SearchCriteria& criteria, std::shared_ptr<const KeywordPrefilter> prefilter);
  // Whether the raw line (program's code page) is a well-formed row that matches.
  bool Matches(QByteArrayView rawLine);
  // The output line of a matching row: the fields as the database holds them (a TAB in a
  // field after a backslash), joined by TABs, in the program's code page, LF ended.
  void AppendOutput(QByteArrayView rawLine, QByteArray& out);
  const KeywordPrefilter& Prefilter() const { return *prefilter_; }
  // Whether no row can match (no field chosen, or no match mode).
  bool MatchesNothing() const { return nothing_; }

 private:
  RowMatcher matcher_;
  std::shared_ptr<const KeywordPrefilter> prefilter_;
  bool literalFirst_;
  std::array<bool, kDbFieldCount> fields_;
  bool nothing_;
  DbFieldViews views_;
  DbFieldsUtf8 storage_;
  bool direct_ = false;
  std::string scratch_;
};

struct StreamSearchOptions {
  int Threads = 0;       // 0: as many as the machine has cores (at most eight)
  qint64 PartBytes = 0;  // 0: parts of a megabyte
  // Called on the reading thread after every block read from the file (tests change the
  // file there).
  std::function<void()> AfterBlock;
  // Where given, counts the lines left out for being longer than kMaxDbLineBytes.
  std::atomic<qint64>* LongLines = nullptr;
};

enum class StreamSearchResult {
  Done,     // every line was searched
  NotRead,  // the file could not be opened or read
  Changed,  // the file shrank or was written while it was read: the rows handed on are
            // whole lines read before the change was seen, and the search stopped there
};

// Searches the database file at path: the lines that begin within the size it has when the
// search begins. output receives the output lines of the matching rows, part by part in
// file order, from the calling thread.
StreamSearchResult StreamSearchFile(const QString& path, const SearchCriteria& criteria,
                                    const std::function<void(QByteArrayView lines)>& output,
                                    const StreamSearchOptions& options = {});

}  // namespace norvik
