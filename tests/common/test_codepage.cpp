// The code page layer: file text round trips, legacy tag text, UTF-8 validation.
#include <gtest/gtest.h>

#include "common/codepage.h"

namespace norvik {
namespace {

TEST(CodePage, Cp932UsesTheMicrosoftTable) {
  // The four characters where CP932 and strict Shift_JIS differ.
  struct Case { const char* bytes; char16_t expected; };
  const Case cases[] = {{"\x81\x60", 0xFF5E}, {"\x81\x5F", 0xFF3C}, {"\x81\x7C", 0xFF0D},
                        {"\x81\x61", 0x2225}};
  for (const Case& c : cases) {
    const QString s = DecodeLegacyTagText(QByteArrayView(c.bytes, 2));
    ASSERT_EQ(s.size(), 1) << c.bytes;
    EXPECT_EQ(s.at(0).unicode(), c.expected);
  }
}

TEST(CodePage, LegacyTagTextIsUtf8WhenValidElseCp932) {
#ifndef Q_OS_WIN
  EXPECT_EQ(DecodeLegacyTagText("\xE3\x81\x82"), QString(QChar(0x3042)));  // UTF-8 あ
  EXPECT_EQ(DecodeLegacyTagText("\x82\xA0"), QString(QChar(0x3042)));      // CP932 あ
  EXPECT_EQ(DecodeLegacyTagText("abc"), QStringLiteral("abc"));
  EXPECT_TRUE(DecodeLegacyTagText(QByteArrayView()).isEmpty());
  // A lead byte without its trail byte: the bad part becomes U+FFFD, the rest stays.
  const QString broken = DecodeLegacyTagText("ab\x82");
  EXPECT_TRUE(broken.startsWith(QStringLiteral("ab")));
  EXPECT_TRUE(broken.contains(QChar(0xFFFD)));
#endif
}

TEST(CodePage, FileTextRoundTrip) {
  const QString text = QStringLiteral("タイトル\tTitle ～ ｶﾞ");
  EXPECT_EQ(FromFileText(ToFileText(text)), text);
#ifndef Q_OS_WIN
  EXPECT_EQ(ToFileText(text), text.toUtf8());  // UTF-8 without BOM
  // A lone surrogate cannot be represented: it becomes "?".
  QString lone = QStringLiteral("a");
  lone.append(QChar(0xD800));
  lone.append(QLatin1Char('b'));
  EXPECT_EQ(ToFileText(lone), QByteArray("a?b"));
#endif
}

TEST(CodePage, Utf8Validation) {
  struct Case { QByteArray bytes; bool valid; };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xE3\x81\x82", true},
      {"\xF0\x9F\x8E\xB5", true},      // U+1F3B5
      {"\xC0\xAF", false},             // overlong
      {"\xE0\x80\xAF", false},         // overlong
      {"\xED\xA0\x80", false},         // surrogate
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xE3\x81", false},             // truncated
      {"\x82\xA0", false},             // CP932
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes.toHex().constData();
  EXPECT_EQ(FileTextToUtf8("ok"), QByteArray("ok"));
#ifndef Q_OS_WIN
  EXPECT_EQ(FileTextToUtf8("a\xFF"), QByteArray("a\xEF\xBF\xBD"));
#endif
}

}  // namespace
}  // namespace norvik

namespace norvik {
namespace {

TEST(CodePage, UndecodableCp932BytesBecomeReplacementCharacters) {
#ifndef Q_OS_WIN
  struct Case { QByteArray bytes; QString expected; };
  const QString fffd(QChar(0xFFFD));
  const Case cases[] = {
      {"\x85\x40z", fffd + QLatin1String("z")},   // unassigned pair
      {"\xA0z", fffd + QLatin1String("z")},       // illegal single byte
      {"\x82\xA0\x82", QString(QChar(0x3042)) + fffd},  // lead byte cut off at the end
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeLegacyTagText(c.bytes), c.expected) << c.bytes.toHex().constData();
#endif
}

}  // namespace
}  // namespace norvik
