// Builds the bytes of ID3v1 trailers and ID3v2 tags for tests, case by case.
//
//   QByteArray tag = Id3v2Builder(3).Text("TIT2", "Title").Frame("TPE1", body).Build();
//
// Everything is raw bytes, so a case can also say exactly what a broken writer wrote.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "support/files.h"  // where the bytes built here are written (WriteTestFile)

namespace norvik::testing {

// --- Byte helpers ---

QByteArray BigEndianBytes(std::uint32_t value, int width);
QByteArray SyncsafeBytes(std::uint32_t value, int width = 4);
// Inserts a zero byte after every 0xFF that is followed by a zero byte or a byte >= 0xE0,
// and after a final 0xFF (the ID3 unsynchronisation scheme).
QByteArray Unsynchronise(const QByteArray& bytes);
// A valid zlib stream of bytes made of stored (uncompressed) deflate blocks: no zlib needed.
QByteArray ZlibStored(const QByteArray& bytes);
QByteArray Utf16Le(QStringView text, bool withMark);
QByteArray Utf16Be(QStringView text, bool withMark);

// --- Frame bodies ---

// Encoding byte + the text bytes as given + an optional terminator.
QByteArray TextBody(std::uint8_t encoding, const QByteArray& text);
// Encoding byte + language + description + text, each string passed as its encoded bytes
// including any terminator the case wants.
QByteArray CommentBody(std::uint8_t encoding, const QByteArray& language,
                       const QByteArray& description, const QByteArray& text);

// --- ID3v1 ---

struct Id3v1Fields {
  QByteArray title;    // up to 30 bytes, zero-padded
  QByteArray artist;   // up to 30 bytes
  QByteArray album;    // up to 30 bytes
  QByteArray year;     // up to 4 bytes
  QByteArray comment;  // up to 30 bytes (28 when track is set)
  std::optional<std::uint8_t> track;  // ID3v1.1: zero byte at 125, track at 126
  std::uint8_t genre = 0xFF;
  QByteArray magic = "TAG";
};
QByteArray Id3v1Trailer(const Id3v1Fields& fields);

// --- ID3v2 ---

struct FrameOptions {
  // Version 2.3 format flags: compression (0x80, with the 4-byte size and zlib data),
  // encryption (0x40, method byte), grouping (0x20, group byte).
  // Version 2.4: grouping (0x40), compression (0x08), encryption (0x04),
  // unsynchronisation (0x02), data-length indicator (0x01).
  bool compressed = false;
  bool encrypted = false;
  bool grouped = false;
  bool unsynchronised = false;  // version 2.4 frame flag
  bool dataLength = false;      // version 2.4 data-length indicator (set with compression)
  std::uint8_t statusFlags = 0;
  // Overrides: the size field as written (plain big-endian instead of syncsafe in 2.4,
  // a wrong size), the decompressed size, the whole format flag byte.
  std::optional<std::uint32_t> sizeField;
  bool plainSize = false;  // version 2.4: write the true size big-endian, not syncsafe
  std::optional<std::uint32_t> statedSize;
  std::optional<std::uint8_t> formatFlags;
};

class Id3v2Builder {
 public:
  explicit Id3v2Builder(int major, int revision = 0) : major_(major), revision_(revision) {}

  // Header flags as written; Unsynchronised() also applies the scheme to the tag bytes.
  Id3v2Builder& HeaderFlags(std::uint8_t flags);
  Id3v2Builder& Unsynchronised();
  // The extended header's bytes exactly as given (the header flag is set).
  Id3v2Builder& ExtendedHeader(const QByteArray& bytes);
  // One frame: ID (3 or 4 bytes by version) and body.
  Id3v2Builder& Frame(const QByteArray& id, const QByteArray& body, const FrameOptions& options = {});
  // A text frame with encoding 0 and a zero terminator.
  Id3v2Builder& Text(const QByteArray& id, const QByteArray& latin);
  // Bytes placed in the frame area as they are.
  Id3v2Builder& Raw(const QByteArray& bytes);
  Id3v2Builder& Padding(int count);
  // The header's tag size; by default the number of bytes after the header.
  Id3v2Builder& TagSize(std::uint32_t size);

  QByteArray Build() const;

 private:
  QByteArray FrameBytes(const QByteArray& id, const QByteArray& body,
                        const FrameOptions& options) const;

  struct Item {
    bool isFrame = false;
    QByteArray id;
    QByteArray bytes;  // the body of a frame, or raw bytes
    FrameOptions options;
  };

  int major_;
  int revision_;
  std::uint8_t flags_ = 0;
  bool unsynchronised_ = false;
  bool hasExtended_ = false;
  QByteArray extended_;
  std::vector<Item> items_;  // frames, raw bytes and padding in order
  std::optional<std::uint32_t> tagSize_;
};

// A track with an ID3v2.3 title (TIT2, Latin-1, no terminator) and 64 bytes of audio (0xFF).
QByteArray TitledTrack(const QByteArray& title);

}  // namespace norvik::testing

// GoogleTest shows these as text in failure messages (bytes as hex escapes).
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toUtf8().constData() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
  *os << '"' << bytes.toPercentEncoding(" !#$&'()*+,/:;=?@[]").constData() << '"';
}
