// The ID3v2 reader: frame table and precedence, text encodings, comment frames, versions
// 2.2 / 2.3 / 2.4 with their flags, unsynchronisation, extended headers, compressed frames,
// the damage that costs one frame and the damage and limits that end a read quietly.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include "support/files.h"
#include "support/tagbuilder.h"
#include "tags/id3module.h"

namespace norvik {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::CommentBody;
using testing::FrameOptions;
using testing::Id3v2Builder;
using testing::TextBody;
using testing::Utf16Be;
using testing::Utf16Le;

// QByteArray::fromHex skips characters that are not hex digits, so a mistyped digit shortens the
// bytes without an error. Literals are split at field borders for reading only; the compiler joins
// them.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// The body is two bytes longer than the text, which is why hand-written frame headers below give
// size 8 for "before" and 3 for "t". Text with a zero byte inside has to go through TextBody with
// an explicit length, because the copy here ends at the first zero.
QByteArray Latin(const char* text) {  // encoding 0 with its terminator
  return TextBody(0, QByteArray(text).append('\0'));
}

// The fixture turns built tag bytes into real files, since ReadId3v2 takes a path. Numbered names
// keep the files of one test apart, and the directory goes away with the fixture.
class Id3v2Test : public ::testing::Test {
 protected:
  QString Write(const QByteArray& bytes) {
    return testing::WriteTestFile(dir_.path(), QStringLiteral("f%1.mp3").arg(count_++), bytes);
  }
  // The tag followed by some audio-like bytes.
  TagResult<Id3v2Tag> Read(const QByteArray& tag, const QByteArray& after = QByteArray(64, 'U')) {
    return ReadId3v2(Write(tag + after));
  }
  // A failed read is recorded with its error number, but the value is still returned and the test
  // goes on, so further failures may follow from the first one.
  Id3v2Tag ReadOk(const QByteArray& tag, const QByteArray& after = QByteArray(64, 'U')) {
    const TagResult<Id3v2Tag> r = Read(tag, after);
    EXPECT_TRUE(r.Ok()) << "error " << static_cast<int>(r.Error);
    return r.Value;
  }
  QTemporaryDir dir_;
  int count_ = 0;
};

// Flag 0x20 is the experimental bit and must not disturb the two others. TagSize is the number
// from the header, which leaves out the ten header bytes: 100 bytes of padding give 100, not 110.
TEST_F(Id3v2Test, HeaderFacts) {
  const QByteArray tag = Id3v2Builder(3, 1).HeaderFlags(0x20).Padding(100).Build();
  const Id3v2Tag t = ReadOk(tag);
  EXPECT_EQ(t.MajorVersion, 3);
  EXPECT_EQ(t.Revision, 1);
  EXPECT_TRUE(t.Experimental);
  EXPECT_FALSE(t.Unsynchronised);
  EXPECT_FALSE(t.HasExtendedHeader);
  EXPECT_EQ(t.TagSize, 100);
  EXPECT_TRUE(t.Title.isEmpty());  // a frame area of zero bytes holds nothing
}

TEST_F(Id3v2Test, EveryTableFrameFillsItsField) {
  // The position in ids pairs each name with the text at the same position in texts below, so all
  // rows need the same order. The last name is one the reader does not know; its frame must change
  // no field.
  struct Names { int major; const char* ids[14]; };
  const Names versions[] = {
      {3, {"TIT1", "TIT2", "TIT3", "TPE1", "TPE3", "TPE4", "TALB", "TYER", "COMM", "TRCK",
           "TCON", "TEXT", "TCOM", "XXXX"}},
      {4, {"TIT1", "TIT2", "TIT3", "TPE1", "TPE3", "TPE4", "TALB", "TYER", "COMM", "TRCK",
           "TCON", "TEXT", "TCOM", "XXXX"}},
      {2, {"TT1", "TT2", "TT3", "TP1", "TP3", "TP4", "TAL", "TYE", "COM", "TRK", "TCO", "TXT",
           "TCM", "XXX"}},
  };
  for (const Names& v : versions) {
    Id3v2Builder b(v.major);
    // The null at position 8 leaves out the comment frame, whose body needs a language and a
    // description and is added after the loop.
    const char* texts[] = {"group", "title", "sub", "artist", "conductor", "remixer", "album",
                           "1987", nullptr, "3/12", "(17)Rock", "lyricist", "composer", "x"};
    for (int i = 0; i < 14; ++i) {
      if (texts[i]) b.Frame(v.ids[i], Latin(texts[i]));
    }
    b.Frame(v.ids[8], CommentBody(0, "eng", QByteArray("desc\0", 5), "text"));
    const Id3v2Tag t = ReadOk(b.Padding(10).Build());
    EXPECT_EQ(t.ContentGroup, QStringLiteral("group")) << v.major;
    EXPECT_EQ(t.Title, QStringLiteral("title")) << v.major;
    EXPECT_EQ(t.Subtitle, QStringLiteral("sub")) << v.major;
    EXPECT_EQ(t.Artist, QStringLiteral("artist")) << v.major;
    EXPECT_EQ(t.Conductor, QStringLiteral("conductor")) << v.major;
    EXPECT_EQ(t.Remixer, QStringLiteral("remixer")) << v.major;
    EXPECT_EQ(t.Album, QStringLiteral("album")) << v.major;
    EXPECT_EQ(t.Year, 1987) << v.major;
    // Track and genre stay as written, "3/12" and "(17)Rock", while the year is turned into a
    // number.
    EXPECT_EQ(t.Track, QStringLiteral("3/12")) << v.major;
    EXPECT_EQ(t.Genre, QStringLiteral("(17)Rock")) << v.major;
    EXPECT_EQ(t.Lyricist, QStringLiteral("lyricist")) << v.major;
    EXPECT_EQ(t.Composer, QStringLiteral("composer")) << v.major;
    EXPECT_EQ(t.CommentDescription, QStringLiteral("desc")) << v.major;
    EXPECT_EQ(t.Comment, QStringLiteral("text")) << v.major;
  }
}

// Several IDs can feed one field, and none has priority over another: the order in the tag
// decides, as the pairs in both orders show. A frame with just its encoding byte is a valid empty
// text and clears the field, whereas a frame of size 0 has not even an encoding and is passed
// over.
TEST_F(Id3v2Test, TheLastFrameOfAFieldWins) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, QByteArray>> frames;
    // A pointer to member lets one loop check a different field in each case.
    QString Id3v2Tag::*field;
    QString expected;
  };
  const Case cases[] = {
      {"TPE1 then TOPE", {{"TPE1", Latin("A")}, {"TOPE", Latin("B")}}, &Id3v2Tag::Artist, u"B"_s},
      {"TOPE then TPE1", {{"TOPE", Latin("B")}, {"TPE1", Latin("A")}}, &Id3v2Tag::Artist, u"A"_s},
      {"TPE2 then TCOM", {{"TPE2", Latin("X")}, {"TCOM", Latin("Y")}}, &Id3v2Tag::Composer,
       u"Y"_s},
      {"TCOM then TPE2", {{"TCOM", Latin("Y")}, {"TPE2", Latin("X")}}, &Id3v2Tag::Composer,
       u"X"_s},
      {"TEXT then TOLY", {{"TEXT", Latin("L")}, {"TOLY", Latin("M")}}, &Id3v2Tag::Lyricist,
       u"M"_s},
      {"repeated TPE1", {{"TPE1", Latin("piman")}, {"TPE1", Latin("jzig")}}, &Id3v2Tag::Artist,
       u"jzig"_s},
      {"a frame holding only its encoding byte empties the field",
       {{"TPE1", Latin("A")}, {"TPE1", Hex("00")}}, &Id3v2Tag::Artist, QString()},
      {"a frame of size 0 leaves the field", {{"TPE1", Latin("A")}, {"TPE1", QByteArray()}},
       &Id3v2Tag::Artist, u"A"_s},
      {"an unknown encoding still overwrites with empty text",
       {{"TIT2", Latin("old")}, {"TIT2", Hex("0741")}}, &Id3v2Tag::Title, QString()},
  };
  for (const Case& c : cases) {
    Id3v2Builder b(3);
    for (const auto& [id, body] : c.frames) b.Frame(id, body);
    EXPECT_EQ(ReadOk(b.Build()).*c.field, c.expected) << c.what;
  }
}

// With encoding 1 a mark sets the byte order. Without one the reader has to infer it: 42 00 43 00
// is read as little-endian BC and 00 42 00 43 as big-endian BC, and 42 30 6E 30, with no zero byte
// to go by, as little-endian kana. A leading 00 00 is an empty string, whatever follows.
TEST_F(Id3v2Test, TextEncodings) {
  struct Case { const char* what; QByteArray body; QString expected; };
  // An odd last byte is treated differently by encoding: with encoding 1, FF FE 41 00 42 gives A
  // and the 42 is dropped, while with encoding 2, 00 41 00 gives A and a replacement character.
  const Case cases[] = {
      {"UTF-16 little-endian mark", Hex("01fffe410042000000"), u"AB"_s},
      {"UTF-16 big-endian mark", Hex("01feff004100420000"), u"AB"_s},
      {"UTF-16, odd length, no terminator", Hex("01fffe410042"), u"A"_s},
      {"UTF-16, only the first string", Hex("01fffe41000000fffe4200"), u"A"_s},
      {"UTF-16, a lone surrogate", Hex("01fffe00d8410000"), u"\uFFFDA"_s},
      {"UTF-16, empty string written without its mark", Hex("010000fffe4100"), QString()},
      {"UTF-16 little-endian written without a mark", Hex("0142004300440000"), u"BCD"_s},
      {"UTF-16 big-endian written without a mark", Hex("0100420043000000"), u"BC"_s},
      {"UTF-16 without a mark, kana", Hex("0142306e300000"), u"\u3042\u306E"_s},
      {"UTF-16 without a mark, one letter, no terminator", Hex("014100"), u"A"_s},
      {"UTF-16 without a mark, one letter and an odd byte", Hex("01410042"), u"A"_s},
      {"UTF-16 big-endian without mark", Hex("02004100420000"), u"AB"_s},
      {"UTF-16 big-endian, odd last byte", Hex("02004100"), u"A\uFFFD"_s},
      {"UTF-8", TextBody(3, QByteArray("\xE3\x81\x82 x\0y", 7)), u"あ x"_s},
      {"UTF-8, an invalid byte", TextBody(3, "a\xFF" "b"), u"a\uFFFDb"_s},
      {"legacy text, only the first string", TextBody(0, QByteArray("A\0B", 3)), u"A"_s},
      {"legacy text without terminator", TextBody(0, "abc"), u"abc"_s},
      {"an unknown encoding", Hex("0441424300"), QString()},
      // CP932 on both platforms: Windows' ANSI code page (932 in the test runs), and
      // elsewhere the bytes are not UTF-8.
      {"legacy text in CP932", TextBody(0, QByteArray("\x82\xA0\x81\x60\0", 5)), u"あ～"_s},
#ifndef Q_OS_WIN
      // Windows reads legacy text in the ANSI code page only, never as UTF-8.
      {"legacy text in UTF-8", TextBody(0, QByteArray("\xE3\x81\x82\0", 4)), u"あ"_s},
#endif
  };
  for (const Case& c : cases) {
    // The tag is version 2.3 even for encodings 2 and 3, which belong to version 2.4: the reader
    // goes by the encoding byte and does not hold it against the version.
    const Id3v2Tag t = ReadOk(Id3v2Builder(3).Frame("TIT2", c.body).Build());
    EXPECT_EQ(t.Title, c.expected) << c.what;
  }
}

// A comment body is the encoding byte, three language bytes, the description with its terminator,
// then the text. One encoding byte serves both strings, but each UTF-16 string carries its own
// mark, so their byte orders may differ within one frame. With an unknown encoding the border
// between the strings cannot be found, and both fields are empty.
TEST_F(Id3v2Test, CommentFrames) {
  struct Case { const char* what; QByteArray body; QString description; QString text; };
  const Case cases[] = {
      {"legacy, empty description", CommentBody(0, "eng", Hex("00"), "hello"), QString(),
       u"hello"_s},
      {"UTF-16, a mark per string",
       CommentBody(1, "eng", Utf16Le(u"d", true) + Hex("0000"), Utf16Be(u"t", true) + Hex("0000")),
       u"d"_s, u"t"_s},
      {"UTF-16, empty description written as 00 00 (iTunes)",
       CommentBody(1, QByteArray(3, '\0'), Hex("0000"), Utf16Le(u"text", true) + Hex("0000")), QString(),
       u"text"_s},
      {"no text after the description", CommentBody(1, "eng", Utf16Le(u"d", true) + Hex("0000"), ""),
       u"d"_s, QString()},
      {"UTF-8", CommentBody(3, "eng", QByteArray("d\0", 2), "h\xC3\xA4st"), u"d"_s, u"häst"_s},
      {"an unknown encoding", CommentBody(9, "eng", "garbage", "more"), QString(), QString()},
  };
  for (const Case& c : cases) {
    const Id3v2Tag t = ReadOk(Id3v2Builder(3).Frame("COMM", c.body).Build());
    EXPECT_EQ(t.CommentDescription, c.description) << c.what;
    EXPECT_EQ(t.Comment, c.text) << c.what;
  }
  // Both fields come from the last comment frame.
  const Id3v2Tag t = ReadOk(Id3v2Builder(3)
                                .Frame("COMM", CommentBody(0, "eng", Hex("00"), "first"))
                                .Frame("COMM", CommentBody(0, "eng", QByteArray("iTunNORM\0", 9),
                                                           " 0000"))
                                .Build());
  // The description is stored like any other, so a program's private comment replaces an ordinary
  // one before it. The leading blank of the text is kept.
  EXPECT_EQ(t.CommentDescription, QStringLiteral("iTunNORM"));
  EXPECT_EQ(t.Comment, QStringLiteral(" 0000"));
}

// The year is the exception to keeping what was read: a number outside 16 bits, such as 20150101,
// sets Year to 0, while a year frame whose text cannot be read leaves 1999 in place.
TEST_F(Id3v2Test, DamageInsideAFrameCostsOnlyThatFrame) {
  // Each damaged frame stands after good frames of every field it could touch and before a
  // good album frame: it is skipped, what was read stays, and the read goes on.
  struct Case { const char* what; int major; QByteArray damaged; std::int16_t year; };
  // A stated size of 0 promises no output from a frame that does hold a stream, so it is damage
  // and not an empty text.
  FrameOptions statedZero;
  statedZero.compressed = true;
  statedZero.statedSize = 0;
  // Building a whole tag and cutting off its 10-byte header leaves one frame with a proper size
  // field. The cases whose size or optional fields must themselves be wrong are written out in hex
  // instead.
  const auto v3 = [](const char* id, const QByteArray& body, const FrameOptions& o = {}) {
    return Id3v2Builder(3).Frame(id, body, o).Build().sliced(10);  // the frame's bytes only
  };
  const auto v2 = [](const char* id, const QByteArray& body) {
    return Id3v2Builder(2).Frame(id, body).Build().sliced(10);
  };
  // The stream itself is intact, so in the case that uses it the stated size is the one thing that
  // can make the frame fail.
  const QByteArray stream = testing::ZlibStored(Latin("inflated"));
  // The sizes in the hex rows count the optional fields. For example, size 4 with the compression
  // flag leaves room for the 4-byte stated size and nothing else. In the unsynchronised row the
  // five stored bytes FF 00 FF 00 FF shrink to three, one too few for a 4-byte data length,
  // although five looked enough.
  const Case cases[] = {
      {"a year holding a whole date", 3, v3("TYER", Latin("20150101")), 0},
      {"a year above 16 bits", 3, v3("TYER", Latin("40000")), 0},
      {"a negative year below 16 bits", 3, v3("TYER", Latin("-32769")), 0},
      {"a version 2.2 year holding a whole date", 2, v2("TYE", Latin("20150101")), 0},
      {"a comment frame shorter than its language code", 3, v3("COMM", Hex("00656e")), 1999},
      {"a version 2.2 comment frame of one byte", 2, v2("COM", Hex("00")), 1999},
      {"UTF-16 text ending inside its mark", 3, v3("TIT2", Hex("01ff")), 1999},
      {"UTF-16 text with one byte after its mark", 3, v3("TIT2", Hex("01fffe41")), 1999},
      {"UTF-16 text with nothing after its mark", 3, v3("TIT2", Hex("01feff")), 1999},
      {"a UTF-16 comment description ending inside its mark", 3,
       v3("COMM", Hex("01") + "eng" + Hex("ff")), 1999},
      {"a UTF-16 comment text ending inside its mark", 3,
       v3("COMM", Hex("01") + "eng" + Utf16Le(u"d", true) + Hex("0000") + Hex("fe")), 1999},
      {"a UTF-16 year ending inside its mark", 3, v3("TYER", Hex("01ff")), 1999},
      {"a compressed frame with a stated size of 0", 3, v3("TIT2", Latin("x"), statedZero), 1999},
      {"a compressed frame without data", 3, QByteArray("TIT2") + Hex("000000040080" "00000014"),
       1999},
      {"a compressed frame that inflates to nothing", 3,
       QByteArray("TIT2") + Hex("0000000c0080" "00000014") + "garbage!", 1999},
      {"a decompressed size with its top bit set", 3,
       QByteArray("TIT2") + testing::BigEndianBytes(static_cast<std::uint32_t>(stream.size() + 4), 4) +
           Hex("0080" "80000001") + stream,
       1999},
      {"version 2.3 optional fields larger than the frame", 3,
       QByteArray("TIT2") + Hex("000000020080") + "xy", 1999},
      {"a version 2.4 data length larger than the frame", 4,
       QByteArray("TIT2") + Hex("000000020001") + Hex("0000"), 1999},
      {"a version 2.4 frame of one byte flagging a data length (iTunes TENC, TOPE)", 4,
       QByteArray("TOPE") + Hex("000000010001") + Hex("00"), 1999},
      {"a version 2.4 unsynchronised frame too short for its data length", 4,
       QByteArray("TIT2") + Hex("000000050003") + Hex("ff00ff00ff"), 1999},
      {"a version 2.4 compressed data length with its top bit set", 4,
       QByteArray("TIT2") + Hex("0000000e0009") + Hex("80000001") + Hex("78da") + "abcdefgh", 1999},
  };
  for (const Case& c : cases) {
    const bool v22 = c.major == 2;
    Id3v2Builder b(c.major);
    // Title, artist, year and comment come first so that a damaged frame has something to spoil.
    // The album comes after it and can be found only if the damaged frame is stepped over by
    // exactly its stored size.
    b.Text(v22 ? "TT2" : "TIT2", "good title")
        .Text(v22 ? "TP1" : "TPE1", "good artist")
        .Text(v22 ? "TYE" : "TYER", "1999")
        .Frame(v22 ? "COM" : "COMM", CommentBody(0, "eng", QByteArray("desc\0", 5), "good comment"))
        .Raw(c.damaged)
        .Text(v22 ? "TAL" : "TALB", "album after")
        .Padding(16);
    // Read is used instead of ReadOk so that a failure message can name the case.
    const TagResult<Id3v2Tag> r = Read(b.Build());
    EXPECT_TRUE(r.Ok()) << c.what << ": error " << static_cast<int>(r.Error);
    const Id3v2Tag& t = r.Value;
    EXPECT_EQ(t.Title, QStringLiteral("good title")) << c.what;
    EXPECT_EQ(t.Artist, QStringLiteral("good artist")) << c.what;
    EXPECT_EQ(t.CommentDescription, QStringLiteral("desc")) << c.what;
    EXPECT_EQ(t.Comment, QStringLiteral("good comment")) << c.what;
    EXPECT_EQ(t.Year, c.year) << c.what;
    EXPECT_EQ(t.Album, QStringLiteral("album after")) << c.what;
  }
}

TEST_F(Id3v2Test, TextFramesAboveOneMebibyteAreSteppedOver) {
  // 1 MiB of stored body is read; one byte more and the frame is skipped like an unknown
  // one, in every layout that has no smaller limit, also unsynchronised.
  ASSERT_EQ(kMaxTextFrameSize, 1 << 20);
  // The group byte lies in front of the body and does not count towards the limit: a body of
  // exactly 1 MiB behind it is still read.
  FrameOptions grouped;
  grouped.grouped = true;
  struct Layout { const char* what; int major; bool unsynchronised; FrameOptions options; };
  const Layout layouts[] = {
      {"2.3", 3, false, {}},
      {"2.3 unsynchronised", 3, true, {}},
      {"2.3 with a group byte", 3, false, grouped},
      {"2.4", 4, false, {}},
      {"2.4 unsynchronised", 4, true, {}},
      {"2.4 with a group byte", 4, false, grouped},
  };
  for (const Layout& l : layouts) {
    for (const std::int64_t size : {kMaxTextFrameSize, kMaxTextFrameSize + 1}) {
      // One byte of the body is the encoding, so the text has size - 1 bytes. The comment body
      // spends three more on the language and one on the empty description's terminator, hence
      // textBytes - 4. Both bodies then have exactly the tested size.
      const qsizetype textBytes = static_cast<qsizetype>(size) - 1;
      Id3v2Builder b(l.major);
      if (l.unsynchronised) b.Unsynchronised();
      b.Text("TIT2", "short title")
          .Frame("TIT2", TextBody(0, QByteArray(textBytes, 't')), l.options)
          .Frame("COMM", CommentBody(0, "eng", QByteArray(1, '\0'), QByteArray(textBytes - 4, 'c')),
                 l.options)
          .Text("TPE1", "artist after");
      const Id3v2Tag t = ReadOk(b.Build());
      const bool read = size <= kMaxTextFrameSize;
      // 11 is the length of "short title": skipping the second title frame leaves the first one's
      // text. No earlier comment exists, so that field stays empty.
      EXPECT_EQ(t.Title.size(), read ? textBytes : 11) << l.what << " " << size;
      EXPECT_EQ(t.Comment.size(), read ? textBytes - 4 : 0) << l.what << " " << size;
      EXPECT_EQ(t.Artist, QStringLiteral("artist after")) << l.what << " " << size;
    }
  }
}

TEST_F(Id3v2Test, ATitleFrameOf200MegabytesIsNotRead) {
  // A sparse file: the frame's first bytes are text, the rest zero bytes that take no disk
  // space where the file system allows. Read, the frame would cost its size in memory.
  const std::int64_t frameSize = 200'000'000;
  const QByteArray head = Id3v2Builder(3).Text("TIT2", "short title").Build();
  const QByteArray huge = QByteArray("TIT2") + testing::BigEndianBytes(static_cast<std::uint32_t>(frameSize), 4) +
                          Hex("0000") + TextBody(0, "huge title");
  const QByteArray artist = QByteArray("TPE1") + Hex("000000080000") + Latin("artist");
  // The sum is the first frame (head without its 10-byte header), the huge frame's own 10-byte
  // header, its body, the artist frame and 16 bytes of padding.
  const std::int64_t tagSize = head.size() - 10 + 10 + frameSize + artist.size() + 16;
  QByteArray start = head;
  // Bytes 6 to 9 of the header hold the tag size. Build wrote the size of the short tag there,
  // which would end the read before the huge frame.
  start.replace(6, 4, testing::SyncsafeBytes(static_cast<std::uint32_t>(tagSize)));
  start += huge;
  const QString path = dir_.filePath(QStringLiteral("huge.mp3"));
  {
    // The inner block closes the file, and so flushes it, before the reader opens the same path.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(start), start.size());
    // Seeking past the end and writing there leaves a gap that reads as zero bytes. The artist
    // frame thus lands exactly where the huge frame's stated size ends.
    ASSERT_TRUE(f.seek(head.size() + 10 + frameSize));
    ASSERT_EQ(f.write(artist), artist.size());
    // This adds the 16 bytes of padding and 64 bytes after the tag, all zero, so the file is as
    // long as the header says.
    ASSERT_TRUE(f.resize(10 + tagSize + 64));
  }
  const TagResult<Id3v2Tag> r = ReadId3v2(path);
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(r.Value.Title, QStringLiteral("short title"));
  EXPECT_EQ(r.Value.Artist, QStringLiteral("artist"));
}

// Here the size of a frame cannot be believed or a limit is passed, so no next frame is looked
// for, unlike damage inside a frame of known size. The read still counts as successful: the artist
// in front is kept, and the album behind must not appear.
TEST_F(Id3v2Test, NonsenseEndsTheReadQuietlyWithWhatWasRead) {
  struct Case { const char* what; QByteArray tag; QByteArray after; };
  FrameOptions compressed;
  compressed.compressed = true;
  // Size 8 is below 128, so its plain and syncsafe forms are the same bytes and both versions can
  // use the same frame.
  const QByteArray v3before = QByteArray("TPE1") + Hex("000000080000") + Latin("before");
  const QByteArray v4before = QByteArray("TPE1") + Hex("000000080000") + Latin("before");
  // The limits are missed by different amounts. With TagSize(20) the first frame takes 18 bytes
  // and the title starts two bytes before the end. The size 0x1000 fits its stated tag of 0x2000
  // bytes but not the file. In the 2.4 row 00 00 01 00 is too long in both readings, 128 and 256,
  // with 20 bytes left.
  const Case cases[] = {
      {"a frame size with its top bit set",
       Id3v2Builder(3).Raw(v3before + QByteArray("TIT2") + Hex("800000020000") + Latin(""))
           .Text("TALB", "after").Padding(20).Build(),
       {}},
      {"a version 2.4 frame size with its top bit set",
       Id3v2Builder(4).Raw(v4before + QByteArray("TIT2") + Hex("800000020000") + Latin(""))
           .Text("TALB", "after").Padding(20).Build(),
       {}},
      {"a version 2.4 frame running past the tag",
       Id3v2Builder(4).Raw(v4before + QByteArray("TIT2") + Hex("000001000000") + Latin("x"))
           .Text("TALB", "after").Build(),
       {}},
      {"a frame running past the tag",
       Id3v2Builder(3).Raw(v3before).Text("TIT2", "after").TagSize(20).Build(), {}},
      {"a frame running past the file",
       Id3v2Builder(3).Raw(v3before + QByteArray("TIT2") + Hex("000010000000") + Latin("x"))
           .TagSize(0x2000).Build(),
       {}},
      {"a version 2.2 table frame above 10240 bytes",
       Id3v2Builder(2).Raw(QByteArray("TP1") + Hex("000008") + Latin("before"))
           .Frame("TT2", TextBody(0, QByteArray(10240, 'a')))
           .Text("TAL", "after").Build(),
       {}},
      {"a compressed frame inflating to more than 10240 bytes",
       Id3v2Builder(3).Raw(v3before).Frame("TIT2", TextBody(0, QByteArray(20000, 'a')), compressed)
           .Text("TALB", "after").Build(),
       {}},
  };
  for (const Case& c : cases) {
    // The second argument is empty, so the file ends with the tag and no bytes after it can stand
    // in for missing frame data.
    const Id3v2Tag t = ReadOk(c.tag, c.after);
    EXPECT_EQ(t.Artist, QStringLiteral("before")) << c.what;
    EXPECT_TRUE(t.Title.isEmpty()) << c.what;
    EXPECT_TRUE(t.Album.isEmpty()) << c.what;
  }
}

TEST_F(Id3v2Test, FrameLimitsAtTheirExactBoundary) {
  // 10240 bytes are read; one more ends the read (version 2.2 table frames, and compressed
  // frames after inflation).
  FrameOptions compressed;
  compressed.compressed = true;
  for (const qsizetype size : {qsizetype(10240), qsizetype(10241)}) {
    // The encoding byte counts towards the limit: 10239 letters make a body of 10240 bytes.
    const QByteArray body = TextBody(0, QByteArray(size - 1, 'a'));
    const bool read = size <= 10240;
    const Id3v2Tag v22 = ReadOk(Id3v2Builder(2).Frame("TT2", body).Text("TAL", "after").Build());
    EXPECT_EQ(v22.Title.size(), read ? size - 1 : 0) << size;
    // The album shows that passing the limit ends the whole read and does not just skip the title.
    EXPECT_EQ(v22.Album, read ? QStringLiteral("after") : QString()) << size;
    const Id3v2Tag v23 =
        ReadOk(Id3v2Builder(3).Frame("TIT2", body, compressed).Text("TALB", "after").Build());
    // The repeated letters are stored uncompressed by the builder, but it is the inflated size of
    // 10240 or 10241 that the limit is applied to.
    EXPECT_EQ(v23.Title.size(), read ? size - 1 : 0) << size;
    EXPECT_EQ(v23.Album, read ? QStringLiteral("after") : QString()) << size;
  }
}

TEST_F(Id3v2Test, TheLoopEndsAtPaddingAndNearTheTagEnd) {
  const QByteArray title = QByteArray("TIT2") + Hex("000000030000") + Latin("t");  // 13 bytes
  const QByteArray artist = QByteArray("TPE1") + Hex("000000030000") + Latin("a");
  // Fewer than two bytes of the tag left after a frame: what follows is not read.
  Id3v2Tag t = ReadOk(Id3v2Builder(3).Raw(title + artist).TagSize(14).Build());
  // The title frame ends at byte 13 of a declared 14, which leaves one byte. The artist's bytes
  // are in the file, but outside the tag as its header states it.
  EXPECT_EQ(t.Title, QStringLiteral("t"));
  EXPECT_TRUE(t.Artist.isEmpty());
  // Padding ends the loop even when frame-like bytes follow it.
  t = ReadOk(Id3v2Builder(3).Raw(title).Padding(10).Raw(artist).Build());
  EXPECT_EQ(t.Title, QStringLiteral("t"));
  // Ten zero bytes are as long as a frame header, yet the reader does not hop over them to the
  // next frame.
  EXPECT_TRUE(t.Artist.isEmpty());
  // A frame area that starts with zero bytes.
  t = ReadOk(Id3v2Builder(3).Padding(4).Raw(title).Build());
  EXPECT_TRUE(t.Title.isEmpty());
}

// The 1 MB picture in version 2.2 shows that the 10240-byte limit is for frames the reader wants;
// an unknown frame may be larger without ending the read. The ID "Date" shows that lower-case
// letters do not end it either.
TEST_F(Id3v2Test, UnknownFramesAreSteppedOver) {
  FrameOptions compressedStatedZero;  // would fail if it were inflated
  compressedStatedZero.compressed = true;
  compressedStatedZero.statedSize = 0;
  // The bytes have their top bit set and cannot be taken for a frame ID, so a reader that steps
  // too short does not find a title by chance.
  const QByteArray picture(1 << 20, '\xAB');
  struct Case { const char* what; QByteArray tag; };
  const Case cases[] = {
      {"2.3: a picture of 1 MB", Id3v2Builder(3).Frame("APIC", picture).Text("TIT2", "t").Build()},
      {"2.4: a picture of 1 MB", Id3v2Builder(4).Frame("APIC", picture).Text("TIT2", "t").Build()},
      {"2.2: a picture above 10240 bytes",
       Id3v2Builder(2).Frame("PIC", picture).Text("TT2", "t").Build()},
      {"2.3: an unknown compressed frame is not inflated",
       Id3v2Builder(3).Frame("APIC", "xyz", compressedStatedZero).Text("TIT2", "t").Build()},
      {"2.3: an ID of the wrong case", Id3v2Builder(3).Text("Date", "x").Text("TIT2", "t").Build()},
      {"2.3 unsynchronised: a picture full of FF bytes",
       Id3v2Builder(3).Unsynchronised().Frame("APIC", QByteArray(70000, '\xFF')).Text("TIT2", "t")
           .Build()},
  };
  // In the unsynchronised case the size counts 70000 bytes, but nearly every FF is stored with a
  // zero behind it. Moving on by the size alone would land in the middle of the picture.
  for (const Case& c : cases) {
    EXPECT_EQ(ReadOk(c.tag).Title, QStringLiteral("t")) << c.what;
  }
}

TEST_F(Id3v2Test, OptionalFieldsOfVersion23) {
  FrameOptions encrypted;
  encrypted.encrypted = true;
  FrameOptions grouped;
  grouped.grouped = true;
  // All three flags put six bytes before the data: the 4-byte size, the method byte and the group
  // byte. Leaving one of them out would shift the start of the zlib stream and lose the text.
  FrameOptions all;
  all.compressed = all.encrypted = all.grouped = true;
  FrameOptions compressed;
  compressed.compressed = true;
  const Id3v2Tag t = ReadOk(Id3v2Builder(3)
                                .Frame("TIT2", Latin("encrypted"), encrypted)
                                .Frame("TPE1", Latin("grouped"), grouped)
                                .Frame("TALB", Latin("compressed"), compressed)
                                .Frame("TRCK", Latin("all three"), all)
                                .Build());
  EXPECT_EQ(t.Title, QStringLiteral("encrypted"));  // not deciphered: read as it stands
  EXPECT_EQ(t.Artist, QStringLiteral("grouped"));
  EXPECT_EQ(t.Album, QStringLiteral("compressed"));
  EXPECT_EQ(t.Track, QStringLiteral("all three"));
}

// The other tests inflate stored blocks, which hold the text as it is. This one uses real
// compression at level 9, so the inflater has codes to decode.
TEST_F(Id3v2Test, CompressedFramesWithRealZlibStreams) {
  const QByteArray body = Latin("a title of some length, twenty and more");
  QByteArray packed(static_cast<qsizetype>(compressBound(static_cast<uLong>(body.size()))), '\0');
  // Holds the buffer's capacity when compress2 is called and the true length afterwards; the
  // buffer is then cut to that length so that no stray bytes follow the stream.
  uLongf packedSize = static_cast<uLongf>(packed.size());
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                      reinterpret_cast<const Bytef*>(body.constData()),
                      static_cast<uLong>(body.size()), 9),
            Z_OK);
  packed.truncate(static_cast<qsizetype>(packedSize));
  // The stated size is a parameter so that it can disagree with the stream. With 8, the output is
  // the encoding byte and the seven characters of "a title", with no terminator. The frame's own
  // size covers the four bytes of the stated size and the stream.
  const auto tagWith = [&](std::uint32_t stated, const QByteArray& stream) {
    return Id3v2Builder(3)
        .Raw(QByteArray("TIT2") +
             testing::BigEndianBytes(static_cast<std::uint32_t>(stream.size() + 4), 4) +
             Hex("0080") + testing::BigEndianBytes(stated, 4) + stream)
        .Build();
  };
  const QString expected = QStringLiteral("a title of some length, twenty and more");
  // Dropping the last four bytes further down removes the Adler-32 checksum that ends a zlib
  // stream. By then all the text has been produced, so it is kept.
  EXPECT_EQ(ReadOk(tagWith(static_cast<std::uint32_t>(body.size()), packed)).Title, expected);
  // A stated size above the inflated size: the inflated length counts.
  EXPECT_EQ(ReadOk(tagWith(5000, packed)).Title, expected);
  // A stated size below it: only that much is produced.
  EXPECT_EQ(ReadOk(tagWith(8, packed)).Title, QStringLiteral("a title"));
  // A stream without its checksum still gives what was inflated.
  EXPECT_EQ(ReadOk(tagWith(static_cast<std::uint32_t>(body.size()),
                           testing::ZlibStored(body).chopped(4)))
                .Title,
            expected);
}

TEST_F(Id3v2Test, Version22) {
  Id3v2Tag t = ReadOk(Id3v2Builder(2).Text("TT2", "title").Text("TP1", "artist").Build());
  EXPECT_EQ(t.Title, QStringLiteral("title"));
  EXPECT_EQ(t.Artist, QStringLiteral("artist"));
  // Both lyricist names; four-letter names never match in this layout.
  EXPECT_EQ(ReadOk(Id3v2Builder(2).Text("TXT", "txt").Build()).Lyricist, QStringLiteral("txt"));
  EXPECT_EQ(ReadOk(Id3v2Builder(2).Text("TEX", "tex").Build()).Lyricist, QStringLiteral("tex"));
  // Flag 0x40 is the 2.2 compression bit: no extended header is read.
  t = ReadOk(Id3v2Builder(2).HeaderFlags(0x40).Text("TT2", "title").Build());
  // HasExtendedHeader repeats the header bit even in version 2.2, where the bit has another
  // meaning. Code that uses the field cannot conclude from it that such a header was read.
  EXPECT_TRUE(t.HasExtendedHeader);
  EXPECT_EQ(t.Title, QStringLiteral("title"));
  // Unsynchronisation of the whole tag applies to 2.2 as well.
  t = ReadOk(Id3v2Builder(2).Unsynchronised()
                 .Frame("TT2", TextBody(1, Utf16Le(u"ÿt", true) + Hex("0000")))
                 .Build());
  EXPECT_EQ(t.Title, QStringLiteral("ÿt"));
}

TEST_F(Id3v2Test, UnsynchronisedVersion23) {
  // FF FE (a mark) and FF E0 come out of the file as FF 00 FE and FF 00 E0.
  const QByteArray tag = Id3v2Builder(3)
                             .Unsynchronised()
                             .Frame("TIT2", TextBody(1, Utf16Le(u"ÿà", true) + Hex("0000")))
                             .Frame("TPE1", TextBody(0, QByteArray("\xFF")))  // ends on FF
                             .Text("TALB", "album")
                             .Build();
  // Checks the input first: if the builder had inserted no zeros, the rest of the test would pass
  // without exercising their removal.
  ASSERT_TRUE(tag.contains(Hex("ff00fe")));
  const Id3v2Tag t = ReadOk(tag);
  EXPECT_TRUE(t.Unsynchronised);
  EXPECT_EQ(t.Title, QStringLiteral("ÿà"));
  // The artist frame ends on FF just before this one. The album is found only if that FF takes no
  // byte of the next frame with it.
  EXPECT_EQ(t.Album, QStringLiteral("album"));
}

TEST_F(Id3v2Test, ReadTagBytesDropsTheZeroAfterFF) {
  TagFile file;
  // The stored bytes are FF 00 41, then 00 00 00 FF 00, then FF 00 and "end". Each call continues
  // from the offset the one before it left.
  ASSERT_TRUE(file.Open(Write(Hex("ff0041" "000000ff00" "ff00") + "end")));
  std::int64_t offset = 0;
  QByteArray out;
  // The count is in bytes after removal, while the offset moves by stored bytes: two bytes are
  // delivered, FF and 41, and the offset goes from 0 to 3.
  ASSERT_TRUE(ReadTagBytes(file, offset, 2, true, out));
  EXPECT_EQ(out, Hex("ff41"));
  EXPECT_EQ(offset, 3);
  ASSERT_TRUE(ReadTagBytes(file, offset, 4, true, out));  // a size ending on FF
  EXPECT_EQ(out, Hex("000000ff"));
  // Four delivered bytes took five stored ones. Left unread, the last zero would become the first
  // byte of the next read and shift every field after it.
  EXPECT_EQ(offset, 8);  // the zero behind it consumed too
  ASSERT_TRUE(ReadTagBytes(file, offset, 2, false, out));
  EXPECT_EQ(out, Hex("ff00"));
  EXPECT_EQ(offset, 10);
}

TEST_F(Id3v2Test, ExtendedHeaderOfVersion23) {
  // Size 10, CRC flag, padding size 0, CRC 09 53 F7 40 (whole bytes, shifted by seven).
  const QByteArray withCrc = Hex("0000000a" "8000" "00000000" "0953f740");
  Id3v2Tag t = ReadOk(Id3v2Builder(3).ExtendedHeader(withCrc).Text("TIT2", "t").Build());
  EXPECT_TRUE(t.HasExtendedHeader);
  EXPECT_TRUE(t.HasCrc);
  // The bytes are added and not joined with OR. F7 needs eight bits, so its top bit overlaps the
  // shifted value before it and has to carry: 1235 * 128 + 247 is 158327, where OR would give
  // 158199.
  EXPECT_EQ(t.Crc, ((0x09 * 128 + 0x53) * 128 + 0xF7) * 128 + 0x40);
  EXPECT_EQ(t.Title, QStringLiteral("t"));
  // The padding size shortens the frame area of the loop test: the loop goes on while the
  // next frame starts before TagSize + 9 - padding. The TPE1 frame starts at 33 and the tag
  // ends at 56, so 22 bytes of declared padding stop the loop before it and 21 do not.
  struct PaddingCase { const char* padding; bool readsArtist; };
  // The paddings are hex: 16, 15 and 17 mean 22, 21 and 23 bytes. Just ten bytes of real padding
  // follow, so the declared number deliberately reaches back over the artist frame.
  const PaddingCase paddings[] = {{"00000016", false}, {"00000015", true}, {"00000017", false}};
  for (const PaddingCase& c : paddings) {
    const QByteArray padded = Hex("00000006" "0000") + Hex(c.padding);
    t = ReadOk(Id3v2Builder(3).ExtendedHeader(padded).Text("TIT2", "t").Text("TPE1", "a")
                   .Padding(10).Build());
    EXPECT_EQ(t.Title, QStringLiteral("t")) << c.padding;
    EXPECT_EQ(t.Artist, c.readsArtist ? QStringLiteral("a") : QString()) << c.padding;
  }
}

TEST_F(Id3v2Test, ExtendedHeaderOfVersion24) {
  struct Case { const char* what; QByteArray header; bool hasCrc; };
  // In version 2.4 the size includes its own four bytes, so the shortest header states 6: the
  // size, a count of flag bytes and one flag byte. A set flag adds a length byte and its data,
  // which makes 4 + 1 + 1 + 1 + 5 = 12 with the CRC.
  const Case cases[] = {
      {"six bytes, no flags", Hex("00000006" "01" "00"), false},
      {"twelve bytes with a CRC", Hex("0000000c" "01" "20" "05" "0102030405"), true},
      {"restrictions", Hex("00000008" "01" "10" "01" "00"), false},
  };
  for (const Case& c : cases) {
    const Id3v2Tag t =
        ReadOk(Id3v2Builder(4).ExtendedHeader(c.header).Text("TIT2", "t").Padding(8).Build());
    EXPECT_EQ(t.HasCrc, c.hasCrc) << c.what;
    EXPECT_EQ(t.Title, QStringLiteral("t")) << c.what;
  }
  const Id3v2Tag crc = ReadOk(
      Id3v2Builder(4).ExtendedHeader(Hex("0000000c" "01" "20" "05" "0102030405")).Build());
  // The five CRC bytes carry seven bits each, here 1 to 5. The shifts are done unsigned, and the
  // result is then cast to the signed type it is compared as.
  EXPECT_EQ(crc.Crc, static_cast<std::int32_t>((1u << 28) | (2u << 21) | (3u << 14) | (4u << 7) | 5u));
  // The header flag set without an extended header: the frames start right after the header.
  const Id3v2Tag none = ReadOk(Id3v2Builder(4).HeaderFlags(0x40).Text("TIT2", "t").Build());
  // The letters TIT2 are 54 49 54 32, none with its top bit set, so they could pass for a syncsafe
  // size. Taking them for one would lose the title.
  EXPECT_EQ(none.Title, QStringLiteral("t"));
}

TEST_F(Id3v2Test, Version24SizesAreSyncsafe) {
  // 200 bytes: syncsafe 00 00 01 48, which the plain reading would take for 328.
  const QByteArray priv(200, 'p');
  Id3v2Tag t = ReadOk(Id3v2Builder(4).Frame("PRIV", priv).Text("TIT2", "t").Build());
  EXPECT_EQ(t.Title, QStringLiteral("t"));
  // Where both readings land on a frame, the syncsafe one is taken.
  const QByteArray filler = TextBody(0, QByteArray(117, 'f'));  // a 128-byte frame in all
  t = ReadOk(Id3v2Builder(4).Frame("PRIV", priv).Frame("TIT2", filler).Text("TALB", "album")
                 .Build());
  EXPECT_EQ(t.Title, QString(117, u'f'));
  EXPECT_EQ(t.Album, QStringLiteral("album"));
}

// A plain size is recognised by where it leads. Sizes below 128 look the same in both forms, so
// the frame that matters in each case is the one of 200 or 300 bytes. In the last case the plain
// size of 300 ends exactly at the tag's end, while 172 would fall among the t bytes.
TEST_F(Id3v2Test, Version24WrittenWithPlainSizes) {
  FrameOptions plain;
  plain.plainSize = true;
  struct Case { const char* what; QByteArray tag; };
  const Case cases[] = {
      // 300 = 00 00 01 2C: the syncsafe reading (172) lands inside the picture.
      {"a picture of 300 bytes", Id3v2Builder(4).Frame("APIC", QByteArray(300, '\xAB'), plain)
                                     .Frame("TIT2", Latin("t"), plain).Build()},
      // 200 = 00 00 00 C8: not syncsafe at all.
      {"a size byte with its top bit", Id3v2Builder(4).Frame("APIC", QByteArray(200, 'a'), plain)
                                           .Frame("TIT2", Latin("t"), plain).Build()},
      {"the last frame ends at the tag end",
       Id3v2Builder(4).Frame("TPE1", Latin("x")).Frame("TIT2", TextBody(0, QByteArray(299, 't')),
                                                       plain).Build()},
  };
  for (const Case& c : cases) {
    const Id3v2Tag t = ReadOk(c.tag);
    // The titles differ in length between the cases, so just the first letter is compared.
    EXPECT_TRUE(t.Title.startsWith(u't')) << c.what;
  }
}

TEST_F(Id3v2Test, Version24FrameFlags) {
  FrameOptions dataLength;
  dataLength.dataLength = true;
  FrameOptions grouped;
  grouped.grouped = true;
  FrameOptions encrypted;
  encrypted.encrypted = true;
  FrameOptions unsync;
  unsync.unsynchronised = true;
  FrameOptions compressed;  // with its data-length indicator
  compressed.compressed = true;
  // Each frame has a single option, so a wrong field points to one flag. The data length (4
  // bytes), the group byte and the method byte have to be taken off before the encoding byte. The
  // texts have no terminator and end with their frame. The encrypted one is not deciphered.
  const Id3v2Tag t =
      ReadOk(Id3v2Builder(4)
                 .Frame("TIT2", TextBody(3, "title"), dataLength)
                 .Frame("TPE1", TextBody(3, "artist"), grouped)
                 .Frame("TALB", TextBody(3, "album"), encrypted)
                 .Frame("TCOM", TextBody(1, Utf16Le(u"ÿà", true) + Hex("0000")), unsync)
                 .Frame("TEXT", TextBody(3, "lyricist"), compressed)
                 .Build());
  EXPECT_EQ(t.Title, QStringLiteral("title"));
  EXPECT_EQ(t.Artist, QStringLiteral("artist"));
  EXPECT_EQ(t.Album, QStringLiteral("album"));
  EXPECT_EQ(t.Composer, QStringLiteral("ÿà"));
  EXPECT_EQ(t.Lyricist, QStringLiteral("lyricist"));
}

// In version 2.4 the frame size includes the inserted zeros, unlike in 2.3. The picture's stored
// size is therefore about twice its 300 bytes, and a reader counting bytes after removal would run
// past the artist frame.
TEST_F(Id3v2Test, Version24UnsynchronisedTagCountsStoredBytes) {
  const QByteArray tag = Id3v2Builder(4)
                             .Unsynchronised()
                             .Frame("TIT2", TextBody(1, Utf16Le(u"ÿÿÿ", true) + Hex("0000")))
                             .Frame("APIC", QByteArray(300, '\xFF'))
                             .Text("TPE1", "artist")
                             .Build();
  const Id3v2Tag t = ReadOk(tag);
  EXPECT_EQ(t.Title, QStringLiteral("ÿÿÿ"));
  EXPECT_EQ(t.Artist, QStringLiteral("artist"));
}

TEST_F(Id3v2Test, MissingFileIsAnError) {
  EXPECT_EQ(ReadId3v2(dir_.path() + QStringLiteral("/missing.mp3")).Error, TagError::CannotOpen);
}

TEST(Id3v2BuildingBlocks, TakeBytesAndFrameText) {
  const QByteArray body = Hex("0041424300");
  std::int64_t cursor = 1;
  // The result is a view into body, not a copy, so body has to outlive it.
  const std::optional<QByteArrayView> taken = TakeBytes(body, cursor, 3);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->toByteArray(), QByteArray("ABC"));
  EXPECT_EQ(cursor, 4);
  EXPECT_FALSE(TakeBytes(body, cursor, 2));  // runs out
  // A failed take leaves the cursor where it was, so the one byte that is left can still be taken.
  EXPECT_EQ(cursor, 4);
  EXPECT_TRUE(TakeBytes(body, cursor, 1));
  cursor = 6;
  // A cursor equal to the size, 5, would still be inside the bounds; 6 is not, and then even a
  // request for zero bytes fails.
  EXPECT_FALSE(TakeBytes(body, cursor, 0));  // a cursor past the end

  cursor = 0;
  // kEncodingFromBody makes the call take the encoding byte first: 1 for it, 3 for ABC and 1 for
  // the terminator move the cursor to 5.
  const TagResult<QString> text = ReadFrameText(body, cursor, kEncodingFromBody);
  EXPECT_EQ(text.Value, QStringLiteral("ABC"));
  EXPECT_EQ(cursor, 5);  // past the terminator
  const QByteArray unterminated = Hex("004142");
  cursor = 0;
  ReadFrameText(unterminated, cursor, kEncodingFromBody);
  // The cursor moves as if a terminator had been there, so it can exceed the size of 3. Code that
  // uses it as an index has to check it first.
  EXPECT_EQ(cursor, 4);  // one past the end
  // With an encoding given, none is read from the body, which suits a second string sharing the
  // first one's encoding. Starting past the end gives an empty text.
  EXPECT_TRUE(ReadFrameText(unterminated, cursor, 0).Value.isEmpty());
  cursor = 1;
  ReadFrameText(unterminated, cursor, 7);
  EXPECT_EQ(cursor, 1);  // an unknown encoding consumes nothing

  // Bits are numbered from 0 at the lowest, so 0x80 is bit 7.
  EXPECT_TRUE(IsBitSet(0x80, 7));
  EXPECT_FALSE(IsBitSet(0x80, 6));
  EXPECT_TRUE(IsBitSet(0x01, 0));
}

}  // namespace
}  // namespace norvik
