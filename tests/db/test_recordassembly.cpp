// MakeTrackRecord: ID3v1 first, non-empty ID3v2 values over it, lyricist and composer after
// the artist, the comment on one line, a damaged frame costing only itself; and
// the readers over the real files of the test data, compared with mutagen's reading.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/dbfile.h"
#include "db/filestat.h"
#include "db/recordassembly.h"
#include "support/files.h"
#include "support/tagbuilder.h"
#include "support/testpaths.h"
#include "tags/id3module.h"

namespace norvik {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::CommentBody;
using testing::Id3v1Fields;
using testing::Id3v1Trailer;
using testing::Id3v2Builder;
using testing::TextBody;

// Puts the bytes under text encoding 0 without converting them, so CP932 bytes reach the file as
// written. The added zero means that even Latin("") carries one terminating byte.
QByteArray Latin(const QByteArray& text) { return TextBody(0, text + '\0'); }

// The database line of the file at path (made on a way of its own: the texts the line does
// not hold left undecoded) is the line of its record.
void ExpectTheRecordsLine(const QString& path, TrackRecord record) {
  record.Path = path;
  const QByteArray expected = record.Unreadable ? QByteArray() : DbLineBytes(record);
  EXPECT_EQ(MakeDbLine(FileEntry{path, {}}), expected) << path.toStdString();
  FolderHandle folder;
  EXPECT_EQ(MakeDbLine(FileEntry{path, {}}, &folder), expected) << path.toStdString();
}

class RecordAssemblyTest : public ::testing::Test {
 protected:
  // The record of a file of these bytes, whose line is checked to be the record's.
  TrackRecord Make(const QByteArray& bytes) {
    const QString path =
        testing::WriteTestFile(dir_.path(), QStringLiteral("f%1.mp3").arg(count_++), bytes);
    const TrackRecord record = MakeTrackRecord(FileEntry{path, {}});
    ExpectTheRecordsLine(path, record);
    return record;
  }
  static QByteArray Audio() { return QByteArray(400, '\x55'); }
  static QByteArray V1(const QByteArray& title, const QByteArray& artist = "v1 artist",
                       std::optional<std::uint8_t> track = std::nullopt) {
    Id3v1Fields f;
    f.title = title;
    f.artist = artist;
    f.album = "v1 album   ";
    f.year = "1999";
    f.comment = "  v1 comment ";
    f.track = track;
    return Id3v1Trailer(f);
  }
  QTemporaryDir dir_;
  int count_ = 0;
};

TEST_F(RecordAssemblyTest, NoTagGivesEmptyFields) {
  const TrackRecord r = Make(Audio());
  EXPECT_EQ(r.TagKinds, 0);
  EXPECT_FALSE(r.Unreadable);
  EXPECT_TRUE(r.Path.isEmpty());
  for (const QString* s : {&r.Title, &r.Artist, &r.Album, &r.Track, &r.Year, &r.Comment}) {
    EXPECT_TRUE(s->isEmpty());
  }
}

TEST_F(RecordAssemblyTest, FilesThatCannotBeReadStillGetARecord) {
  for (const QString& path : QStringList{dir_.path() + u"/missing.mp3"_s, dir_.path()}) {
    const TrackRecord r = MakeTrackRecord(FileEntry{path, {}});
    EXPECT_TRUE(r.Unreadable) << "the build leaves it out and says so";
    EXPECT_EQ(r.TagKinds, 0);
    EXPECT_TRUE(r.Title.isEmpty());
    EXPECT_TRUE(r.Track.isEmpty());
    EXPECT_TRUE(r.Path.isEmpty());  // the build sets it
  }
}

// What the open told of the file is what asking the file by its name tells (the update's
// index keeps it), through a link too; a file that does not open tells nothing, and its
// facts come from its name as before.
TEST_F(RecordAssemblyTest, TheOpenTellsTheFactsTheNameTells) {
  const QString path = testing::WriteTestFile(dir_.path(), u"facts.mp3"_s, V1("t") + Audio());
  QStringList paths{path};
  const QString link = dir_.path() + u"/link.mp3"_s;
  if (QFile::link(path, link)) paths << link;  // not where links need rights (Windows)
  for (const QString& p : paths) {
    OpenedFileFacts opened;
    bool complete = false;
    const QByteArray line = MakeDbLine(FileEntry{p, {}}, nullptr, &complete, &opened);
    EXPECT_FALSE(line.isEmpty());
    EXPECT_TRUE(complete);
    StatFolder byName, byOpen;
    FileStat expected, got;
    ASSERT_EQ(ReadFileStat(p, FileStat(), byName, expected),
              FileStatOfOpened(p, FileStat(), opened, byOpen, got));
    EXPECT_EQ(got.Volume, expected.Volume) << qPrintable(p);
    EXPECT_EQ(got.Node, expected.Node) << qPrintable(p);
    EXPECT_EQ(got.Size, expected.Size) << qPrintable(p);
    EXPECT_EQ(got.Modified, expected.Modified) << qPrintable(p);
    EXPECT_EQ(got.Changed, expected.Changed) << qPrintable(p);
    EXPECT_EQ(got.CoarseTimes, expected.CoarseTimes) << qPrintable(p);
  }
  OpenedFileFacts none;
  EXPECT_TRUE(MakeDbLine(FileEntry{dir_.path() + u"/missing.mp3"_s, {}}, nullptr, nullptr, &none)
                  .isEmpty());
  EXPECT_FALSE(none.Known);
  StatFolder folder;
  FileStat stat;
  EXPECT_FALSE(FileStatOfOpened(dir_.path() + u"/missing.mp3"_s, FileStat(), none, folder, stat));
  EXPECT_FALSE(stat.Known());
}

TEST_F(RecordAssemblyTest, Id3v1AloneIsTrimmed) {
  // Legacy tag text in CP932, which both platforms read: "  タイトル　 " (Windows through the
  // ANSI code page, elsewhere because the bytes are not UTF-8).
  const TrackRecord r = Make(Audio() + V1("  \x83\x5E\x83\x43\x83\x67\x83\x8B\x81\x40 "));
  EXPECT_EQ(r.TagKinds, 1);
  EXPECT_EQ(r.Title, u"タイトル"_s);  // half-width and full-width spaces both trimmed
  EXPECT_EQ(r.Artist, u"v1 artist"_s);
  EXPECT_EQ(r.Album, u"v1 album"_s);
  EXPECT_EQ(r.Comment, u"v1 comment"_s);
  EXPECT_EQ(r.Year, u"1999"_s);
  EXPECT_EQ(r.Track, u"0"_s);  // ID3v1.0: no track number
  // With a track number the trailer is ID3v1.1, and the number comes out as plain decimal text.
  EXPECT_EQ(Make(Audio() + V1("t", "a", 7)).Track, u"7"_s);
  // Only spaces are trimmed, not tabs.
  EXPECT_EQ(Make(Audio() + V1("\tt\t")).Title, u"\tt\t"_s);
}

TEST_F(RecordAssemblyTest, Id3v2ValuesReplaceId3v1ValuesWhenNotEmpty) {
  // A row lists all six fields, so it also checks that the fields its tag does not mention keep
  // their values.
  struct Case {
    const char* what;
    QByteArray tag;
    QString title, artist, album, track, year, comment;
  };
  // The year does not follow the rule of the other fields: once an ID3v2 tag is there, a missing
  // TYER gives "0" and not the 1999 of the trailer. The descriptions are built with an explicit
  // length because their closing zero must be part of the bytes: " desc " is 6 characters and the
  // zero makes 7.
  const Case cases[] = {
      // The title: a space and a full-width space in CP932.
      {"empty ID3v2 texts keep the ID3v1 values",
       Id3v2Builder(3).Frame("TIT2", Latin(" \x81\x40")).Frame("TPE1", Latin("")).Build(),
       u"v1 title"_s, u"v1 artist"_s, u"v1 album"_s, u"7"_s, u"0"_s, u"v1 comment"_s},
      {"non-empty ID3v2 texts replace them, trimmed",
       Id3v2Builder(3).Text("TIT2", " v2 title ").Text("TPE1", "v2 artist").Text("TALB", "v2 album")
           .Text("TRCK", " 3/12 ").Text("TYER", "2004").Build(),
       u"v2 title"_s, u"v2 artist"_s, u"v2 album"_s, u"3/12"_s, u"2004"_s, u"v1 comment"_s},
      {"a track of exactly / keeps the ID3v1 number", Id3v2Builder(3).Text("TRCK", "/").Build(),
       u"v1 title"_s, u"v1 artist"_s, u"v1 album"_s, u"7"_s, u"0"_s, u"v1 comment"_s},
      {"a number after the slash replaces it", Id3v2Builder(3).Text("TRCK", "/12").Build(),
       u"v1 title"_s, u"v1 artist"_s, u"v1 album"_s, u"/12"_s, u"0"_s, u"v1 comment"_s},
      {"an empty description: the ID3v1 comment, then the ID3v2 text, untrimmed",
       Id3v2Builder(3).Frame("COMM", CommentBody(0, "eng", QByteArray(1, '\0'), " v2 text ")).Build(),
       u"v1 title"_s, u"v1 artist"_s, u"v1 album"_s, u"7"_s, u"0"_s, u"v1 comment v2 text "_s},
      {"a description replaces the ID3v1 comment",
       Id3v2Builder(3).Frame("COMM", CommentBody(0, "eng", QByteArray(" desc \0", 7), "text"))
           .Build(),
       u"v1 title"_s, u"v1 artist"_s, u"v1 album"_s, u"7"_s, u"0"_s, u"desctext"_s},
  };
  for (const Case& c : cases) {
    // The order matters: an ID3v2 tag is looked for at offset 0 and an ID3v1 trailer in the last
    // 128 bytes, so the audio has to stand between them.
    const TrackRecord r = Make(c.tag + Audio() + V1("v1 title", "v1 artist", 7));
    // 5 is 1 + 4: both tags are reported, even in the rows where the ID3v2 tag adds no text of its
    // own.
    EXPECT_EQ(r.TagKinds, 5) << c.what;
    EXPECT_EQ(r.Title, c.title) << c.what;
    EXPECT_EQ(r.Artist, c.artist) << c.what;
    EXPECT_EQ(r.Album, c.album) << c.what;
    EXPECT_EQ(r.Track, c.track) << c.what;
    EXPECT_EQ(r.Year, c.year) << c.what;
    EXPECT_EQ(r.Comment, c.comment) << c.what;
  }
}

TEST_F(RecordAssemblyTest, LyricistAndComposerFollowTheArtist) {
  struct Case { const char* what; QByteArray tag; bool withV1; QString artist; };
  // The space after the lyricist's label belongs to the label: " L " in the first row and "L" in
  // the version 2.2 row both end as one space and L. The composer's label has none. The slash is
  // written even when no artist precedes it, and TPE2 lands in the composer's place.
  const Case cases[] = {
      {"artist, lyricist and composer",
       Id3v2Builder(3).Text("TPE1", "A").Text("TEXT", " L ").Text("TCOM", "C").Build(), false,
       u"A/作詞: L/作曲:C"_s},
      {"a composer without artist and without ID3v1", Id3v2Builder(3).Text("TCOM", "C").Build(),
       false, u"/作曲:C"_s},
      {"after the ID3v1 artist", Id3v2Builder(3).Text("TPE2", "band").Build(), true,
       u"v1 artist/作曲:band"_s},
      {"version 2.2 lyricist", Id3v2Builder(2).Text("TXT", "L").Build(), false, u"/作詞: L"_s},
      {"blank parts are left out", Id3v2Builder(3).Text("TPE1", "A").Text("TEXT", "  ").Build(),
       false, u"A"_s},
  };
  for (const Case& c : cases) {
    // V1("t") brings its default artist, "v1 artist", which the row with withV1 expects in front
    // of the slash.
    const QByteArray bytes = c.tag + Audio() + (c.withV1 ? V1("t") : QByteArray());
    EXPECT_EQ(Make(bytes).Artist, c.artist) << c.what;
  }
}

TEST_F(RecordAssemblyTest, TheCommentIsPutOnOneLine) {
  struct Case { QByteArray text; QString comment; };
  // A CR LF pair becomes one space, and so does a CR without a LF. In "a\r\r\nb" the first CR
  // stands alone and the second belongs to the pair, which makes two spaces. The space at the end
  // of "one two " shows that the text is not trimmed afterwards.
  const Case cases[] = {
      {"one\r\ntwo\r\nthree", u"one two three"_s},
      {"one\ntwo", u"one\ntwo"_s},  // a LF alone stays
      {"one\rtwo\r", u"one two "_s},
      {"a\r\r\nb", u"a  b"_s},
  };
  for (const Case& c : cases) {
    // The empty description and the missing ID3v1 tag leave nothing to put in front, so the
    // record's comment is the frame's text alone.
    const QByteArray tag =
        Id3v2Builder(3).Frame("COMM", CommentBody(0, "eng", QByteArray(1, '\0'), c.text)).Build();
    EXPECT_EQ(Make(tag + Audio()).Comment, c.comment) << c.text.constData();
  }
  // Only the comment: CR in a title stays.
  EXPECT_EQ(Make(Id3v2Builder(3).Text("TIT2", "a\rb").Build() + Audio()).Title, u"a\rb"_s);
}

TEST_F(RecordAssemblyTest, ADamagedFrameCostsOnlyItself) {
  // A whole date in the year frame (taggers write one there): the year is 0, the title and
  // artist before it and the album after it are kept.
  const QByteArray tag = Id3v2Builder(3).Text("TIT2", "Real Title").Text("TPE1", "Real Artist")
                             .Text("TYER", "20150101").Text("TALB", "Real Album").Build();
  TrackRecord r = Make(tag + Audio() + V1("v1 title", "v1 artist", 3));
  EXPECT_EQ(r.TagKinds, 5);
  EXPECT_EQ(r.Title, u"Real Title"_s);
  EXPECT_EQ(r.Artist, u"Real Artist"_s);
  EXPECT_EQ(r.Album, u"Real Album"_s);
  // The tag has no TRCK frame, so the trailer's number stays.
  EXPECT_EQ(r.Track, u"3"_s);
  // The unusable year does not bring back the trailer's 1999; it ends as "0", just as a missing
  // year frame does.
  EXPECT_EQ(r.Year, u"0"_s);
  EXPECT_EQ(r.Comment, u"v1 comment"_s);
  // The same tag without a trailer: the title and artist now have no second source, so they must
  // come from the ID3v2 frames.
  r = Make(tag + Audio());
  EXPECT_EQ(r.TagKinds, 4);
  EXPECT_EQ(r.Title, u"Real Title"_s);
  EXPECT_EQ(r.Artist, u"Real Artist"_s);
  EXPECT_EQ(r.Year, u"0"_s);
  // A comment frame shorter than its language code leaves the ID3v1 comment.
  r = Make(Id3v2Builder(3).Text("TIT2", "Real Title").Frame("COMM", QByteArray::fromHex("00656e"))
               .Build() + Audio() + V1("v1 title"));
  // The frame holds the encoding byte 0 and "en", two of the three letters of a language code. The
  // title before it must still win over "v1 title".
  EXPECT_EQ(r.Title, u"Real Title"_s);
  EXPECT_EQ(r.Comment, u"v1 comment"_s);
}

TEST_F(RecordAssemblyTest, TheITunesFileWithOneByteFramesFlaggingADataLength) {
  // Its TENC, WXXX, TCOP and TOPE frames flag a 4-byte data length and hold one or two bytes.
  const QString path = testing::Id3TestDataDir() + u"/taglib-broken-tenc.id3.mp3"_s;
  // MakeTrackRecord also returns a record for a missing file, so without this stop a lost test
  // file would show up as a row of wrong fields.
  ASSERT_TRUE(QFile::exists(path));
  const TrackRecord r = MakeTrackRecord(FileEntry{path, {}});
  EXPECT_EQ(r.TagKinds, 4);
  EXPECT_EQ(r.Title, u"Take On Me"_s);
  EXPECT_EQ(r.Artist, u"A Ha"_s);
  EXPECT_EQ(r.Album, u"1985"_s);
  EXPECT_EQ(r.Track, u"1"_s);
  // A description goes in front of the text with nothing between them, as in the "desctext" case
  // above, so the front of the comment is enough to compare.
  EXPECT_TRUE(r.Comment.startsWith(u"iTunNORM"_s));
}

// ---------------------------------------------------------------------------------------
// The test data: every file, compared with mutagen-reference.tsv.

struct ReferenceRow {
  std::map<QString, QString> cells;  // column -> value, unescaped
};

// Undoes the escapes of a cell in one pass from left to right, so an escaped backslash followed by
// t gives a backslash and a t, not a tab. An unknown escape gives its second character.
QString Unescape(const QString& cell) {
  QString out;
  out.reserve(cell.size());
  for (qsizetype i = 0; i < cell.size(); ++i) {
    // A backslash that ends the cell has nothing to escape and is kept; the test also keeps the
    // read of the next character inside the string.
    if (cell[i] != u'\\' || i + 1 == cell.size()) {
      out.append(cell[i]);
      continue;
    }
    const QChar next = cell[++i];
    if (next == u't') out.append(u'\t');
    else if (next == u'r') out.append(u'\r');
    else if (next == u'n') out.append(u'\n');
    else if (next == u'0') out.append(QChar(0));
    else out.append(next);  // backslash
  }
  return out;
}

// Maps a file name to its row. A file that cannot be opened gives an empty map and no error here;
// EveryFileHasAReferenceRow is where that shows.
std::map<QString, ReferenceRow> LoadReference() {
  std::map<QString, ReferenceRow> rows;
  QFile f(testing::Id3TestDataDir() + u"/mutagen-reference.tsv"_s);
  if (!f.open(QIODevice::ReadOnly)) return rows;
  // Skipping empty parts drops the piece after the last line feed. The cells below are split
  // without it, because an empty cell has to keep its place under its column.
  const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  if (lines.isEmpty()) return rows;
  const QStringList header = lines.first().split(u'\t');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList cells = lines[i].split(u'\t');
    ReferenceRow row;
    // A row shorter than the header leaves its last columns out of the map, and the lookups in the
    // tests take an absent column as empty.
    for (qsizetype c = 0; c < header.size() && c < cells.size(); ++c) {
      // Unescaping has to follow the split: a tab that belongs to a value is still written as an
      // escape at that point and cannot cut the cell in two.
      row.cells[header[c]] = Unescape(cells[c]);
    }
    // Where mutagen read legacy bytes as Latin-1, the CP932 reading of the same bytes.
    const QJsonObject cp932 = QJsonDocument::fromJson(row.cells[u"cp932_view"_s].toUtf8()).object();
    // The cell is a JSON object from column name to value, and its entries overwrite the cells
    // read above. An empty cell does not parse and gives an empty object, so the row stays as it
    // was.
    for (auto it = cp932.begin(); it != cp932.end(); ++it) {
      row.cells[it.key()] = it.value().toString();
    }
    rows[row.cells[u"file"_s]] = row;
  }
  return rows;
}

// A frame holding several strings is shown joined by zero characters; the reader takes the
// first string of a frame.
QString FirstString(const QString& value) { return value.section(QChar(0), 0, 0); }

// Strips U+0020 and the full-width space U+3000 at both ends and nothing else; QString::trimmed()
// would take tabs and line breaks too, which the record keeps. A text of blanks only, say two of
// them, ends with b = e = 2 and gives an empty string.
QString Trimmed(const QString& s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\u3000')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\u3000')) --e;
  return s.sliced(b, e - b);
}

// Where Norvik reads a file differently from mutagen, on purpose: file, column, what Norvik
// gives, and why.
struct Difference {
  const char* file;
  const char* column;
  // UTF-16 up to the first zero, read with QString::fromUtf16, so a value listed here cannot
  // contain a zero character.
  const char16_t* norvik;
  const char* reason;
};

constexpr char kLastWins[] = "repeated frames of one field: the last in the tag wins (mutagen "
                             "merges them and shows the first)";
constexpr char kTagPastFile[] = "the declared tag size runs past the end of the file: mutagen "
                                "refuses the tag, Norvik reads the frames that are there";

// A row is a checked claim, not an exemption: Norvik must give exactly this value, mutagen's must
// differ from it, and the file and column must be met in the run. A row whose difference
// disappears therefore fails the test until it is removed.
const Difference kDifferences[] = {
    {"ealvatag-Issue104-1.id3.mp3", "COMM_text_first",
     u"itunes_cddb_ids: 12+a2dd120d168d9e727c87fbff3ba5da80+751920", kLastWins},
    {"ealvatag-Issue98-1.id3.mp3", "COMM_text_first", u"[P-M-S] Teampms [P-M-S]",
     "the compressed COMM's zlib stream lacks its end: Norvik keeps what was inflated (zlib's "
     "result code is not examined), mutagen drops the frame"},
    {"ealvatag-test51.mp3", "TIT2", u"If You're Happy and You Know I",
     "mutagen refuses the version 2.2 header flag 0x40 (it takes it for an extended header); in "
     "2.2 it is the compression bit, and no extended header is read"},
    {"ealvatag-test51.mp3", "TPE1", u"Barney", "as TIT2"},
    {"mp3agic-v1andv23tagswithalbumimage-utf16le.mp3", "TPE1",
     u"ORIGARTIST234567890123456789012", "TOPE after TPE1: the last of the two wins"},
    {"music-metadata-null-separator.id3v2.3.mp3", "COMM_text_first", u"[All]", kLastWins},
    {"music-metadata-outofbounds.mp3", "v1_title", u"\uFF73\uFF8A\uFF80\uFF87 "
     u"\uFF7B\uFFFD\uFF80\uFF8F\uFF7F\uFF63",
     "CP949 (Korean) bytes read as CP932, like the reference's CP932 view, except the single "
     "byte FD: no character in CP932 here (U+FFFD), Python's codec gives the private-use "
     "U+F8F1"},
    {"mutagen-id3v22-test.mp3", "COMM_text_first", u"3",
     "four COM frames: the last one (iTunes_CDDB_TrackNumber) wins"},
    {"mutagen-silence-44-s.mp3", "TPE1", u"jzig", kLastWins},
    {"rust-id3-github-issue-156b.id3.mp3", "TIT2", u"\u00FF\u0004",
     "corrupt tag (the byte-order mark overwritten with FF 00) whose size runs past the file: "
     "mutagen refuses it; Norvik reads the text as UTF-16 without a mark (FF 00, 04 00)"},
    {"rust-id3-github-issue-91.id3.mp3", "COMM_text_first", u"这里再添点注释",
     "two COMM frames: the last one (UTF-16) wins"},
    {"taglib-compressed_id3_frame.mp3", "TIT2", u"Braveheart Theme (Techno remix", kTagPastFile},
    {"taglib-compressed_id3_frame.mp3", "TPE1", u"Moby", kTagPastFile},
    {"taglib-compressed_id3_frame.mp3", "TALB", u"<Undefined>", kTagPastFile},
    {"taglib-compressed_id3_frame_invalid.mp3", "TIT2", u"Braveheart Theme (Techno remix",
     kTagPastFile},
    {"taglib-compressed_id3_frame_invalid.mp3", "TPE1", u"Moby", kTagPastFile},
    {"taglib-compressed_id3_frame_invalid.mp3", "TALB", u"<Undefined>", kTagPastFile},
    // Its TXXX frame claims compression and cannot be inflated: that frame is skipped.
    {"taglib-excessive_alloc.mp3", "TIT2", u"Bush", kTagPastFile},
    {"taglib-excessive_alloc.mp3", "TPE1", u"Rihanna", kTagPastFile},
    {"taglib-excessive_alloc.mp3", "TALB", u"Music\uFFFDof the Sun",
     "as TIT2; the text frame's invalid UTF-8 byte 9C becomes U+FFFD"},
    {"taglib-excessive_alloc.mp3", "COMM_text_first", u"www.torrentazos.com", kTagPastFile},
    {"taglib-excessive_alloc.mp3", "TRCK", u"10/13", kTagPastFile},
    {"taglib-itunes10.mp3", "COMM_text_first", u"1",
     "two COM frames: the last one (iTunPGAP) wins"},
    {"taglib-w000.mp3", "TIT2", u"Knowing You", kTagPastFile},
    {"taglib-w000.mp3", "TPE1", u"Sergio Galoyan f. Tamra Keenan", kTagPastFile},
    {"taglib-w000.mp3", "TALB", u"Knowing You", kTagPastFile},
    {"taglib-w000.mp3", "COMM_text_first",
     u"Promo Only - www.promoonly.com - Distribution of this file is strictly prohibited.",
     kTagPastFile},
    {"taglib-w000.mp3", "TRCK", u"1", kTagPastFile},
};
// Agreeing with mutagen where it may be a surprise: the version 2.4 tags written with plain
// sizes (ealvatag-Issue96-4, taglib-005411) are read through their pictures, and neither
// reads the tag appended at the end of mutagen-audacious-trailing-id32-id31 (the reference
// holds only tags at offset 0; Norvik looks only there). Both read taglib-broken-tenc past
// its one-byte frames that flag a 4-byte data length.

const Difference* FindDifference(const QString& file, const QString& column) {
  // The first match is returned, so one file and column pair should have one row. The pointer
  // leads into the constant table and stays valid for the whole run.
  for (const Difference& d : kDifferences) {
    if (file == QLatin1String(d.file) && column == QLatin1String(d.column)) return &d;
  }
  return nullptr;
}

// These names serve three times: as header names in the reference, as keys in Readings and as
// columns in kDifferences, so a change must be made in all of them. Both arrays need the same
// length, because the comparison loop puts their addresses in one list and pointers to arrays of
// different sizes have no common type.
const char* const kV2Columns[] = {"TIT2", "TPE1", "TALB", "COMM_text_first", "TRCK"};
const char* const kV1Columns[] = {"v1_title", "v1_artist", "v1_album", "v1_comment", "v1_track"};

// What the readers give for one file, as the reference's columns.
struct Readings {
  std::uint8_t kinds = 0;
  // A column without an entry was not read, because the tag is absent or its read failed; the
  // comparison takes that as an empty value.
  std::map<QString, QString> values;
};

Readings ReadFile(const QString& path) {
  Readings out;
  TagFile file;
  if (!file.Open(path)) return out;
  out.kinds = DetectTags(file).Value;
  if (out.kinds & kTagKindId3v1) {
    const TagResult<Id3v1Tag> v1 = ReadId3v1(file);
    const Id3v1Tag& t = v1.Value;
    // The ID3v1 values are stored trimmed, while the ID3v2 values further down go in exactly as
    // the reader gives them.
    out.values[u"v1_title"_s] = Trimmed(t.Title);
    out.values[u"v1_artist"_s] = Trimmed(t.Artist);
    out.values[u"v1_album"_s] = Trimmed(t.Album);
    out.values[u"v1_comment"_s] = Trimmed(t.Comment);
    // Track 0 means no number and becomes an empty value here. The record writes "0" in that case,
    // which RecordsTakeId3v2OverId3v1 allows for.
    out.values[u"v1_track"_s] = t.Track != 0 ? QString::number(t.Track) : QString();
  }
  if (out.kinds & kTagKindId3v2) {
    // Nothing of a read that fails survives into the record.
    const TagResult<Id3v2Tag> v2 = ReadId3v2(file);
    if (v2.Ok()) {
      out.values[u"TIT2"_s] = v2.Value.Title;
      out.values[u"TPE1"_s] = v2.Value.Artist;
      out.values[u"TALB"_s] = v2.Value.Album;
      // This is the frame's text without its description. The record joins the two, so the record
      // test below does not compare comments through this column.
      out.values[u"COMM_text_first"_s] = v2.Value.Comment;
      out.values[u"TRCK"_s] = v2.Value.Track;
    }
  }
  return out;
}

// A missing folder gives an empty list, not an error. Sorting by name keeps the order of failures
// the same from run to run.
QStringList TestFiles() {
  return QDir(testing::Id3TestDataDir())
      .entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
}

class TestData : public ::testing::Test {
 protected:
  // The table is loaded once before the first test of the suite and shared by all of them, which
  // is why it is static and not built in each fixture object.
  static void SetUpTestSuite() { reference_ = new std::map<QString, ReferenceRow>(LoadReference()); }
  static void TearDownTestSuite() {
    delete reference_;
    reference_ = nullptr;
  }
  // mutagen's value, or the listed one where Norvik differs on purpose.
  static QString Expected(const QString& file, const QString& column) {
    // The listed value is taken before the reference, so a test built on Expected asks for what
    // Norvik should give. It is already a single string and needs no FirstString.
    if (const Difference* d = FindDifference(file, column)) return QString::fromUtf16(d->norvik);
    const auto row = reference_->find(file);
    if (row == reference_->end()) return QString();
    const auto cell = row->second.cells.find(column);
    return cell == row->second.cells.end() ? QString() : FirstString(cell->second);
  }
  static std::map<QString, ReferenceRow>* reference_;
};

std::map<QString, ReferenceRow>* TestData::reference_ = nullptr;

TEST_F(TestData, EveryFileHasAReferenceRow) {
  const QStringList files = TestFiles();
  // Guards the other tests of this suite as well: their loops would pass without checking anything
  // if the folder were empty or not found.
  ASSERT_GE(files.size(), 50);
  for (const QString& f : files) EXPECT_TRUE(reference_->count(f)) << f.toStdString();
}

TEST_F(TestData, ReadersAgreeWithMutagenOrTheListedDifference) {
  // Collects the table rows that were met, so that those never reached can be reported at the end.
  std::set<std::pair<QString, QString>> used;
  for (const QString& name : TestFiles()) {
    const Readings ours = ReadFile(testing::Id3TestDataDir() + u'/' + name);
    const ReferenceRow& row = (*reference_)[name];
    for (const auto* columns : {&kV2Columns, &kV1Columns}) {
      for (const char* c : *columns) {
        const QString column = QLatin1String(c);
        const auto it = ours.values.find(column);
        // A missing reading counts as empty, so for a file without an ID3v1 tag the reference must
        // have nothing in its v1 columns either.
        const QString value = it == ours.values.end() ? QString() : it->second;
        const auto ref = row.cells.find(column);
        const QString mutagen = ref == row.cells.end() ? QString() : FirstString(ref->second);
        if (const Difference* d = FindDifference(name, column)) {
          used.insert({name, column});
          EXPECT_EQ(value, QString::fromUtf16(d->norvik)) << name.toStdString() << " " << c;
          // Keeps the table honest: a listed pair on which both readers agree is no longer a
          // difference.
          EXPECT_NE(mutagen, value) << name.toStdString() << " " << c << ": listed, but agrees";
        } else {
          EXPECT_EQ(value, mutagen) << name.toStdString() << " " << c;
        }
      }
    }
  }
  // Catches rows whose file was renamed or removed, or whose column is misspelled; the loop above
  // never looks those up.
  for (const Difference& d : kDifferences) {
    EXPECT_TRUE(used.count({QLatin1String(d.file), QLatin1String(d.column)}))
        << d.file << " " << d.column << ": listed for no file";
  }
}

TEST_F(TestData, RecordsTakeId3v2OverId3v1) {
  for (const QString& name : TestFiles()) {
    const QString path = testing::Id3TestDataDir() + u'/' + name;
    const TrackRecord r = MakeTrackRecord(FileEntry{path, {}});
    const std::string file = name.toStdString();
    // The kinds found through the record's own open file are held against a separate detection by
    // path.
    EXPECT_EQ(r.TagKinds, DetectTags(path).Value) << file;
    const bool hasV1 = r.TagKinds & kTagKindId3v1;
    // Repeats the record's rule on the expected values: the trimmed ID3v2 value, or the trimmed
    // ID3v1 value when the first is empty and the file has such a tag. A TIT2 of blanks with a
    // v1_title of "X" gives "X".
    const auto pick = [&](const char* v2, const char* v1) {
      const QString value = Trimmed(Expected(name, QLatin1String(v2)));
      return value.isEmpty() && hasV1 ? Trimmed(Expected(name, QLatin1String(v1))) : value;
    };
    EXPECT_EQ(r.Title, pick("TIT2", "v1_title")) << file;
    EXPECT_EQ(r.Album, pick("TALB", "v1_album")) << file;
    const QString artist = pick("TPE1", "v1_artist");
    // Only the beginning is compared, because lyricist and composer may follow. With no artist
    // expected nothing is checked, since the record may still start with a slash and a composer.
    EXPECT_TRUE(artist.isEmpty() || r.Artist.startsWith(artist)) << file;
    // The track does not go through pick because a lone "/" also counts as empty here. "3/12" and
    // "/12" are taken as they stand.
    QString track = Trimmed(Expected(name, u"TRCK"_s));
    if (track.isEmpty() || track == u"/") {
      track = hasV1 ? Expected(name, u"v1_track"_s) : QString();
      // An ID3v1 tag without a number gives "0", but a file with neither tag gives an empty track.
      if (hasV1 && track.isEmpty()) track = u"0"_s;
    }
    EXPECT_EQ(r.Track, track) << file;
  }
}

// Every file's line is its record's line, made the line's own way.
TEST_F(TestData, EachFilesLineIsItsRecordsLine) {
  for (const QString& name : TestFiles()) {
    const QString path = testing::Id3TestDataDir() + u'/' + name;
    ExpectTheRecordsLine(path, MakeTrackRecord(FileEntry{path, {}}));
  }
}

// A reader asked for some fields gives those as it gives them when asked for all, leaves the
// others empty, and reads the tag as ever (the same error, header and year).
TEST_F(TestData, ReadersGiveTheFieldsAskedForAndReadTheRestAsEver) {
  const std::uint32_t line =
      kTagTitle | kTagArtist | kTagAlbum | kTagComment | kTagLyricist | kTagComposer;
  std::vector<std::uint32_t> selections{0, line, line | kTagTrack | kTagYear, kAllTagFields};
  for (int bit = 0; bit < 13; ++bit) selections.push_back(1U << bit);
  for (const QString& name : TestFiles()) {
    const QString path = testing::Id3TestDataDir() + u'/' + name;
    const std::string file = name.toStdString();
    TagFile whole;
    ASSERT_TRUE(whole.Open(path));
    const std::uint8_t kinds = DetectTags(whole).Value;
    const TagResult<Id3v2Tag> all = ReadId3v2(whole);
    const TagResult<Id3v1Tag> all1 = ReadId3v1(whole);
    for (const std::uint32_t fields : selections) {
      const std::string what = file + " fields " + std::to_string(fields);
      TagFile part;
      ASSERT_TRUE(part.Open(path));
      ASSERT_EQ(DetectTags(part).Value, kinds);
      const TagResult<Id3v2Tag> some = ReadId3v2(part, fields);
      EXPECT_EQ(some.Error, all.Error) << what;
      const Id3v2Tag& a = all.Value;
      const Id3v2Tag& b = some.Value;
      EXPECT_EQ(b.MajorVersion, a.MajorVersion) << what;
      EXPECT_EQ(b.TagSize, a.TagSize) << what;
      EXPECT_EQ(b.HasCrc, a.HasCrc) << what;
      EXPECT_EQ(b.Crc, a.Crc) << what;
      EXPECT_EQ(b.Year, fields & kTagYear ? a.Year : 0) << what;
      const auto expect = [&](std::uint32_t bit, const QString& full, const QString& got, const char* field) {
        EXPECT_EQ(got, fields & bit ? full : QString()) << what << " " << field;
      };
      expect(kTagTitle, a.Title, b.Title, "title");
      expect(kTagArtist, a.Artist, b.Artist, "artist");
      expect(kTagAlbum, a.Album, b.Album, "album");
      expect(kTagComment, a.Comment, b.Comment, "comment");
      expect(kTagComment, a.CommentDescription, b.CommentDescription, "description");
      expect(kTagTrack, a.Track, b.Track, "track");
      expect(kTagGenre, a.Genre, b.Genre, "genre");
      expect(kTagLyricist, a.Lyricist, b.Lyricist, "lyricist");
      expect(kTagComposer, a.Composer, b.Composer, "composer");
      expect(kTagContentGroup, a.ContentGroup, b.ContentGroup, "content group");
      expect(kTagSubtitle, a.Subtitle, b.Subtitle, "subtitle");
      expect(kTagConductor, a.Conductor, b.Conductor, "conductor");
      expect(kTagRemixer, a.Remixer, b.Remixer, "remixer");
      if (kinds & kTagKindId3v1) {
        const TagResult<Id3v1Tag> some1 = ReadId3v1(part, fields);
        EXPECT_EQ(some1.Error, all1.Error) << what;
        expect(kTagTitle, all1.Value.Title, some1.Value.Title, "v1 title");
        expect(kTagArtist, all1.Value.Artist, some1.Value.Artist, "v1 artist");
        expect(kTagAlbum, all1.Value.Album, some1.Value.Album, "v1 album");
        expect(kTagComment, all1.Value.Comment, some1.Value.Comment, "v1 comment");
        EXPECT_EQ(some1.Value.Year, fields & kTagYear ? all1.Value.Year : 0) << what;
        EXPECT_EQ(some1.Value.Track, all1.Value.Track) << what;
        EXPECT_EQ(some1.Value.Genre, all1.Value.Genre) << what;
      }
    }
  }
}

// The record assembly reads all tags through one open file; reading each through its own
// open must give the same.
TEST_F(TestData, OneSharedFileReadsLikeSeparateOpens) {
  for (const QString& name : TestFiles()) {
    const QString path = testing::Id3TestDataDir() + u'/' + name;
    const std::string file = name.toStdString();
    // One object serves the detection and both readers in turn, so a reader that depended on where
    // the previous one left the file would give a different result from the fresh open beside it.
    TagFile shared;
    ASSERT_TRUE(shared.Open(path));
    const TagResult<std::uint8_t> kinds = DetectTags(shared);
    EXPECT_EQ(kinds.Value, DetectTags(path).Value) << file;
    if (kinds.Value & kTagKindId3v1) {
      const Id3v1Tag a = ReadId3v1(shared).Value;
      const Id3v1Tag b = ReadId3v1(path).Value;
      EXPECT_EQ(a.Title, b.Title) << file;
      EXPECT_EQ(a.Artist, b.Artist) << file;
      EXPECT_EQ(a.Comment, b.Comment) << file;
      EXPECT_EQ(a.Track, b.Track) << file;
    }
    // Called whether or not the detection found an ID3v2 tag, so the error codes of reads that
    // fail are compared too.
    const TagResult<Id3v2Tag> a = ReadId3v2(shared);
    const TagResult<Id3v2Tag> b = ReadId3v2(path);
    EXPECT_EQ(a.Error, b.Error) << file;
    EXPECT_EQ(a.Value.Title, b.Value.Title) << file;
    EXPECT_EQ(a.Value.Artist, b.Value.Artist) << file;
    EXPECT_EQ(a.Value.Album, b.Value.Album) << file;
    EXPECT_EQ(a.Value.Comment, b.Value.Comment) << file;
    EXPECT_EQ(a.Value.Track, b.Value.Track) << file;
  }
}

}  // namespace
}  // namespace norvik
