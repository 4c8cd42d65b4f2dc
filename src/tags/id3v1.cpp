// The ID3v1 trailer reader (ID3v1 and ID3v1.1).
#include "tags/id3module.h"

#include <cstring>

#include "tags/id3bytes.h"

namespace norvik {

using id3::kTrailerSize;

TagResult<Id3v1Tag> ReadId3v1(TagFile& file, std::uint32_t fields) {
  TagResult<Id3v1Tag> result;
  if (file.Size() < kTrailerSize) {
    result.Error = TagError::TooShort;
    return result;
  }
  char t[kTrailerSize];
  if (!file.ReadAt(file.Size() - kTrailerSize, t, kTrailerSize)) {
    result.Error = TagError::ReadFailed;
    return result;
  }
  Id3v1Tag& tag = result.Value;
  if (fields & kTagTitle) tag.Title = ReadTagText(QByteArrayView(t + 3, 30), true);
  if (fields & kTagArtist) tag.Artist = ReadTagText(QByteArrayView(t + 33, 30), true);
  if (fields & kTagAlbum) tag.Album = ReadTagText(QByteArrayView(t + 63, 30), true);
  // Four year bytes always give a number that fits.
  if (fields & kTagYear)
    tag.Year = ParseYearNumber(ReadTagText(QByteArrayView(t + 93, 4), false)).value_or(0);
  if (fields & kTagComment) tag.Comment = ReadTagText(QByteArrayView(t + 97, 30), true);
  tag.Genre = static_cast<std::uint8_t>(t[127]);
  // ID3v1.1: a comment of at most 28 bytes, then a zero byte, then the track byte.
  const void* zero = std::memchr(t + 97, 0, 30);
  const std::int64_t commentLength = zero ? static_cast<const char*>(zero) - (t + 97) : 30;
  if (commentLength < 29) {
    tag.Track = static_cast<unsigned char>(t[126]);
    tag.HasTrack = true;
  }
  return result;
}

TagResult<Id3v1Tag> ReadId3v1(const QString& path) {
  TagFile file;
  if (!file.Open(path)) return {{}, TagError::CannotOpen};
  return ReadId3v1(file);
}

}  // namespace norvik
