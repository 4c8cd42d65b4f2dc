// Text decoding of the tags: legacy tag text of fixed-width fields, the ID3v2 text
// encodings of frame bodies (legacy text, UTF-16 with and without a byte-order mark,
// UTF-16 big-endian, UTF-8) and the year number.
#include "tags/id3module.h"

#include "common/codepage.h"
#include "tags/id3bytes.h"

namespace norvik {
namespace {

using id3::Bytes;

// Units that are not part of a surrogate pair cannot be shown or stored: U+FFFD instead.
void ReplaceLoneSurrogates(QString& text) {
  const qsizetype n = text.size();
  QChar* d = nullptr;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (!c.isSurrogate()) continue;
    if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      ++i;
      continue;
    }
    if (!d) d = text.data();
    d[i] = QChar(QChar::ReplacementCharacter);
  }
}

// 16-bit units from cursor up to a zero unit or the last whole pair of the body; the cursor
// ends two bytes past where the collecting stopped.
QString TakeUtf16(QByteArrayView body, std::int64_t& cursor, bool littleEndian,
                  bool markOddByte) {
  const unsigned char* p = Bytes(body);
  const std::int64_t n = body.size();
  std::int64_t pos = cursor;
  while (pos + 2 <= n && (p[pos] != 0 || p[pos + 1] != 0)) pos += 2;
  QString text(static_cast<qsizetype>((pos - cursor) / 2), Qt::Uninitialized);
  QChar* out = text.data();
  for (std::int64_t i = cursor; i < pos; i += 2) {
    const char16_t unit = littleEndian ? static_cast<char16_t>(p[i] | (p[i + 1] << 8))
                                       : static_cast<char16_t>((p[i] << 8) | p[i + 1]);
    *out++ = QChar(unit);
  }
  ReplaceLoneSurrogates(text);
  if (markOddByte && pos + 1 == n) text.append(QChar(QChar::ReplacementCharacter));
  cursor = pos + 2;
  return text;
}

}  // namespace

QString ReadTagText(QByteArrayView field, bool stopAtZero) {
  if (stopAtZero) {
    const qsizetype zero = field.indexOf('\0');
    if (zero >= 0) field = field.first(zero);
  }
  return DecodeLegacyTagText(field);
}

TagResult<QString> ReadTagText(TagFile& file, std::int64_t offset, std::int64_t maxLength,
                               bool stopAtZero) {
  TagResult<QString> result;
  if (maxLength <= 0) return result;
  QByteArray bytes(static_cast<qsizetype>(maxLength), Qt::Uninitialized);
  if (!file.ReadAt(offset, bytes.data(), maxLength)) {
    result.Error = TagError::ReadFailed;
    return result;
  }
  result.Value = ReadTagText(bytes, stopAtZero);
  return result;
}

std::optional<QByteArrayView> TakeBytes(QByteArrayView body, std::int64_t& cursor,
                                        std::int64_t count) {
  if (cursor < 0 || count < 0 || cursor > body.size() || count > body.size() - cursor) {
    return std::nullopt;
  }
  const QByteArrayView taken = body.sliced(static_cast<qsizetype>(cursor),
                                           static_cast<qsizetype>(count));
  cursor += count;
  return taken;
}

TagResult<QString> ReadFrameText(QByteArrayView body, std::int64_t& cursor, int encoding) {
  TagResult<QString> result;
  const std::int64_t n = body.size();
  if (encoding == kEncodingFromBody) {
    if (cursor < 0 || cursor >= n) return result;
    encoding = static_cast<unsigned char>(body[static_cast<qsizetype>(cursor)]);
    ++cursor;
  }
  if (cursor < 0 || cursor >= n) return result;
  switch (encoding) {
    case 0:
    case 3: {
      const QByteArrayView rest = body.sliced(static_cast<qsizetype>(cursor));
      const qsizetype zero = rest.indexOf('\0');
      const QByteArrayView bytes = zero >= 0 ? rest.first(zero) : rest;
      cursor += bytes.size() + 1;  // past the zero byte, or one past the end
      result.Value = encoding == 0 ? DecodeLegacyTagText(bytes) : QString::fromUtf8(bytes);
      return result;
    }
    case 1: {
      const std::optional<QByteArrayView> mark = TakeBytes(body, cursor, 2);
      // A zero unit is no byte-order mark but the terminator of an empty string written
      // without one (iTunes does so for empty comment descriptions).
      if (mark && (*mark)[0] == '\0' && (*mark)[1] == '\0') return result;
      if (!mark) {
        result.Error = TagError::Utf16Truncated;
        return result;
      }
      const auto b0 = static_cast<unsigned char>((*mark)[0]);
      const auto b1 = static_cast<unsigned char>((*mark)[1]);
      bool littleEndian = b0 == 0xFF;
      if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
        // A mark followed by fewer than two bytes is a damaged string.
        if (n - cursor < 2) {
          result.Error = TagError::Utf16Truncated;
          return result;
        }
      } else {
        // No byte-order mark at all (some encoders write bare UTF-16): the two bytes are
        // the first unit. Taking them as a mark would lose that letter and swap the rest.
        cursor -= 2;
        littleEndian = !(b0 == 0 && b1 != 0);
      }
      result.Value = TakeUtf16(body, cursor, littleEndian, false);
      return result;
    }
    case 2:
      result.Value = TakeUtf16(body, cursor, false, true);
      return result;
    default:
      return result;  // an encoding this reader does not know: empty, nothing consumed
  }
}

std::optional<std::int16_t> ParseYearNumber(QStringView text) {
  const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; };
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  std::int64_t value = 0;
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (isBlank(c)) continue;
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c.unicode() - u'0');
    if (value > 32768) return std::nullopt;  // no further digit can bring it back
  }
  if (negative) value = -value;
  if (value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

}  // namespace norvik
