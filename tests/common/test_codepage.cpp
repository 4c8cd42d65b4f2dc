// The code page layer: file text round trips, legacy tag text, UTF-8 validation.
// The program's own files are in the ANSI code page on Windows (932 in the test runs) and
// UTF-8 elsewhere; each platform's rule is tested where it applies.
#include <gtest/gtest.h>

#include "common/codepage.h"

#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>

#include "common/codepage_win32.h"
#endif

namespace norvik {
namespace {

#ifdef Q_OS_WIN
constexpr bool kWindows = true;
// The Windows expectations are those of code page 932, the one the program is made for.
#define NORVIK_REQUIRE_CP932()                                                           \
  if (GetACP() != 932) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932 " \
                                       "(run with LC_ALL=ja_JP.UTF-8 under Wine)"
#else
constexpr bool kWindows = false;
#define NORVIK_REQUIRE_CP932() static_cast<void>(0)
#endif

TEST(CodePage, Cp932UsesTheMicrosoftTable) {
  NORVIK_REQUIRE_CP932();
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
  NORVIK_REQUIRE_CP932();
  EXPECT_EQ(DecodeLegacyTagText("\x82\xA0"), QString(QChar(0x3042)));  // CP932 あ
  EXPECT_EQ(DecodeLegacyTagText("abc"), QStringLiteral("abc"));
  EXPECT_TRUE(DecodeLegacyTagText(QByteArrayView()).isEmpty());
  // The bytes of UTF-8 あ: read as UTF-8 elsewhere; on Windows legacy text is always in
  // the ANSI code page, as the system's own programs read it.
  if (kWindows) {
    EXPECT_NE(DecodeLegacyTagText("\xE3\x81\x82"), QString(QChar(0x3042)));
  } else {
    EXPECT_EQ(DecodeLegacyTagText("\xE3\x81\x82"), QString(QChar(0x3042)));
  }
  // A lead byte without its trail byte: the bad part becomes U+FFFD, the rest stays.
  EXPECT_EQ(DecodeLegacyTagText("ab\x82"), QStringLiteral("ab") + QChar(0xFFFD));
}

#ifdef Q_OS_WIN
// A system whose ANSI code page is UTF-8 takes neither a default character nor the
// no-look-alike flag in a conversion into it: with either the call fails, and every line
// of the database, every path handed to the player, would come out empty. (Wine takes both
// and converts; Windows refuses them, as its documentation of WideCharToMultiByte says.)
TEST(CodePage, TextInAUtf8CodePageComesOutWholeAndALoneSurrogateAsAReplacement) {
  const QString text = QStringLiteral("東京 ") + QChar(0xD800) + QStringLiteral("x");
  EXPECT_EQ(ToCodePageText(CP_UTF8, text), QByteArray("\xE6\x9D\xB1\xE4\xBA\xAC \xEF\xBF\xBDx"));
  // The same text in 932: the surrogate becomes the default character.
  EXPECT_EQ(ToCodePageText(932, text), QByteArray("\x93\x8C\x8B\x9E ?x"));
  EXPECT_TRUE(ToCodePageText(CP_UTF8, QString()).isEmpty());
  // The flags the player's paths are converted with, as the system takes them.
  const std::wstring wide = L"\u6771\u4eac.mp3";
  for (const unsigned codePage : {unsigned(CP_UTF8), 932u, 1252u}) {
    SCOPED_TRACE(codePage);
    EXPECT_GT(WideCharToMultiByte(codePage, ExactConversionFlags(codePage), wide.c_str(),
                                  int(wide.size()), nullptr, 0, nullptr, nullptr),
              0);
  }
}
#endif

TEST(CodePage, FileTextRoundTrip) {
  NORVIK_REQUIRE_CP932();
  const QString text = QStringLiteral("タイトル\tTitle ～ ｶﾞ");
  EXPECT_EQ(FromFileText(ToFileText(text)), text);
  if (kWindows) {
    EXPECT_EQ(ToFileText(text), QByteArray("\x83\x5E\x83\x43\x83\x67\x83\x8B\tTitle \x81\x60 \xB6\xDE"));
  } else {
    EXPECT_EQ(ToFileText(text), text.toUtf8());  // UTF-8 without BOM
  }
  // A lone surrogate cannot be represented: it becomes "?".
  QString lone = QStringLiteral("a");
  lone.append(QChar(0xD800));
  lone.append(QLatin1Char('b'));
  EXPECT_EQ(ToFileText(lone), QByteArray("a?b"));
  // So does a character outside the code page on Windows; UTF-8 holds every one.
  const QString hangul = QStringLiteral("x한y");
  EXPECT_EQ(ToFileText(hangul), kWindows ? QByteArray("x?y") : hangul.toUtf8());
}

// A database line is made in one step from its fields: the same bytes as the joined text
// converted at once, whatever the fields hold (every plane of UTF-16, lone surrogates at
// either end and between parts, empty parts).
TEST(CodePage, JoinedFileTextIsTheFileTextOfTheJoinedText) {
  const QChar high(0xD83C), low(0xDFB5);  // U+1F3B5 as a pair
  const QString pair = QStringLiteral("a") + high + low + QStringLiteral("b");
  const QString loneHigh = QStringLiteral("x") + high;
  const QString loneLow = low + QStringLiteral("y");
  const QString reversed = QString(low) + high;
  const std::vector<std::vector<QString>> cases = {
      {},
      {QString()},
      {QString(), QString(), QString()},
      {QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("/m/x.mp3")},
      {QStringLiteral("タイトル ～ ｶﾞ"), QStringLiteral("é ß ¥"), QStringLiteral("한")},
      {pair, loneHigh, loneLow},
      {loneHigh, loneLow},  // the halves of a pair in two parts stay lone
      {reversed, QString(high), QString(low)},
      {QString(700, QChar(0x9577)) + high + low},
  };
  for (const auto& parts : cases) {
    std::vector<QStringView> views(parts.begin(), parts.end());
    QString joined;
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i > 0 ? QStringLiteral("\t") : QString()) + parts[i];
    const QByteArray expected = ToFileText(joined) + "\r\n";
    EXPECT_EQ(ToFileTextJoined(views.data(), int(views.size()), u'\t', "\r\n"), expected)
        << joined.toStdString();
  }
  if (!kWindows) {
    const QStringView views[] = {pair, loneHigh, loneLow};
    EXPECT_EQ(ToFileTextJoined(views, 3, u'\t', QByteArrayView()),
              QByteArray("a\xF0\x9F\x8E\xB5" "b\tx?\t?y"));
  }
}

TEST(CodePage, AnUndecodableByteOfAFileLineTakesNothingWithIt) {
  NORVIK_REQUIRE_CP932();
  // A lead byte (UTF-8: a stray continuation byte) before a TAB, a line's end or a letter.
  const QString fffd(QChar(0xFFFD));
  struct Case { QByteArray bytes; QString expected; };
  const Case cases[] = {
      {"ab\x82\tc", QStringLiteral("ab") + fffd + QStringLiteral("\tc")},
      {"\x82\r\n", fffd + QStringLiteral("\r\n")},
      {"\x82", fffd},
      {"\x82 ok", fffd + QStringLiteral(" ok")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FromFileText(c.bytes), c.expected) << c.bytes.toHex().constData();
    EXPECT_EQ(FileTextToUtf8(c.bytes), c.expected.toUtf8()) << c.bytes.toHex().constData();
  }
  // An unassigned CP932 pair is one bad character on Windows; in UTF-8 its first byte is
  // bad and the second an "@".
  EXPECT_EQ(FromFileText("\x85\x40z"), kWindows ? fffd + QStringLiteral("z") : fffd + QStringLiteral("@z"));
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
  // Every three bytes with a lead byte of a three-byte sequence (which take a short way),
  // alone and cut short, as the decoder reads them.
  int wrong = 0;
  for (int lead = 0xE0; lead <= 0xEF; ++lead) {
    for (int second = 0; second < 256; ++second) {
      for (int third = 0; third < 256; ++third) {
        const unsigned char b[3] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(second),
                                    static_cast<unsigned char>(third)};
        char32_t cp = 0;
        const bool valid = DecodeUtf8Sequence(b, 3, 0, cp) == 3;
        if (IsValidUtf8(QByteArrayView(reinterpret_cast<const char*>(b), 3)) != valid) ++wrong;
      }
      const unsigned char cut[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(second)};
      if (IsValidUtf8(QByteArrayView(reinterpret_cast<const char*>(cut), 2))) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(FileTextToUtf8("ok"), QByteArray("ok"));
  if (kWindows) {
    // In CP932 file text is converted, not passed through.
    EXPECT_EQ(FileTextToUtf8("\x82\xA0"), QByteArray("\xE3\x81\x82"));
  } else {
    EXPECT_EQ(FileTextToUtf8("a\xFF"), QByteArray("a\xEF\xBF\xBD"));
  }
}

}  // namespace
}  // namespace norvik

namespace norvik {
namespace {

TEST(CodePage, UndecodableCp932BytesBecomeReplacementCharacters) {
  NORVIK_REQUIRE_CP932();
  struct Case { QByteArray bytes; QString expected; };
  const QString fffd(QChar(0xFFFD));
  const Case cases[] = {
      {"\x85\x40z", fffd + QLatin1String("z")},   // unassigned pair
      {"\x81", fffd},                            // lead byte alone
      {"\x82\xA0\x82", QString(QChar(0x3042)) + fffd},  // lead byte cut off at the end
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeLegacyTagText(c.bytes), c.expected) << c.bytes.toHex().constData();
  // 0xA0 alone is an illegal byte here; Windows' own table may give it a private-use
  // character instead. Either way it is one character and the next one stays.
  const QString a0 = DecodeLegacyTagText("\xA0z");
  if (kWindows) {
    ASSERT_EQ(a0.size(), 2);
    EXPECT_EQ(a0.at(1), u'z');
  } else {
    EXPECT_EQ(a0, fffd + QLatin1String("z"));
  }
}

}  // namespace
}  // namespace norvik
