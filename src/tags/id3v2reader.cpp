// The ID3v2 reader: the tag header, the extended headers and the frames of versions 2.2,
// 2.3 and 2.4.
//
// The ID3v2 reader walks the frame area once, front to back. Frames it does not know are
// stepped over without reading them (a picture can be megabytes); frames it knows are read
// through the file's window, or into one reused buffer when they are larger or must be
// resynchronised.
//
// Damage inside one frame (a year that does not fit, a comment shorter than its language
// code, UTF-16 text cut inside its byte-order mark, a compressed body that cannot be
// inflated, optional fields larger than the frame) costs only that frame: it is stepped
// over like an unknown one and the walk goes on, keeping every field read. Where the frame
// structure itself breaks (a size running past the tag or the file, a size with its top
// bit set) or a size limit is passed, the walk ends quietly with what was read so far.
#include "tags/id3module.h"

#include <algorithm>
#include <cstring>

#include "tags/id3bytes.h"
#include "tags/zlibmodule.h"

namespace norvik {
namespace {

using id3::BigEndian;
using id3::Bytes;
using id3::ConsumeUnsynchronised;
using id3::Resynchronise;
using id3::Syncsafe;

constexpr std::int64_t kHeaderSize = 10;
// Version 2.2 frames the reader knows may not be larger than this (the read ends there).
constexpr std::int64_t kMaxV22FrameSize = 10240;

enum class Field : std::uint8_t {
  None,
  ContentGroup,
  Title,
  Subtitle,
  Artist,
  Conductor,
  Remixer,
  Album,
  Year,
  Comment,
  Track,
  Genre,
  Lyricist,
  Composer,
};

struct FrameName {
  const char* id;
  Field field;
};

// The frames the reader knows. Where several feed one field, the last in the tag wins.
constexpr FrameName kFrames4[] = {
    {"TALB", Field::Album},        {"TCOM", Field::Composer}, {"TCON", Field::Genre},
    {"TEXT", Field::Lyricist},     {"TOLY", Field::Lyricist}, {"TIT1", Field::ContentGroup},
    {"TIT2", Field::Title},        {"TIT3", Field::Subtitle}, {"TPE1", Field::Artist},
    {"TOPE", Field::Artist},       {"TPE2", Field::Composer}, {"TPE3", Field::Conductor},
    {"TPE4", Field::Remixer},      {"TRCK", Field::Track},    {"TYER", Field::Year},
    {"COMM", Field::Comment},
};
// Version 2.2 names. "TXT" is the lyricist frame of the 2.2 standard; "TEX" is accepted too.
constexpr FrameName kFrames3[] = {
    {"TAL", Field::Album},    {"TCM", Field::Composer}, {"TCO", Field::Genre},
    {"TEX", Field::Lyricist}, {"TXT", Field::Lyricist}, {"TT1", Field::ContentGroup},
    {"TT2", Field::Title},    {"TT3", Field::Subtitle}, {"TP1", Field::Artist},
    {"TP2", Field::Composer}, {"TP3", Field::Conductor}, {"TP4", Field::Remixer},
    {"TRK", Field::Track},    {"TYE", Field::Year},     {"COM", Field::Comment},
};

Field LookUp(const char* id, int length) {
  if (length == 4) {
    for (const FrameName& f : kFrames4) {
      if (std::memcmp(f.id, id, 4) == 0) return f.field;
    }
  } else {
    for (const FrameName& f : kFrames3) {
      if (std::memcmp(f.id, id, 3) == 0) return f.field;
    }
  }
  return Field::None;
}

// The field's bit among a reader's fields (id3module.h).
std::uint32_t BitOf(Field field) {
  switch (field) {
    case Field::ContentGroup: return kTagContentGroup;
    case Field::Title: return kTagTitle;
    case Field::Subtitle: return kTagSubtitle;
    case Field::Artist: return kTagArtist;
    case Field::Conductor: return kTagConductor;
    case Field::Remixer: return kTagRemixer;
    case Field::Album: return kTagAlbum;
    case Field::Year: return kTagYear;
    case Field::Comment: return kTagComment;
    case Field::Track: return kTagTrack;
    case Field::Genre: return kTagGenre;
    case Field::Lyricist: return kTagLyricist;
    case Field::Composer: return kTagComposer;
    case Field::None: break;
  }
  return 0;
}

QString* TextSlot(Id3v2Tag& tag, Field field) {
  switch (field) {
    case Field::ContentGroup: return &tag.ContentGroup;
    case Field::Title: return &tag.Title;
    case Field::Subtitle: return &tag.Subtitle;
    case Field::Artist: return &tag.Artist;
    case Field::Conductor: return &tag.Conductor;
    case Field::Remixer: return &tag.Remixer;
    case Field::Album: return &tag.Album;
    case Field::Track: return &tag.Track;
    case Field::Genre: return &tag.Genre;
    case Field::Lyricist: return &tag.Lyricist;
    case Field::Composer: return &tag.Composer;
    case Field::None:
    case Field::Year:
    case Field::Comment: break;
  }
  return nullptr;
}

// The version 2.3 extended header's padding size and CRC: whole bytes, shifted by seven.
std::int64_t Shifted7(const unsigned char* p) {
  return ((static_cast<std::int64_t>(p[0]) * 128 + p[1]) * 128 + p[2]) * 128 + p[3];
}

bool IsFrameIdByte(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

class Id3v2Reader {
 public:
  Id3v2Reader(TagFile& file, std::uint32_t fields) : file_(file), fields_(fields) {}
  TagResult<Id3v2Tag> Read();

 private:
  // Go: on with the next frame (also after a frame skipped for damage). Stop: the walk
  // ends quietly. Fail: the file system refused a read.
  enum class Next { Go, Stop, Fail };

  // count bytes forward from offset_ into dst (a few: sizes, flags, optional fields),
  // unsynchronised where the tag's reads are: ReadTagBytes into a buffer on the stack.
  bool ReadSmall(std::int64_t count, unsigned char* dst) {
    if (unsynchronisedReads_)
      return id3::ConsumeUnsynchronised(file_, offset_, count, reinterpret_cast<char*>(dst));
    if (!file_.ReadAt(offset_, reinterpret_cast<char*>(dst), count)) return false;
    offset_ += count;
    return true;
  }

  Next Fail(TagError error) {
    error_ = error;
    return Next::Fail;
  }
  Next ReadFailed() { return Fail(TagError::ReadFailed); }

  void ReadExtendedHeaderV23();
  void ReadExtendedHeaderV24();
  Next ReadFrameV22(unsigned char& firstIdByte);
  Next ReadFrameV23(unsigned char& firstIdByte);
  Next ReadFrameV24(unsigned char& firstIdByte);
  Next StepOver(std::int64_t size);
  Next ReadBody(Field field, std::int64_t size, bool compressed, std::int64_t statedSize);
  Next TakeBody(Field field, QByteArrayView body, bool compressed, std::int64_t statedSize);
  Next InflateBody(QByteArrayView& body, std::int64_t statedSize, bool& inflated);
  void TakeField(Field field, QByteArrayView body);
  bool IsPlausibleFrameStart(std::int64_t offset);
  std::int64_t ChooseV24Size(const unsigned char* sizeBytes);

  TagFile& file_;
  const std::uint32_t fields_;  // the fields whose text is decoded
  Id3v2Tag tag_;
  TagError error_ = TagError::None;
  std::int64_t offset_ = kHeaderSize;  // where the next read starts
  std::int64_t padding_ = 0;
  std::int64_t tagEnd_ = kHeaderSize;  // 10 + TagSize
  std::int64_t limit_ = kHeaderSize;   // no frame may run past this: the tag's or file's end
  bool unsynchronisedReads_ = false;   // versions 2.2 and 2.3: every read but the frame IDs
  QByteArray small_;                   // a version 2.4 frame resynchronised
  QByteArray body_;                    // a body that is not read in place
  QByteArray inflated_;
};

TagResult<Id3v2Tag> Id3v2Reader::Read() {
  TagResult<Id3v2Tag> result;
  unsigned char h[kHeaderSize];
  if (!file_.ReadAt(0, reinterpret_cast<char*>(h), kHeaderSize)) {
    result.Error = TagError::ReadFailed;
    return result;
  }
  tag_.MajorVersion = h[3];
  tag_.Revision = h[4];
  tag_.Unsynchronised = IsBitSet(h[5], 7);
  tag_.HasExtendedHeader = IsBitSet(h[5], 6);
  tag_.Experimental = IsBitSet(h[5], 5);
  tag_.TagSize = static_cast<std::int32_t>(Syncsafe(h + 6, 4));
  tagEnd_ = kHeaderSize + tag_.TagSize;
  limit_ = std::min(tagEnd_, file_.Size());
  // The frames end at the tag's end: new windows read no further (the audio is not wanted).
  struct ReadAhead {
    TagFile& file;
    ~ReadAhead() { file.SetReadAheadEnd(-1); }
  } readAhead{file_};
  file_.SetReadAheadEnd(tagEnd_);
  const int major = tag_.MajorVersion;
  unsynchronisedReads_ = tag_.Unsynchronised && major != 4;

  if (major > 2 && tag_.HasExtendedHeader) {
    if (major == 4) {
      ReadExtendedHeaderV24();
    } else {
      ReadExtendedHeaderV23();
    }
  }
  if (error_ == TagError::None) {
    unsigned char firstIdByte = 0;
    Next next = Next::Go;
    do {
      if (major <= 2) {
        next = ReadFrameV22(firstIdByte);
      } else if (major == 4) {
        next = ReadFrameV24(firstIdByte);
      } else {
        next = ReadFrameV23(firstIdByte);
      }
    } while (next == Next::Go && offset_ < tagEnd_ - 1 - padding_ && firstIdByte != 0);
  }
  result.Value = std::move(tag_);
  result.Error = error_;
  return result;
}

void Id3v2Reader::ReadExtendedHeaderV23() {
  // Size (not used), two flag bytes, the padding size, then the CRC when flagged.
  unsigned char p[10];
  if (!ReadSmall(10, p)) {
    error_ = TagError::ReadFailed;
    return;
  }
  tag_.HasCrc = IsBitSet(p[4], 7);
  padding_ = Shifted7(p + 6);
  if (tag_.HasCrc) {
    unsigned char crc[4];
    if (!ReadSmall(4, crc)) {
      error_ = TagError::ReadFailed;
      return;
    }
    tag_.Crc = static_cast<std::int32_t>(Shifted7(crc));
  }
}

void Id3v2Reader::ReadExtendedHeaderV24() {
  // A syncsafe size that counts itself, the number of flag bytes, the flags, then per set
  // flag a length byte and its data (update: none, CRC: 5 bytes, restrictions: 1 byte).
  // Some writers set the header flag without writing the extended header; a size that
  // cannot be one means the frames start right after the tag header.
  constexpr std::int64_t kWanted = 24;
  unsigned char e[kWanted];
  if (!file_.ReadAt(kHeaderSize, reinterpret_cast<char*>(e), kWanted)) {
    error_ = TagError::ReadFailed;
    return;
  }
  const bool syncsafe = ((e[0] | e[1] | e[2] | e[3]) & 0x80) == 0;
  const std::int64_t size = Syncsafe(e, 4);
  if (!syncsafe || size < 6 || kHeaderSize + size > tagEnd_) return;
  const std::int64_t known = std::min(size, kWanted);
  const int flagBytes = e[4];
  const unsigned char flags = flagBytes >= 1 ? e[5] : 0;
  tag_.HasCrc = IsBitSet(flags, 5);
  std::int64_t pos = 5 + flagBytes;
  if (IsBitSet(flags, 6) && pos < known) pos += 1 + e[pos];
  if (tag_.HasCrc && pos + 6 <= known && e[pos] == 5) {
    tag_.Crc = static_cast<std::int32_t>(static_cast<std::uint32_t>(Syncsafe(e + pos + 1, 5)));
  }
  offset_ = kHeaderSize + size;
}

Id3v2Reader::Next Id3v2Reader::ReadFrameV22(unsigned char& firstIdByte) {
  char id[3];
  if (!file_.ReadAt(offset_, id, 3)) return ReadFailed();
  offset_ += 3;
  firstIdByte = static_cast<unsigned char>(id[0]);
  unsigned char sizeBytes[3];
  if (!ReadSmall(3, sizeBytes)) return ReadFailed();
  const std::int64_t size = BigEndian(sizeBytes, 3);
  const Field field = LookUp(id, 3);
  if (field != Field::None && size > kMaxV22FrameSize) return Next::Stop;
  return ReadBody(field, size, false, 0);
}

Id3v2Reader::Next Id3v2Reader::ReadFrameV23(unsigned char& firstIdByte) {
  char id[4];
  if (!file_.ReadAt(offset_, id, 4)) return ReadFailed();
  offset_ += 4;
  firstIdByte = static_cast<unsigned char>(id[0]);
  // Size, status flags (not used), format flags.
  unsigned char p[6];
  if (!ReadSmall(6, p)) return ReadFailed();
  if (p[0] & 0x80) return Next::Stop;  // no frame is 2 GiB: the frame area is damaged here
  std::int64_t size = BigEndian(p, 4);
  const unsigned char format = p[5];
  const bool compressed = IsBitSet(format, 7);
  const bool encrypted = IsBitSet(format, 6);
  const bool grouped = IsBitSet(format, 5);
  // Decompressed size, encryption method and group identifier lead the frame's bytes.
  const std::int64_t extra = (compressed ? 4 : 0) + (encrypted ? 1 : 0) + (grouped ? 1 : 0);
  if (size < extra) return StepOver(size);  // the frame still says where the next begins
  std::int64_t statedSize = 0;
  if (extra > 0) {
    unsigned char e[6];
    if (!ReadSmall(extra, e)) return ReadFailed();
    size -= extra;
    // A decompressed size of 2 GiB or more cannot be inflated (0): the frame is skipped.
    if (compressed && (e[0] & 0x80) == 0) statedSize = BigEndian(e, 4);
  }
  return ReadBody(LookUp(id, 4), size, compressed, statedSize);
}

// Moves past size bytes of a frame that is not read.
Id3v2Reader::Next Id3v2Reader::StepOver(std::int64_t size) {
  if (offset_ + size > limit_) return Next::Stop;
  if (!unsynchronisedReads_) {
    offset_ += size;
    return Next::Go;
  }
  if (!ConsumeUnsynchronised(file_, offset_, size, nullptr)) return ReadFailed();
  return offset_ > limit_ ? Next::Stop : Next::Go;
}

Id3v2Reader::Next Id3v2Reader::ReadBody(Field field, std::int64_t size, bool compressed,
                                        std::int64_t statedSize) {
  if (offset_ + size > limit_) return Next::Stop;
  if (field == Field::None || size > kMaxTextFrameSize) return StepOver(size);
  QByteArrayView body;
  if (!unsynchronisedReads_ && size <= TagFile::kWindowSize) {
    if (!file_.View(offset_, size, body)) return ReadFailed();
    offset_ += size;
  } else {
    if (!ReadTagBytes(file_, offset_, size, unsynchronisedReads_, body_)) return ReadFailed();
    if (offset_ > limit_) return Next::Stop;
    body = body_;
  }
  return TakeBody(field, body, compressed, statedSize);
}

// The last step of every version's frame: a body read (and resynchronised) is inflated
// when compressed, then fills its field.
Id3v2Reader::Next Id3v2Reader::TakeBody(Field field, QByteArrayView body, bool compressed,
                                        std::int64_t statedSize) {
  if (compressed) {
    bool inflated = false;
    const Next next = InflateBody(body, statedSize, inflated);
    if (next != Next::Go || !inflated) return next;
  }
  TakeField(field, body);
  return Next::Go;
}

// Replaces body with its inflated data. inflated stays false when nothing can be inflated
// (a stated size of 0 or less, no data, nothing produced: the frame is skipped); Stop when
// the frame inflates beyond the limit.
Id3v2Reader::Next Id3v2Reader::InflateBody(QByteArrayView& body, std::int64_t statedSize,
                                           bool& inflated) {
  inflated = false;
  inflated_ = body.toByteArray();
  const std::optional<std::int64_t> length = InflateFrame(inflated_, statedSize);
  if (!length) return Next::Go;
  if (*length > kMaxInflatedFrameSize) return Next::Stop;
  body = inflated_;
  inflated = true;
  return Next::Go;
}

bool Id3v2Reader::IsPlausibleFrameStart(std::int64_t offset) {
  if (offset == tagEnd_) return true;
  if (offset > tagEnd_) return false;
  unsigned char id[4];
  if (!file_.ReadAt(offset, reinterpret_cast<char*>(id), 4)) return false;
  if (id[0] == 0) return true;  // padding
  return IsFrameIdByte(id[0]) && IsFrameIdByte(id[1]) && IsFrameIdByte(id[2]) &&
         IsFrameIdByte(id[3]);
}

// Version 2.4 sizes are syncsafe, but some writers stored plain ones: the plain reading is
// taken when only it lands on a frame, padding or the tag's end.
std::int64_t Id3v2Reader::ChooseV24Size(const unsigned char* sizeBytes) {
  const std::int64_t plain = BigEndian(sizeBytes, 4);
  const bool syncsafe = ((sizeBytes[1] | sizeBytes[2] | sizeBytes[3]) & 0x80) == 0;
  if (!syncsafe) return plain;
  const std::int64_t safe = Syncsafe(sizeBytes, 4);
  if (safe == plain || IsPlausibleFrameStart(offset_ + safe)) return safe;
  return IsPlausibleFrameStart(offset_ + plain) ? plain : safe;
}

Id3v2Reader::Next Id3v2Reader::ReadFrameV24(unsigned char& firstIdByte) {
  unsigned char h[10];
  if (!file_.ReadAt(offset_, reinterpret_cast<char*>(h), 10)) return ReadFailed();
  offset_ += 10;
  firstIdByte = h[0];
  if (h[4] & 0x80) return Next::Stop;  // no frame is 2 GiB: the frame area is damaged here
  const std::int64_t size = ChooseV24Size(h + 4);
  if (offset_ + size > limit_) return Next::Stop;
  const unsigned char format = h[9];
  const bool grouped = IsBitSet(format, 6);
  const bool compressed = IsBitSet(format, 3);
  const bool encrypted = IsBitSet(format, 2);
  const bool unsynchronised = IsBitSet(format, 1) || tag_.Unsynchronised;
  const bool hasDataLength = IsBitSet(format, 0);
  // Group identifier, encryption method and data length lead the stored bytes. A frame too
  // small to hold them (iTunes flags a data length on frames of one or two bytes) is
  // skipped; its size still says where the next frame begins.
  const std::int64_t extra = (grouped ? 1 : 0) + (encrypted ? 1 : 0) + (hasDataLength ? 4 : 0);
  const Field field = LookUp(reinterpret_cast<const char*>(h), 4);
  if (field == Field::None || size < extra || size - extra > kMaxTextFrameSize) {
    offset_ += size;
    return Next::Go;
  }
  QByteArrayView body;
  if (size <= TagFile::kWindowSize) {
    if (!file_.View(offset_, size, body)) return ReadFailed();
  } else {
    body_.resize(static_cast<qsizetype>(size));
    if (!file_.ReadAt(offset_, body_.data(), size)) return ReadFailed();
    body = body_;
  }
  offset_ += size;
  if (unsynchronised) {
    Resynchronise(body, small_);
    body = small_;
    if (body.size() < extra) return Next::Go;  // skipped as above
  }
  std::int64_t statedSize = kMaxInflatedFrameSize + 1;  // no data length: up to the limit
  if (hasDataLength) {
    const unsigned char* length = Bytes(body) + (extra - 4);
    // Not syncsafe: cannot be inflated (0), the frame is skipped.
    statedSize = (length[0] & 0x80) ? 0 : Syncsafe(length, 4);
  }
  body = body.sliced(static_cast<qsizetype>(extra));
  return TakeBody(field, body, compressed, statedSize);
}

// Fills the frame's field from its body. A body that cannot be decoded leaves every field
// as it was; a year that does not fit 16 bits gives year 0.
void Id3v2Reader::TakeField(Field field, QByteArrayView body) {
  if (body.isEmpty()) return;  // an empty frame changes nothing
  if ((fields_ & BitOf(field)) == 0) return;  // read and checked, not asked for
  std::int64_t cursor = 0;
  if (field == Field::Comment) {
    const int encoding = static_cast<unsigned char>(body[0]);
    cursor = 1;
    if (!TakeBytes(body, cursor, 3)) return;  // shorter than its language code
    TagResult<QString> description = ReadFrameText(body, cursor, encoding);
    if (!description.Ok()) return;
    TagResult<QString> text = ReadFrameText(body, cursor, encoding);
    if (!text.Ok()) return;
    tag_.CommentDescription = std::move(description.Value);
    tag_.Comment = std::move(text.Value);
    return;
  }
  TagResult<QString> text = ReadFrameText(body, cursor, kEncodingFromBody);
  if (!text.Ok()) return;
  if (field == Field::Year) {
    // Taggers write whole dates ("20150101") here.
    tag_.Year = ParseYearNumber(text.Value).value_or(0);
    return;
  }
  *TextSlot(tag_, field) = std::move(text.Value);
}

}  // namespace

TagResult<Id3v2Tag> ReadId3v2(TagFile& file, std::uint32_t fields) {
  return Id3v2Reader(file, fields).Read();
}

TagResult<Id3v2Tag> ReadId3v2(const QString& path) {
  TagFile file;
  if (!file.Open(path)) return {{}, TagError::CannotOpen};
  return ReadId3v2(file);
}

}  // namespace norvik
