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

#include "search/keywordprefilter.h"
#include "search/linesearch.h"
#include "search/searchmatch.h"

namespace norvik {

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
