// Code page layer for Windows: the ANSI code page (CP_ACP) for files and legacy tag text.
#include <windows.h>

#include <algorithm>

#include "common/codepage.h"
#include "common/codepage_win32.h"

namespace norvik {
namespace {

QString FromAnsi(QByteArrayView bytes) {
  if (bytes.isEmpty()) return QString();
  const int size = static_cast<int>(bytes.size());
  // Decoded once, straight into the result: no ANSI code page (single-byte, double-byte or
  // UTF-8) gives more UTF-16 units than it has bytes. A buffer too small would only fail
  // the call and take the way below.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  QString decoded(bytes.size(), Qt::Uninitialized);
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size,
                                    reinterpret_cast<wchar_t*>(decoded.data()), size);
  if (n > 0) {
    decoded.truncate(n);
    return decoded;
  }
  // Some part is undecodable: go character by character, so that each bad part becomes
  // one U+FFFD and nothing else is lost. Left to the system, a lead byte whose second byte
  // cannot follow it takes that byte with it (Wine does so), and a TAB taken that way
  // splits a database line into four fields.
  QString text;
  text.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  int i = 0;
  while (i < size) {
    const bool pair = i + 1 < size && IsDBCSLeadByteEx(CP_ACP, p[i]);
    const int len = pair ? 2 : 1;
    wchar_t wide[2];
    const int got = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS,
                                        reinterpret_cast<const char*>(p + i), len, wide, 2);
    if (got > 0) {
      text.append(QString::fromWCharArray(wide, got));
      i += len;
      continue;
    }
    text.append(QChar(0xFFFD));
    // No double-byte code page of Windows has a second byte below 0x40: such a byte is a
    // character of its own, while an unassigned pair is one bad character.
    i += pair && p[i + 1] >= 0x40 ? 2 : 1;
  }
  return text;
}

}  // namespace

unsigned long ExactConversionFlags(unsigned codePage) {
  return codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
}

QByteArray ToCodePageText(unsigned codePage, QStringView text) {
  if (text.isEmpty()) return QByteArray();
  const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
  const int len = static_cast<int>(text.size());
  // Where the ANSI code page is UTF-8 (Windows' "Unicode UTF-8 for worldwide language
  // support"), a default character would make every conversion fail, and every line empty.
  const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
  const int n = WideCharToMultiByte(codePage, 0, wide, len, nullptr, 0, fallback, nullptr);
  if (n <= 0) return QByteArray();
  QByteArray out(n, '\0');
  WideCharToMultiByte(codePage, 0, wide, len, out.data(), n, fallback, nullptr);
  return out;
}

QByteArray ToFileText(QStringView text) { return ToCodePageText(GetACP(), text); }

QByteArray ToFileTextJoined(const QStringView* parts, int count, QChar separator,
                            QByteArrayView end) {
  // The joined text converted at once, as ToFileText converts a line.
  qsizetype size = std::max(0, count - 1);
  for (int i = 0; i < count; ++i) size += parts[i].size();
  QString text;
  text.reserve(size);
  for (int i = 0; i < count; ++i) {
    if (i > 0) text.append(separator);
    text.append(parts[i]);
  }
  QByteArray out = ToFileText(text);
  out.append(end);
  return out;
}

QString FromFileText(QByteArrayView bytes) { return FromAnsi(bytes); }

bool FileTextIsUtf8() { return GetACP() == CP_UTF8; }
const bool kFileTextIsUtf8 = false;

QString CodePageRule() {
  return QStringLiteral("windows; files and legacy tags in ANSI code page ") +
         QString::number(GetACP());
}

QByteArray FileTextToUtf8(QByteArrayView bytes) { return FromAnsi(bytes).toUtf8(); }

QString DecodeLegacyTagText(QByteArrayView bytes) { return FromAnsi(bytes); }

}  // namespace norvik
