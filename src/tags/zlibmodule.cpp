// Inflation of compressed ID3v2 frames.
#include "tags/zlibmodule.h"

#include <zlib.h>

#include <algorithm>

namespace norvik {

std::optional<std::int64_t> InflateFrame(QByteArray& body, std::int64_t statedSize) {
  if (statedSize <= 0 || body.isEmpty()) return std::nullopt;
  const std::int64_t capacity = std::min(statedSize, kMaxInflatedFrameSize + 1);
  QByteArray out(static_cast<qsizetype>(capacity), '\0');
  uLongf length = static_cast<uLongf>(capacity);
  // Damaged streams still give what was inflated before the damage (length reports it).
  static_cast<void>(uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                               reinterpret_cast<const Bytef*>(body.constData()),
                               static_cast<uLong>(body.size())));
  if (length == 0) return std::nullopt;
  out.truncate(static_cast<qsizetype>(std::min<std::int64_t>(length, capacity)));
  body = std::move(out);
  return static_cast<std::int64_t>(body.size());
}

}  // namespace norvik
