// Tag detection: which tags a file carries, from its first and last bytes.
#include "tags/id3module.h"

#include <cstring>

#include "tags/id3bytes.h"

namespace norvik {

using id3::kTrailerSize;

TagResult<std::uint8_t> DetectTags(TagFile& file) {
  TagResult<std::uint8_t> result;
  char head[3];
  if (!file.ReadAt(0, head, 3)) {
    result.Error = TagError::ReadFailed;
    return result;
  }
  if (std::memcmp(head, "ID3", 3) == 0) result.Value |= kTagKindId3v2;
  if (file.Size() >= kTrailerSize) {
    char tail[3];
    if (!file.ReadAt(file.Size() - kTrailerSize, tail, 3)) {
      result.Error = TagError::ReadFailed;
      return result;
    }
    if (std::memcmp(tail, "TAG", 3) == 0) result.Value |= kTagKindId3v1;
  }
  return result;
}

TagResult<std::uint8_t> DetectTags(const QString& path) {
  TagFile file;
  if (!file.Open(path)) return {0, TagError::CannotOpen};
  return DetectTags(file);
}

}  // namespace norvik
