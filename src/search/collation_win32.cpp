// The list's sort order on Windows: the user locale's sort keys from LCMapStringEx,
// compared byte by byte as the system documents them.
#include <windows.h>

#include <QByteArray>

#include <algorithm>
#include <numeric>

#include "search/collation.h"

namespace norvik {
namespace {

QByteArray SortKey(const QString& text) {
  constexpr DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE;
  const auto* wide = reinterpret_cast<LPCWSTR>(text.utf16());
  const int length = static_cast<int>(text.size());
  // For LCMAP_SORTKEY the sizes are in bytes.
  const int size = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, wide, length, nullptr, 0,
                                 nullptr, nullptr, 0);
  if (size <= 0) return text.toUtf8();
  QByteArray key(size, '\0');
  const int written = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, wide, length,
                                    reinterpret_cast<LPWSTR>(key.data()), size, nullptr, nullptr, 0);
  key.resize(std::max(written, 0));
  return key;
}

}  // namespace

std::vector<int> CollatedOrder(const QStringList& texts, Qt::SortOrder order) {
  std::vector<QByteArray> keys;
  keys.reserve(static_cast<std::size_t>(texts.size()));
  for (const QString& text : texts) keys.push_back(SortKey(text));
  std::vector<int> sorted(keys.size());
  std::iota(sorted.begin(), sorted.end(), 0);
  if (order == Qt::AscendingOrder) {
    std::stable_sort(sorted.begin(), sorted.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
  } else {
    std::stable_sort(sorted.begin(), sorted.end(), [&keys](int a, int b) { return keys[b] < keys[a]; });
  }
  return sorted;
}

}  // namespace norvik
