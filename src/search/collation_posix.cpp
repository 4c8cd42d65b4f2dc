// The list's sort order through Qt's collator (ICU on Linux).
#include <QCollator>

#include <algorithm>
#include <numeric>

#include "search/collation.h"

namespace norvik {

std::vector<int> CollatedOrder(const QStringList& texts, Qt::SortOrder order) {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Each text is collated once here; the sort then compares finished keys. Positions are sorted,
  // not texts, so keys stays indexed by original position.
  std::vector<QCollatorSortKey> keys;
  keys.reserve(static_cast<std::size_t>(texts.size()));
  for (const QString& text : texts) keys.push_back(collator.sortKey(text));
  std::vector<int> sorted(keys.size());
  std::iota(sorted.begin(), sorted.end(), 0);
  if (order == Qt::AscendingOrder) {
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&keys](int a, int b) { return keys[a].compare(keys[b]) < 0; });
  } else {
    // Swapping the operands, not reversing an ascending result, keeps equal texts in order: a, B,
    // A gives 1, 0, 2, where reversing would give 1, 2, 0.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&keys](int a, int b) { return keys[b].compare(keys[a]) < 0; });
  }
  return sorted;
}

}  // namespace norvik
