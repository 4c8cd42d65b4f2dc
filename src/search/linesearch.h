// The line test of the search over the raw database file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <memory>
#include <string>

#include "search/dbtable.h"
#include "search/keywordprefilter.h"
#include "search/searchmatch.h"

namespace norvik {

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
  bool markAfter_ = false;  // (set before literalFirst_, by the same test)
  bool literalFirst_;
  std::array<bool, kDbFieldCount> fields_;
  bool nothing_;
  DbFieldViews views_;
  DbFieldsUtf8 storage_;
  bool direct_ = false;
  std::string scratch_;
};

}  // namespace norvik
