// Byte helpers and unsynchronisation shared by the ID3 readers (id3detect.cpp, id3v1.cpp,
// id3text.cpp, id3unsync.cpp, id3v2reader.cpp). Callers outside this folder include
// tags/id3module.h.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

#include "tags/tagfile.h"

namespace norvik::id3 {

// The ID3v1 trailer's size at the end of a file.
inline constexpr std::int64_t kTrailerSize = 128;

inline const unsigned char* Bytes(QByteArrayView v) {
  return reinterpret_cast<const unsigned char*>(v.data());
}

inline std::int64_t BigEndian(const unsigned char* p, int n) {
  std::int64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// Seven bits per byte, the top bit of each byte ignored.
inline std::int64_t Syncsafe(const unsigned char* p, int n) {
  std::int64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 7) | (p[i] & 0x7F);
  return v;
}

// Consumes count bytes from offset with unsynchronisation undone, storing them at dst
// unless it is null.
bool ConsumeUnsynchronised(TagFile& file, std::int64_t& offset, std::int64_t count, char* dst);

// Undoes unsynchronisation of a self-contained block (one version 2.4 frame) into out.
void Resynchronise(QByteArrayView in, QByteArray& out);

}  // namespace norvik::id3
