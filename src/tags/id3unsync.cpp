// Unsynchronisation: reading bytes of a tag with the zero bytes after 0xFF dropped, and
// undoing it for a version 2.4 frame read whole.
#include "tags/id3module.h"

#include "tags/id3bytes.h"

namespace norvik {
namespace id3 {

bool ConsumeUnsynchronised(TagFile& file, std::int64_t& offset, std::int64_t count, char* dst) {
  std::int64_t taken = 0;
  bool afterFF = false;
  while (taken < count) {
    QByteArrayView view;
    if (!file.ViewSome(offset, TagFile::kWindowSize, view)) return false;
    const unsigned char* p = Bytes(view);
    const std::int64_t n = view.size();
    for (std::int64_t i = 0; i < n && taken < count; ++i) {
      const unsigned char b = p[i];
      ++offset;
      if (afterFF && b == 0) {
        afterFF = false;
        continue;
      }
      if (dst) dst[taken] = static_cast<char>(b);
      ++taken;
      afterFF = b == 0xFF;
    }
  }
  if (afterFF) {
    char next = 1;
    if (!file.ReadAt(offset, &next, 1)) return false;
    if (next == 0) ++offset;
  }
  return true;
}

void Resynchronise(QByteArrayView in, QByteArray& out) {
  out.resize(in.size());
  const unsigned char* p = Bytes(in);
  char* d = out.data();
  std::int64_t k = 0;
  for (std::int64_t i = 0; i < in.size(); ++i) {
    d[k++] = static_cast<char>(p[i]);
    if (p[i] == 0xFF && i + 1 < in.size() && p[i + 1] == 0) ++i;
  }
  out.truncate(static_cast<qsizetype>(k));
}

}  // namespace id3

bool ReadTagBytes(TagFile& file, std::int64_t& offset, std::int64_t count,
                  bool unsynchronised, QByteArray& out) {
  if (count < 0) return false;
  out.resize(static_cast<qsizetype>(count));
  if (unsynchronised) return id3::ConsumeUnsynchronised(file, offset, count, out.data());
  if (!file.ReadAt(offset, out.data(), count)) return false;
  offset += count;
  return true;
}

}  // namespace norvik
