// The search criteria and the row test of a search pass.
//
// A field matches when the field and the keyword are both empty, or when the keyword occurs
// in the field and the match mode's condition holds (exact: equal; prefix: the field starts
// with it; suffix: the field ends with it; partial: anywhere; none: never). An empty keyword
// occurs at the start of every non-empty field. A row matches when one of its selected fields
// matches; with no field selected no row matches. Under folded comparison (CompareFolded) the tests run on the
// folded texts (textfold.h), otherwise on the UTF-8 bytes, which compares the same as UTF-16
// code units for equality, prefixes, suffixes and substrings.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "db/dbfile.h"
#include "search/dbtable.h"
#include "search/matchmode.h"

namespace norvik {

// The snapshot of the search controls taken at the start of a pass.
struct SearchCriteria {
  // Title, Artist, Album, Comment, File (the full path), in database field order.
  std::array<bool, kDbFieldCount> Fields = {true, true, true, true, false};
  // 全半同一視: the fields and the keyword are compared folded (textfold.h).
  bool CompareFolded = true;
  MatchMode Match = MatchMode::Partial;
  QString Keyword;  // whole, untrimmed
};

// Finds a byte string in a byte range; built once per pass.
class SubstringFinder {
 public:
  explicit SubstringFinder(QByteArrayView needle);
  // The first occurrence in [begin, end), or end. An empty needle is found at begin.
  const char* Find(const char* begin, const char* end) const;

 private:
  QByteArray needle_;
};

class RowMatcher {
 public:
  explicit RowMatcher(const SearchCriteria& criteria);

  // Whether the pass tests the folded copies of the fields.
  bool UsesFoldedText() const { return folded_; }
  // The keyword as the tests see it (folded under folded comparison), UTF-8.
  const QByteArray& Needle() const { return needle_; }

  // field: the field as the tests see it (FoldedField under folded comparison).
  bool FieldMatches(QByteArrayView field) const;
  bool RowMatches(const DbTable& table, std::size_t row) const;

  // The positions of every matching row of table, ascending. Works column by column over
  // the table's buffers, so the cost grows with the text searched, not with the field count.
  std::vector<std::uint32_t> MatchingRows(const DbTable& table) const;

 private:
  void MarkColumn(const DbTable::ColumnView& column, std::vector<std::uint64_t>& marks) const;

  std::array<bool, kDbFieldCount> fields_;
  bool folded_;
  MatchMode mode_;
  QByteArray needle_;
  SubstringFinder finder_;
};

}  // namespace norvik
