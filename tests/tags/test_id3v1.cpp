// Tag detection, the ID3v1 trailer reader, fixed-width tag text and the year-number rule.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/tagbuilder.h"
#include "tags/id3module.h"

namespace norvik {
namespace {

using testing::Id3v1Fields;
using testing::Id3v1Trailer;

// Each test gets its own temporary directory, removed with the fixture, and count_ numbers the
// written files (f0.mp3, f1.mp3), so a loop over cases never rereads an earlier file.
class Id3v1Test : public ::testing::Test {
 protected:
  QString Write(const QByteArray& bytes) {
    return testing::WriteTestFile(dir_.path(), QStringLiteral("f%1.mp3").arg(count_++), bytes);
  }
  // The 500 filler bytes in front make the reader find the trailer from the file's end. A failed
  // read is recorded but does not stop the test.
  Id3v1Tag Read(const Id3v1Fields& fields, const QByteArray& before = QByteArray(500, 'x')) {
    const TagResult<Id3v1Tag> r = ReadId3v1(Write(before + Id3v1Trailer(fields)));
    EXPECT_TRUE(r.Ok());
    return r.Value;
  }
  QTemporaryDir dir_;
  int count_ = 0;
};

// The result is a set of bits: 1 for a trailer and 4 for ID3 at the start, so 5 means both. TAG
// counts at 128 bytes before the end: in the 303-byte case it stands at offset 0, while a trailer
// would start at 175.
TEST_F(Id3v1Test, DetectsTagKindsByTheirMagicBytes) {
  const QByteArray trailer = Id3v1Trailer({});
  struct Case { const char* what; QByteArray bytes; std::uint8_t kinds; };
  const Case cases[] = {
      {"empty file", QByteArray(), 0},
      {"127 bytes beginning with ID3: no trailer test", QByteArray("ID3").append(124, 'T'), 4},
      {"exactly 128 bytes beginning with TAG", trailer, 1},
      {"ID3 at the start and a TAG trailer", QByteArray("ID3").append(200, '\0') + trailer, 5},
      {"lower case is not recognised", QByteArray("id3").append(200, '\0') + "tag" +
                                           QByteArray(125, '\0'), 0},
      {"TAG not at the trailer position", QByteArray("TAG").append(300, '\0'), 0},
      {"2 bytes", QByteArray("ID"), 0},
  };
  for (const Case& c : cases) {
    const TagResult<std::uint8_t> r = DetectTags(Write(c.bytes));
    EXPECT_TRUE(r.Ok()) << c.what;
    EXPECT_EQ(r.Value, c.kinds) << c.what;
  }
  // An empty file is a successful result of 0 in the table, unlike a file that cannot be opened.
  EXPECT_EQ(DetectTags(dir_.path() + QStringLiteral("/missing.mp3")).Error, TagError::CannotOpen);
}

TEST_F(Id3v1Test, TextFieldsEndAtTheirFirstZeroByteAndKeepBlanks) {
  Id3v1Fields f;
  f.title = QByteArray(30, 'T');       // 30 non-zero bytes: all of them
  f.artist = QByteArray("\0abc", 4);   // first byte zero: empty
  f.album = QByteArray("abc").append(27, ' ');  // blanks stay (the record trims)
  f.comment = "note";
  const Id3v1Tag tag = Read(f);
  EXPECT_EQ(tag.Title, QString(30, u'T'));
  EXPECT_TRUE(tag.Artist.isEmpty());
  EXPECT_EQ(tag.Album, QStringLiteral("abc") + QString(27, u' '));
  EXPECT_EQ(tag.Comment, QStringLiteral("note"));
}

// The field has four bytes and may lack a terminator. A leading blank is skipped, so " 99" gives
// 99, and a letter ends the number, so 19a1 gives 19. Without digits the year is 0, not an error.
TEST_F(Id3v1Test, YearBytesFollowTheYearNumberRule) {
  struct Case { QByteArray bytes; std::int16_t year; };
  const Case cases[] = {{"2003", 2003},
                        {QByteArray(" 99\0", 4), 99},
                        {QByteArray(4, '\0'), 0},
                        {"19a1", 19},
                        {"-123", -123},
                        {"    ", 0}};
  for (const Case& c : cases) {
    Id3v1Fields f;
    f.year = c.bytes;
    EXPECT_EQ(Read(f).Year, c.year) << c.bytes.toHex().constData();
  }
}

// The comment starts at trailer byte 97, so its index 28 is byte 125 and index 29 is byte 126.
// What counts in these cases is a zero at byte 125: hello padded with zeros has track 0, while 29
// letters and a zero have no track.
TEST_F(Id3v1Test, TrackByteOnlyWithTheId3v11Layout) {
  struct Case {
    const char* what;
    QByteArray comment;  // all 30 comment bytes
    std::uint8_t trackByte;
    bool hasTrack;
    int track;
  };
  const QByteArray c28(28, 'c');
  const Case cases[] = {
      {"28 bytes, zero, 7", c28 + QByteArray("\0\x07", 2), 7, true, 7},
      {"30 non-zero bytes", QByteArray(30, 'c'), 0, false, 0},
      {"29 bytes then zero: no room for a track", QByteArray(29, 'c').append('\0'), 0, false, 0},
      {"5 bytes then zeros", QByteArray("hello").append(25, '\0'), 0, true, 0},
      {"track 200", c28 + QByteArray("\0\xC8", 2), 200, true, 200},
  };
  for (const Case& c : cases) {
    QByteArray bytes = QByteArray(300, 'x') + Id3v1Trailer({});
    bytes.replace(300 + 97, 30, c.comment);
    // 0xFF has to come back as 255 and not as -1.
    bytes[300 + 127] = '\xFF';
    const TagResult<Id3v1Tag> r = ReadId3v1(Write(bytes));
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Value.HasTrack, c.hasTrack) << c.what;
    EXPECT_EQ(r.Value.Track, c.track) << c.what;
    EXPECT_EQ(r.Value.Genre, 255) << c.what;
  }
}

TEST_F(Id3v1Test, LegacyTextIsDecodedFieldByField) {
  // One field in UTF-8, one in CP932. Elsewhere the UTF-8 test is made per field, on the
  // bytes before the zero byte (what follows it does not spoil the test); on Windows every
  // field is in the ANSI code page (932 in the test runs), as the system reads legacy text.
  Id3v1Fields f;
  f.title = "\xE3\x81\x82\xE3\x81\x84";  // UTF-8 あい
  f.artist = "\x82\xA0\x82\xA2";         // CP932 あい
  f.album = QByteArray("abc\0\x82", 5);  // a stray lead byte after the end
  f.comment = "\x81\x60";                // CP932 wave dash: U+FF5E (Microsoft table)
  const Id3v1Tag tag = Read(f);
#ifdef Q_OS_WIN
  EXPECT_NE(tag.Title, QStringLiteral("あい"));
  EXPECT_FALSE(tag.Title.isEmpty());
#else
  EXPECT_EQ(tag.Title, QStringLiteral("あい"));
#endif
  // 0x82 cannot begin a UTF-8 sequence, so outside Windows this field falls back to the legacy
  // code page although the title beside it passes as UTF-8.
  EXPECT_EQ(tag.Artist, QStringLiteral("あい"));
  EXPECT_EQ(tag.Album, QStringLiteral("abc"));
  EXPECT_EQ(tag.Comment, QString(QChar(0xFF5E)));
}

TEST_F(Id3v1Test, ShortOrMissingFilesAreErrors) {
  EXPECT_EQ(ReadId3v1(Write("TAG")).Error, TagError::TooShort);
  EXPECT_EQ(ReadId3v1(dir_.path() + QStringLiteral("/missing.mp3")).Error,
            TagError::CannotOpen);
}

TEST_F(Id3v1Test, ReadTagTextTakesAtMostTheLengthFromTheOffset) {
  TagFile file;
  // The explicit length of 7 keeps the zero byte in the middle. Offset 2 is the a and offset 5 the
  // c, with two bytes left in the file from there.
  ASSERT_TRUE(file.Open(Write(QByteArray("xxab\0cd", 7))));
  EXPECT_EQ(ReadTagText(file, 2, 5, true).Value, QStringLiteral("ab"));
  EXPECT_EQ(ReadTagText(file, 2, 5, false).Value, QString::fromUtf16(u"ab\0cd", 5));
  EXPECT_EQ(ReadTagText(file, 5, 10, false).Value.size(), 10);  // zero bytes past the end
  EXPECT_EQ(ReadTagText(file, 5, 10, true).Value, QStringLiteral("cd"));
}

TEST(YearNumber, SignDigitsAndIgnoredBlanks) {
  // No value means outside the 16-bit range, while text that does not start with a number gives 0.
  // Blanks are skipped even between sign and digits, but a carriage return ends the number.
  // Leading zeros do not count as overflow.
  struct Case { const char16_t* text; std::optional<std::int16_t> year; };
  const Case cases[] = {
      {u"1999", 1999},     {u" 1 9 9 9", 1999}, {u"\t\n2003", 2003}, {u"2003-05-01", 2003},
      {u"-5", -5},         {u"+12", 12},        {u"- 7", -7},        {u"", 0},
      {u"abc", 0},         {u"1999.5", 1999},   {u"19\r99", 19},     {u"\uFF12\uFF10", 0},
      {u"32767", 32767},   {u"-32768", -32768}, {u"32768", std::nullopt},
      {u"-32769", std::nullopt},                {u"99999999999999999999", std::nullopt},
      {u"000000000000002003", 2003},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseYearNumber(QStringView(c.text)), c.year) << QString::fromUtf16(c.text).toStdString();
  }
  EXPECT_EQ(ParseYearNumber(QStringView(u"19\0 99", 6)), 19);  // a zero character ends it
}

}  // namespace
}  // namespace norvik
