// Builds ID3 tag bytes for tests (see tagbuilder.h).
#include "support/tagbuilder.h"

#include <algorithm>

namespace norvik::testing {

// Fills from the last byte backwards; bits that do not fit the width are dropped, so 0x01020304 in
// 3 bytes is 02 03 04.
QByteArray BigEndianBytes(std::uint32_t value, int width) {
  QByteArray out(width, '\0');
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
  return out;
}

// Seven bits per byte with the top bit clear, so a size can never look like an MPEG sync. 257 in 4
// bytes is 00 00 02 01.
QByteArray SyncsafeBytes(std::uint32_t value, int width) {
  QByteArray out(width, '\0');
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>(value & 0x7F);
    value >>= 7;
  }
  return out;
}

// Puts a zero after each 0xFF that is followed by 0xE0 or more, by a zero, or by nothing: FF E0
// becomes FF 00 E0, while FF 41 stays. The zero case matters because a reader drops one zero after
// 0xFF and would otherwise lose a real one.
QByteArray Unsynchronise(const QByteArray& bytes) {
  QByteArray out;
  out.reserve(bytes.size() + bytes.size() / 8 + 1);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out.append(static_cast<char>(b));
    if (b != 0xFF) continue;
    if (i + 1 == bytes.size()) {
      out.append('\0');
    } else {
      const auto next = static_cast<unsigned char>(bytes[i + 1]);
      if (next == 0 || next >= 0xE0) out.append('\0');
    }
  }
  return out;
}

// A valid zlib stream that compresses nothing: blocks of at most 65535 bytes, each with a
// last-block flag, its length and the inverted length, low byte first. 70000 bytes make blocks of
// 65535 and 4465. The do loop gives empty input the one empty block it needs.
QByteArray ZlibStored(const QByteArray& bytes) {
  QByteArray out("\x78\x01", 2);
  qsizetype pos = 0;
  do {
    const qsizetype len = std::min<qsizetype>(0xFFFF, bytes.size() - pos);
    const bool last = pos + len == bytes.size();
    out.append(static_cast<char>(last ? 1 : 0));
    out.append(static_cast<char>(len & 0xFF));
    out.append(static_cast<char>(len >> 8));
    out.append(static_cast<char>(~len & 0xFF));
    out.append(static_cast<char>((~len >> 8) & 0xFF));
    out.append(bytes.sliced(pos, len));
    pos += len;
  } while (pos < bytes.size());
  // The Adler-32 sum over the original bytes, stored high byte first, unlike the block lengths.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char c : bytes) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  out.append(BigEndianBytes((b << 16) | a, 4));
  return out;
}

// Writes the UTF-16 units as they are, so a character outside the basic plane becomes its two
// surrogates. No terminator is added.
QByteArray Utf16Le(QStringView text, bool withMark) {
  QByteArray out;
  if (withMark) out.append("\xFF\xFE", 2);
  for (const QChar c : text) {
    out.append(static_cast<char>(c.unicode() & 0xFF));
    out.append(static_cast<char>(c.unicode() >> 8));
  }
  return out;
}

QByteArray Utf16Be(QStringView text, bool withMark) {
  QByteArray out;
  if (withMark) out.append("\xFE\xFF", 2);
  for (const QChar c : text) {
    out.append(static_cast<char>(c.unicode() >> 8));
    out.append(static_cast<char>(c.unicode() & 0xFF));
  }
  return out;
}

QByteArray TextBody(std::uint8_t encoding, const QByteArray& text) {
  QByteArray out(1, static_cast<char>(encoding));
  out.append(text);
  return out;
}

// The parts are joined as given. The description has to bring its own terminator, in the width the
// encoding calls for, or it runs into the text.
QByteArray CommentBody(std::uint8_t encoding, const QByteArray& language,
                       const QByteArray& description, const QByteArray& text) {
  QByteArray out(1, static_cast<char>(encoding));
  out.append(language);
  out.append(description);
  out.append(text);
  return out;
}

namespace {

// A longer value is cut at the field's width; a shorter one leaves the trailer's zeros behind it.
void PutField(QByteArray& trailer, int offset, int width, const QByteArray& value) {
  for (int i = 0; i < width && i < value.size(); ++i) trailer[offset + i] = value[i];
}

}  // namespace

QByteArray Id3v1Trailer(const Id3v1Fields& f) {
  QByteArray t(128, '\0');
  PutField(t, 0, 3, f.magic);
  PutField(t, 3, 30, f.title);
  PutField(t, 33, 30, f.artist);
  PutField(t, 63, 30, f.album);
  PutField(t, 93, 4, f.year);
  // A track takes the last two bytes of the comment field, a zero at 125 and the number at 126, so
  // the comment must end after 97 + 28 = 125.
  PutField(t, 97, f.track ? 28 : 30, f.comment);
  if (f.track) {
    t[125] = '\0';
    t[126] = static_cast<char>(*f.track);
  }
  t[127] = static_cast<char>(f.genre);
  return t;
}

Id3v2Builder& Id3v2Builder::HeaderFlags(std::uint8_t flags) {
  flags_ = flags;
  return *this;
}

Id3v2Builder& Id3v2Builder::Unsynchronised() {
  unsynchronised_ = true;
  return *this;
}

// The bytes go in front of all frames unchanged, so they must include the extended header's own
// size. Build sets the header flag for it even when they are empty.
Id3v2Builder& Id3v2Builder::ExtendedHeader(const QByteArray& bytes) {
  hasExtended_ = true;
  extended_ = bytes;
  return *this;
}

Id3v2Builder& Id3v2Builder::Frame(const QByteArray& id, const QByteArray& body,
                                  const FrameOptions& options) {
  // Only stored here; the bytes are made in Build. Unsynchronised() therefore applies to frames
  // added before it as well.
  items_.push_back({true, id, body, options});
  return *this;
}

// Encoding 0 and a closing zero: "AB" gives the body 00 41 42 00.
Id3v2Builder& Id3v2Builder::Text(const QByteArray& id, const QByteArray& latin) {
  QByteArray body = TextBody(0, latin);
  body.append('\0');
  return Frame(id, body);
}

// Goes between the frames in the order of the calls, with no frame header, for padding or for
// bytes that are no frame at all.
Id3v2Builder& Id3v2Builder::Raw(const QByteArray& bytes) {
  items_.push_back({false, {}, bytes, {}});
  return *this;
}

Id3v2Builder& Id3v2Builder::Padding(int count) { return Raw(QByteArray(count, '\0')); }

// Replaces only the number in the tag header; the content keeps its real length, so a test can
// state a size that does not match.
Id3v2Builder& Id3v2Builder::TagSize(std::uint32_t size) {
  tagSize_ = size;
  return *this;
}

QByteArray Id3v2Builder::FrameBytes(const QByteArray& id, const QByteArray& body,
                                    const FrameOptions& o) const {
  QByteArray out = id;
  const QByteArray payload = o.compressed ? ZlibStored(body) : body;
  // The length before compression, unless the options state another one.
  const std::uint32_t stated = o.statedSize.value_or(static_cast<std::uint32_t>(body.size()));
  // These versions have a three-byte size and no flag bytes, so the options for grouping,
  // encryption and flags have no effect.
  if (major_ <= 2) {
    out.append(BigEndianBytes(o.sizeField.value_or(static_cast<std::uint32_t>(payload.size())), 3));
    out.append(payload);
    return out;
  }
  QByteArray data;
  std::uint8_t format = 0;
  if (major_ == 4) {
    if (o.grouped) data.append('\x01');
    if (o.encrypted) data.append('\x80');
    if (o.dataLength || o.compressed) data.append(SyncsafeBytes(stated));
    data.append(payload);
    // The extra bytes in front of the payload are unsynchronised along with it, and the frame size
    // below counts the inserted zeros.
    if (o.unsynchronised || unsynchronised_) data = Unsynchronise(data);
    format = static_cast<std::uint8_t>((o.grouped ? 0x40 : 0) | (o.compressed ? 0x08 : 0) |
                                       (o.encrypted ? 0x04 : 0) |
                                       (o.unsynchronised ? 0x02 : 0) |
                                       (o.dataLength || o.compressed ? 0x01 : 0));
  } else {
    // Version 2.3 has another order than 2.4, with the length first and the group byte last. It
    // writes the length as a plain number and uses other flag bits.
    if (o.compressed) data.append(BigEndianBytes(stated, 4));
    if (o.encrypted) data.append('\x80');
    if (o.grouped) data.append('\x01');
    data.append(payload);
    format = static_cast<std::uint8_t>((o.compressed ? 0x80 : 0) | (o.encrypted ? 0x40 : 0) |
                                       (o.grouped ? 0x20 : 0));
  }
  const std::uint32_t size = o.sizeField.value_or(static_cast<std::uint32_t>(data.size()));
  // Version 2.4 sizes are syncsafe: 200 is written 00 00 01 48, against 00 00 00 C8 with
  // plainSize. A size given in the options is written plain in any version, so every 32-bit value
  // can be tested.
  out.append(major_ == 4 && !o.plainSize && !o.sizeField ? SyncsafeBytes(size)
                                                          : BigEndianBytes(size, 4));
  out.append(static_cast<char>(o.statusFlags));
  // Given flags replace the computed ones, while the data stays as the other options made it; the
  // two can be made to disagree.
  out.append(static_cast<char>(o.formatFlags.value_or(format)));
  out.append(data);
  return out;
}

QByteArray Id3v2Builder::Build() const {
  QByteArray area = extended_;
  for (const Item& item : items_) {
    area.append(item.isFrame ? FrameBytes(item.id, item.bytes, item.options) : item.bytes);
  }
  // Versions 2.2 and 2.3 unsynchronise everything after the header; 2.4 each frame.
  if (unsynchronised_ && major_ != 4) area = Unsynchronise(area);
  std::uint8_t flags = flags_;
  // These bits are added to the flags from HeaderFlags, which cannot switch them off.
  if (unsynchronised_) flags |= 0x80;
  if (hasExtended_) flags |= 0x40;
  QByteArray out("ID3", 3);
  out.append(static_cast<char>(major_));
  out.append(static_cast<char>(revision_));
  out.append(static_cast<char>(flags));
  // The size leaves out the ten header bytes and is taken after unsynchronising, so it counts the
  // inserted zeros.
  out.append(SyncsafeBytes(tagSize_.value_or(static_cast<std::uint32_t>(area.size()))));
  out.append(area);
  return out;
}

QByteArray TitledTrack(const QByteArray& title) {
  return Id3v2Builder(3).Frame("TIT2", TextBody(0, title)).Build() + QByteArray(64, '\xFF');
}

}  // namespace norvik::testing
