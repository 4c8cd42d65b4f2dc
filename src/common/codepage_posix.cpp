// Code page layer for systems whose own code page is UTF-8 (Linux and other POSIX systems).
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

#include "common/codepage.h"

namespace norvik {

QByteArray ToFileText(QStringView text) {
  // UTF-8 represents every character; lone surrogates become "?" as elsewhere.
  QString copy;
  bool clean = true;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    if (c.isSurrogate()) {
      clean = false;
      break;
    }
  }
  if (clean) return text.toUtf8();
  copy.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      copy.append(c);
      copy.append(text[++i]);
    } else if (c.isSurrogate()) {
      copy.append(QLatin1Char('?'));
    } else {
      copy.append(c);
    }
  }
  return copy.toUtf8();
}

QByteArray ToFileTextJoined(const QStringView* parts, int count, QChar separator,
                            QByteArrayView end) {
  // Encoded straight into the result, which has room for three bytes a unit (a pair of
  // units takes four); lone surrogates become "?" as in ToFileText.
  qsizetype room = end.size() + 3 * qsizetype(std::max(0, count - 1));
  for (int i = 0; i < count; ++i) room += 3 * parts[i].size();
  QByteArray out(room, Qt::Uninitialized);
  char* d = out.data();
  const auto put = [&d](char32_t c) {
    if (c < 0x80) {
      *d++ = char(c);
    } else if (c < 0x800) {
      *d++ = char(0xC0 | (c >> 6));
      *d++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *d++ = char(0xE0 | (c >> 12));
      *d++ = char(0x80 | ((c >> 6) & 0x3F));
      *d++ = char(0x80 | (c & 0x3F));
    } else {
      *d++ = char(0xF0 | (c >> 18));
      *d++ = char(0x80 | ((c >> 12) & 0x3F));
      *d++ = char(0x80 | ((c >> 6) & 0x3F));
      *d++ = char(0x80 | (c & 0x3F));
    }
  };
  for (int i = 0; i < count; ++i) {
    if (i > 0) put(separator.unicode());
    const char16_t* p = parts[i].utf16();
    const qsizetype n = parts[i].size();
    for (qsizetype k = 0; k < n; ++k) {
      const char16_t u = p[k];
      if (u < 0x80) {
        *d++ = char(u);
      } else if (QChar::isHighSurrogate(u) && k + 1 < n && QChar::isLowSurrogate(p[k + 1])) {
        put(QChar::surrogateToUcs4(u, p[++k]));
      } else if (QChar::isSurrogate(u)) {
        *d++ = '?';
      } else {
        put(u);
      }
    }
  }
  if (!end.isEmpty()) {
    std::memcpy(d, end.data(), std::size_t(end.size()));
    d += end.size();
  }
  out.truncate(d - out.constData());
  return out;
}

QString FromFileText(QByteArrayView bytes) { return QString::fromUtf8(bytes); }

bool FileTextIsUtf8() { return true; }
const bool kFileTextIsUtf8 = true;

QString CodePageRule() {
  return QStringLiteral("posix; files in UTF-8; legacy tags UTF-8, else CP932");
}

QByteArray FileTextToUtf8(QByteArrayView bytes) {
  if (IsValidUtf8(bytes)) return bytes.toByteArray();
  return QString::fromUtf8(bytes).toUtf8();
}

namespace {

bool IsCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Whether the bytes end with a lead byte whose trail byte is missing.
bool EndsInsideCp932Character(QByteArrayView bytes) {
  qsizetype i = 0;
  while (i < bytes.size()) {
    if (IsCp932LeadByte(static_cast<unsigned char>(bytes[i]))) {
      if (i + 1 == bytes.size()) return true;
      i += 2;
    } else {
      ++i;
    }
  }
  return false;
}

}  // namespace

QString DecodeLegacyTagText(QByteArrayView bytes) {
  if (IsValidUtf8(bytes)) return QString::fromUtf8(bytes);
  // Stateless, so one decoder per thread serves every call (making one costs about a
  // microsecond, which shows in a build of 100,000 files with Shift-JIS tags).
  thread_local QStringDecoder decoder("CP932", QStringDecoder::Flag::Stateless);
  if (!decoder.isValid()) return QString::fromUtf8(bytes);
  QString text = decoder.decode(bytes);
  // ICU marks illegal bytes with U+001A (SUB) and drops a lead byte cut off at the end;
  // both are shown as U+FFFD like every other undecodable part.
  if (!bytes.contains('\x1A')) text.replace(QChar(0x1A), QChar(0xFFFD));
  if (EndsInsideCp932Character(bytes)) text.append(QChar(0xFFFD));
  return text;
}

}  // namespace norvik
