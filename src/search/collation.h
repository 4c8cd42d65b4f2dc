// The order of the list's sort: texts as the user's locale orders them, case ignored.
// One source per platform: Qt's collator elsewhere; on Windows the system's sort keys
// directly, since Qt's Windows sort keys carry bytes that were never written (their
// order between equal texts changes from run to run).
#pragma once

#include <QStringList>

#include <vector>

namespace norvik {

// The positions of texts in sorted order; equal texts keep their relative order, and a
// descending order reverses only unequal texts.
std::vector<int> CollatedOrder(const QStringList& texts, Qt::SortOrder order);

}  // namespace norvik
