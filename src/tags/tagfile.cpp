// The platform-independent half of TagFile: the read window and the trailer cache.
#include "tags/tagfile.h"

#include <algorithm>
#include <cstring>

namespace norvik {

void TagFile::Close() {
  if (native_ != -1) {
    CloseNative();
    native_ = -1;
  }
  size_ = 0;
  facts_ = OpenedFileFacts();
  windowStart_ = -1;
  windowEnd_ = -1;
  readAheadEnd_ = -1;
  tailLoaded_ = false;
}

bool TagFile::Fill(std::int64_t offset, std::int64_t need) {
  windowStart_ = -1;
  windowEnd_ = -1;
  std::int64_t count = kWindowSize;
  // (A read that has gone past the end it was given, as a resynchronised frame may, reads
  // whole windows again.)
  if (readAheadEnd_ > offset) count = std::clamp(readAheadEnd_ - offset, need, kWindowSize);
  if (!ReadRaw(offset, window_, count)) return false;
  windowStart_ = offset;
  windowEnd_ = offset + count;
  return true;
}

bool TagFile::ReadAt(std::int64_t offset, char* dst, std::int64_t count) {
  if (count <= 0) return true;
  if (offset < 0 || !IsOpen()) return false;
  if (offset >= size_) {  // wholly past the end: nothing to ask the file system
    std::memset(dst, 0, static_cast<size_t>(count));
    return true;
  }
  const std::int64_t tailStart = std::max<std::int64_t>(0, size_ - kTailSize);
  if (offset >= tailStart && offset + count <= size_) {
    if (!tailLoaded_) {
      if (!ReadRaw(tailStart, tail_, size_ - tailStart)) return false;
      tailLoaded_ = true;
    }
    std::memcpy(dst, tail_ + (offset - tailStart), static_cast<size_t>(count));
    return true;
  }
  if (windowStart_ >= 0 && offset >= windowStart_ && offset + count <= windowEnd_) {
    std::memcpy(dst, window_ + (offset - windowStart_), static_cast<size_t>(count));
    return true;
  }
  if (count > kWindowSize) return ReadRaw(offset, dst, count);
  if (!Fill(offset, count)) return false;
  std::memcpy(dst, window_, static_cast<size_t>(count));
  return true;
}

bool TagFile::View(std::int64_t offset, std::int64_t count, QByteArrayView& out) {
  if (count < 0 || count > kWindowSize || offset < 0 || !IsOpen()) return false;
  if (windowStart_ < 0 || offset < windowStart_ || offset + count > windowEnd_) {
    if (!Fill(offset, count)) return false;
  }
  out = QByteArrayView(window_ + (offset - windowStart_), count);
  return true;
}

bool TagFile::ViewSome(std::int64_t offset, std::int64_t maxCount, QByteArrayView& out) {
  if (maxCount <= 0 || offset < 0 || !IsOpen()) return false;
  if (windowStart_ < 0 || offset < windowStart_ || offset >= windowEnd_) {
    if (!Fill(offset, 1)) return false;
  }
  const std::int64_t available = windowEnd_ - offset;
  out = QByteArrayView(window_ + (offset - windowStart_), std::min(available, maxCount));
  return true;
}

}  // namespace norvik
