// Inflation of compressed ID3v2 frames (zlib streams) through zlib's uncompress.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace norvik {

// The largest frame the tag reader takes after inflation; a frame that inflates to more
// ends the tag read.
inline constexpr std::int64_t kMaxInflatedFrameSize = 10240;

// Replaces body (a zlib stream) with its inflated data and returns the new length. At most
// statedSize bytes are produced, and never more than kMaxInflatedFrameSize + 1, however
// large statedSize is: the caller only has to see that the frame is too large.
//
// zlib's result code is not examined: a damaged stream yields the bytes zlib produced
// before it gave up. No value for a stated size of 0, an empty body, or no bytes produced.
std::optional<std::int64_t> InflateFrame(QByteArray& body, std::int64_t statedSize);

}  // namespace norvik
