// The program's code page layer: every conversion between bytes and text goes through here.
//
// Windows: the ANSI code page (CP_ACP) for the program's files and for legacy tag text.
// Elsewhere: UTF-8 without BOM for the program's own files (database, settings, export);
// legacy tag text (ID3v1, ID3v2 encoding 0) is UTF-8 when its bytes are valid UTF-8 and
// CP932 (Windows-31J) otherwise, since the collections this is made for carry Shift-JIS tags.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace norvik {

// Text of the program's own files -> bytes. A character the code page cannot represent
// becomes "?".
QByteArray ToFileText(QStringView text);

// parts joined by separator, as the program's own files hold them (ToFileText of the joined
// text, byte for byte), with end (bytes) after them: a database line in one allocation.
QByteArray ToFileTextJoined(const QStringView* parts, int count, QChar separator,
                            QByteArrayView end);

// Bytes of the program's own files -> text. Undecodable bytes become U+FFFD.
QString FromFileText(QByteArrayView bytes);

// Bytes of the program's own files -> UTF-8 (identity, apart from invalid sequences,
// where the file code page is UTF-8). Lets byte-level readers work on one encoding.
QByteArray FileTextToUtf8(QByteArrayView bytes);

// Whether the program's own files are in UTF-8, so that UTF-8 text is written to them as it
// is (always outside Windows; on Windows when the ANSI code page is UTF-8).
bool FileTextIsUtf8();
// Whether the program's files hold UTF-8 on every system of this platform, so that a
// reader takes a valid UTF-8 line as it is: true outside Windows; false on Windows, where
// the lines are decoded from the ANSI code page one by one (whatever FileTextIsUtf8 says).
extern const bool kFileTextIsUtf8;

// Legacy tag text (ID3v1 fields, ID3v2 encoding 0) -> text. Undecodable parts become U+FFFD.
QString DecodeLegacyTagText(QByteArrayView bytes);

// The rule the program's files and legacy tag text follow on this system, as a short text
// that changes with it (the platform and, on Windows, the ANSI code page's number): what
// was written under one rule is not taken as what another would write.
QString CodePageRule();

// Whether bytes form valid UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(QByteArrayView bytes);

// Decodes the multi-byte UTF-8 sequence at p[i] (n bytes in all; p[i] >= 0x80) into cp.
// Returns its length in bytes, or 0 when the bytes there are not a valid sequence.
int DecodeUtf8Sequence(const unsigned char* p, qsizetype n, qsizetype i, char32_t& cp);

}  // namespace norvik
