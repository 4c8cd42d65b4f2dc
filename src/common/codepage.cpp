// Platform-independent part of the code page layer.
#include "common/codepage.h"

namespace norvik {

// Decodes and checks UTF-8 strictly. IsValidUtf8 steps over ASCII itself and hands every other
// byte to DecodeUtf8Sequence, whose length moves the scan on and whose 0 ends it.
int DecodeUtf8Sequence(const unsigned char* p, qsizetype n, qsizetype i, char32_t& cp) {
  const unsigned char c = p[i];
  int extra = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    cp = c & 0x07;
  } else {
    // 80 to C1 and F5 to FF start no valid sequence.
    return 0;
  }
  if (n - i <= extra) return 0;
  for (int k = 1; k <= extra; ++k) {
    const unsigned char t = p[i + k];
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  // The form alone is not enough: E0 80 80 passes the loop but gives 0, below 0x800, so it is
  // overlong.
  if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return extra + 1;
}

bool IsValidUtf8(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    // Kana and the common ideographs: a lead byte E1..EC or EE..EF takes any two
    // continuation bytes (no overlong form, no surrogate is possible there).
    const unsigned char c = p[i];
    if (((c >= 0xE1 && c <= 0xEC) || c >= 0xEE) && c <= 0xEF && n - i > 2 &&
        (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      i += 3;
      continue;
    }
    char32_t cp = 0;
    const int len = DecodeUtf8Sequence(p, n, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace norvik
