// Tag reading: which tags a file carries, the ID3v1 trailer, and the ID3v2 tag at the start
// of the file (versions 2.2, 2.3 and 2.4) with its text decoding.
//
// Every reader comes in two forms: one that takes a path and opens the file itself, and one
// that takes an open TagFile, so that one file's three reads share one open and its reads.
// Both give the same results. No reader throws; a reader that can fail says why.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

#include "tags/tagfile.h"

namespace norvik {

// Tag-kind bits of DetectTags.
inline constexpr std::uint8_t kTagKindId3v1 = 0x01;  // the file ends with an ID3v1 trailer
inline constexpr std::uint8_t kTagKindId3v2 = 0x04;  // the file begins with an ID3v2 header

enum class TagError : std::uint8_t {
  None,
  CannotOpen,       // the file cannot be opened
  ReadFailed,       // the file system refused a read
  TooShort,         // an ID3v1 read of a file shorter than its 128-byte trailer
  Utf16Truncated,   // a UTF-16 string that ends inside its byte-order mark or right after it
};

template <typename T>
struct TagResult {
  T Value{};
  TagError Error = TagError::None;
  bool Ok() const { return Error == TagError::None; }
};

// The 128-byte trailer at the end of a file (ID3v1 and ID3v1.1). Texts are not trimmed.
struct Id3v1Tag {
  bool HasTrack = false;  // the ID3v1.1 layout was recognised
  QString Title;
  QString Artist;
  QString Album;
  std::int16_t Year = 0;
  QString Comment;
  int Track = 0;  // 0 to 255; 0 without HasTrack
  std::uint8_t Genre = 0;
};

// What the ID3v2 reader gives: the header facts and the text of the frames it knows.
struct Id3v2Tag {
  std::uint8_t MajorVersion = 0;
  std::uint8_t Revision = 0;
  bool Unsynchronised = false;
  bool HasExtendedHeader = false;
  bool Experimental = false;
  bool HasCrc = false;
  std::int32_t TagSize = 0;  // bytes after the 10-byte header
  std::int32_t Crc = 0;
  QString ContentGroup;        // TIT1, TT1
  QString Title;               // TIT2, TT2
  QString Subtitle;            // TIT3, TT3
  QString Artist;              // TPE1, TOPE, TP1
  QString Conductor;           // TPE3, TP3
  QString Remixer;             // TPE4, TP4
  QString Album;               // TALB, TAL
  std::int16_t Year = 0;       // TYER, TYE
  QString CommentDescription;  // COMM, COM
  QString Comment;             // COMM, COM
  QString Track;               // TRCK, TRK, unchanged ("3/12")
  QString Genre;               // TCON, TCO, unchanged
  QString Lyricist;            // TEXT, TOLY, TXT, TEX
  QString Composer;            // TCOM, TPE2, TCM, TP2
};

// Which text fields a reader decodes (bits; ReadId3v1's and ReadId3v2's fields): a caller
// that takes only some of them passes those, and the others stay empty. Nothing else of a
// read changes with them: every frame is read, checked and inflated as ever (its size
// limits, a damaged frame area and a failed read end the read where they did), only the
// text of a frame whose field is not asked for is not decoded.
inline constexpr std::uint32_t kTagTitle = 1U << 0;         // both tags
inline constexpr std::uint32_t kTagArtist = 1U << 1;        // both tags
inline constexpr std::uint32_t kTagAlbum = 1U << 2;         // both tags
inline constexpr std::uint32_t kTagYear = 1U << 3;          // both tags
inline constexpr std::uint32_t kTagComment = 1U << 4;       // both (ID3v2: the description too)
inline constexpr std::uint32_t kTagTrack = 1U << 5;         // ID3v2 (ID3v1's is a number)
inline constexpr std::uint32_t kTagGenre = 1U << 6;         // ID3v2 (ID3v1's is a number)
inline constexpr std::uint32_t kTagLyricist = 1U << 7;      // ID3v2
inline constexpr std::uint32_t kTagComposer = 1U << 8;      // ID3v2
inline constexpr std::uint32_t kTagContentGroup = 1U << 9;  // ID3v2
inline constexpr std::uint32_t kTagSubtitle = 1U << 10;     // ID3v2
inline constexpr std::uint32_t kTagConductor = 1U << 11;    // ID3v2
inline constexpr std::uint32_t kTagRemixer = 1U << 12;      // ID3v2
inline constexpr std::uint32_t kAllTagFields = ~0U;

// The tag-kind bits of the file: kTagKindId3v1 when its last 128 bytes begin with "TAG",
// kTagKindId3v2 when its first 3 bytes are "ID3".
TagResult<std::uint8_t> DetectTags(TagFile& file);
TagResult<std::uint8_t> DetectTags(const QString& path);

// The trailer at the file's last 128 bytes; the caller has seen kTagKindId3v1.
TagResult<Id3v1Tag> ReadId3v1(TagFile& file, std::uint32_t fields = kAllTagFields);
TagResult<Id3v1Tag> ReadId3v1(const QString& path);

// Text and comment frames larger than this (as stored) are stepped over unread, like
// frames the reader does not know.
inline constexpr std::int64_t kMaxTextFrameSize = 1 << 20;

// The tag at the start of the file; the caller has seen kTagKindId3v2. A frame whose body
// cannot be decoded (a year outside 16 bits gives year 0) is skipped and the read goes on;
// a damaged or truncated frame area, a version 2.2 table frame above 10240 bytes or a frame
// that inflates to more than kMaxInflatedFrameSize ends the read quietly with the fields
// read so far. Only a file that cannot be opened or read is an error.
TagResult<Id3v2Tag> ReadId3v2(TagFile& file, std::uint32_t fields = kAllTagFields);
TagResult<Id3v2Tag> ReadId3v2(const QString& path);

// --- Building blocks of the readers ---

// Legacy tag text of a fixed-width field: with stopAtZero the bytes before the first zero
// byte, else all of them (zero bytes included), decoded as legacy tag text.
QString ReadTagText(QByteArrayView field, bool stopAtZero);
// The same for at most maxLength bytes of the file at offset.
TagResult<QString> ReadTagText(TagFile& file, std::int64_t offset, std::int64_t maxLength,
                               bool stopAtZero);

// Reads count bytes forward from offset into out and leaves offset after the last byte
// consumed. With unsynchronised, a zero byte directly after 0xFF is dropped and does not
// count, also when it follows the last byte taken. False when the file system refuses.
bool ReadTagBytes(TagFile& file, std::int64_t& offset, std::int64_t count,
                  bool unsynchronised, QByteArray& out);

// count bytes of body at cursor; cursor moves past them. No value when body runs out first.
std::optional<QByteArrayView> TakeBytes(QByteArrayView body, std::int64_t& cursor,
                                        std::int64_t count);

// Passed as encoding to ReadFrameText: take the encoding byte from the body first.
inline constexpr int kEncodingFromBody = -1;

// One string of a frame body at cursor, in the given ID3v2 text encoding (0 legacy text,
// 1 UTF-16 with a byte-order mark, 2 UTF-16 big-endian, 3 UTF-8; other values give an
// empty text and consume nothing). The cursor ends after the string's terminator.
TagResult<QString> ReadFrameText(QByteArrayView body, std::int64_t& cursor, int encoding);

// Whether bit (0 = least significant) of value is set.
constexpr bool IsBitSet(std::uint8_t value, int bit) { return ((value >> bit) & 1U) != 0; }

// The number a year text begins with: spaces, tabs and line feeds are ignored wherever they
// stand; an optional sign and the decimal digits after it count, up to the first other
// character; no digits give 0. No value when the number does not fit 16 bits.
std::optional<std::int16_t> ParseYearNumber(QStringView text);

}  // namespace norvik
