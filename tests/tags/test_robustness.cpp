// No input makes the tag readers crash, hang or read out of bounds: every real test file cut
// at many lengths, and real and built tags with bytes overwritten at random. Meant to run
// under the sanitizers too; each read must also give texts no longer than its bytes allow.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "support/tagbuilder.h"
#include "support/testpaths.h"
#include "tags/id3module.h"

namespace norvik {
namespace {

using testing::FrameOptions;
using testing::Id3v2Builder;

// Small deterministic generator (xorshift), so a failure can be repeated.
class Random {
 public:
  // Setting the lowest bit keeps the state from starting at zero, where the shifts and XORs would
  // give zero forever; seed 0 becomes 1.
  explicit Random(std::uint64_t seed) : state_(seed | 1) {}
  std::uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // Gives 0 to n - 1. An n of zero or less gives 0 without advancing the state, so such a call
  // does not shift the later numbers.
  qsizetype Below(qsizetype n) { return n <= 0 ? 0 : static_cast<qsizetype>(Next() % n); }

 private:
  std::uint64_t state_;
};

class RobustnessTest : public ::testing::Test {
 protected:
  // Reads bytes as a file the way the record assembly does and checks the results' sizes.
  void ReadAll(const QByteArray& bytes, const char* what) {
    const QString path = dir_.path() + QStringLiteral("/case.mp3");
    {
      // The inner block closes f, which flushes its buffer, before TagFile opens the same path.
      // Every case reuses that path, and Truncate keeps a shorter case from ending in bytes of a
      // longer one.
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(f.write(bytes), bytes.size());
    }
    TagFile file;
    ASSERT_TRUE(file.Open(path));
    const TagResult<std::uint8_t> kinds = DetectTags(file);
    ASSERT_TRUE(kinds.Ok());
    // The ID3v1 reader runs only where detection set its bit, unlike the ID3v2 reader below. The
    // limit of 31 is one more than the 30 bytes ID3v1 has for a title.
    if (kinds.Value & kTagKindId3v1) {
      const TagResult<Id3v1Tag> v1 = ReadId3v1(file);
      ASSERT_TRUE(v1.Ok());
      EXPECT_LE(v1.Value.Title.size(), 31) << what;
      EXPECT_LE(v1.Value.Comment.size(), 31) << what;
    }
    // Also without the ID3 magic, as the reader does not look for it itself.
    const TagResult<Id3v2Tag> v2 = ReadId3v2(file);
    // Damage costs frames or ends the walk, never the whole read of a readable file.
    EXPECT_TRUE(v2.Ok()) << what << ": error " << static_cast<int>(v2.Error);
    const Id3v2Tag& t = v2.Value;
    const qsizetype most = bytes.size() + 1;
    for (const QString* s : {&t.Title, &t.Artist, &t.Album, &t.Comment, &t.CommentDescription,
                             &t.Track, &t.Lyricist, &t.Composer, &t.Genre}) {
      EXPECT_LE(s->size(), most) << what;
    }
    // A failed ASSERT leaves only ReadAll and the caller's loop goes on, so this counts just the
    // reads that got to the end. The totals checked in the tests rely on that.
    ++reads_;
  }

  void Mutate(const QByteArray& original, std::uint64_t seed, int rounds, const char* what) {
    Random random(seed);
    // Only the first 4096 bytes are changed, which is where an ID3v2 tag at the start has its
    // header and first frames. An empty original adds no reads.
    const qsizetype span = std::min<qsizetype>(original.size(), 4096);
    if (span == 0) return;
    // Values at the edges of the format: 0x7F is the largest byte of a syncsafe size, 0x80 has the
    // bit such a size must leave clear, and 0xFF can start a sync pattern. The braces add no
    // terminator, so sizeof gives exactly the 6 choices.
    static const char kNasty[] = {'\0', '\xFF', '\x80', '\x7F', '\x01', 'T'};
    for (int round = 0; round < rounds; ++round) {
      // Each round starts from the original again, so damage does not pile up: at most 4 bytes
      // differ, fewer if a position is drawn twice.
      QByteArray bytes = original;
      const int changes = 1 + static_cast<int>(random.Below(4));
      for (int k = 0; k < changes; ++k) {
        const qsizetype at = random.Below(span);
        bytes[at] = random.Below(3) == 0 ? kNasty[random.Below(sizeof kNasty)]
                                         : static_cast<char>(random.Next() & 0xFF);
      }
      ReadAll(bytes, what);
    }
  }

  QTemporaryDir dir_;
  int reads_ = 0;
};

TEST_F(RobustnessTest, RealFilesCutAtManyLengths) {
  const QDir data(testing::Id3TestDataDir());
  const QStringList names = data.entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
  // A missing or empty data folder gives an empty list, and the loop would then pass without
  // reading anything.
  ASSERT_GE(names.size(), 50);
  for (const QString& name : names) {
    QFile f(data.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    const QByteArray label = name.toUtf8();
    // The three ranges below overlap, above all in small files; the set makes each length run
    // once.
    std::set<qsizetype> lengths;
    for (qsizetype n = 0; n <= std::min<qsizetype>(content.size(), 160); ++n) lengths.insert(n);
    // About 60 even steps over the file: 6000 bytes give 0, 100, 200 and so on. Below 60 bytes the
    // division gives 0, and without the minimum of 1 the loop would not end.
    for (qsizetype n = 0; n <= content.size(); n += std::max<qsizetype>(1, content.size() / 60)) {
      lengths.insert(n);
    }
    // Cuts at each of the last 130 bytes pass through the whole 128-byte ID3v1 trailer, and just
    // before it.
    for (qsizetype n = std::max<qsizetype>(0, content.size() - 130); n < content.size(); ++n) {
      lengths.insert(n);
    }
    for (const qsizetype n : lengths) ReadAll(content.left(n), label.constData());
  }
  EXPECT_GT(reads_, 5000);
}

TEST_F(RobustnessTest, RealFilesWithBytesOverwritten) {
  const QDir data(testing::Id3TestDataDir());
  const QStringList names = data.entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
  std::uint64_t seed = 12345;
  for (const QString& name : names) {
    QFile f(data.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The seed follows the file's place in name order, so adding a file can change the mutations
    // of those after it. The temporary holding the name lives until Mutate returns.
    Mutate(f.readAll(), ++seed, 120, name.toUtf8().constData());
  }
  // At 120 rounds a file, this takes at least 42 files that are not empty (42 * 120 = 5040).
  EXPECT_GT(reads_, 5000);
}

TEST_F(RobustnessTest, BuiltTagsWithBytesOverwritten) {
  FrameOptions compressed;
  compressed.compressed = true;
  FrameOptions all24;
  // Unsynchronisation of single frames exists only in ID3v2.4, so all23 leaves it out; in 2.3 it
  // covers the whole tag.
  all24.compressed = all24.grouped = all24.encrypted = all24.unsynchronised = true;
  FrameOptions all23;
  all23.compressed = all23.grouped = all23.encrypted = true;
  // In little-endian UTF-16 the ÿ is FF 00, a pair that unsynchronisation has to escape, so the
  // text itself exercises that step.
  const QByteArray utf16 = testing::TextBody(1, testing::Utf16Le(u"ÿtitle", true));
  const QByteArray comment = testing::CommentBody(1, "eng", testing::Utf16Le(u"d", true) +
                                                                QByteArray(2, '\0'),
                                                  testing::Utf16Be(u"text", true));
  const QByteArray tags[] = {
      Id3v2Builder(2).Frame("TT2", utf16).Frame("COM", comment).Text("TYE", "1999").Build(),
      Id3v2Builder(2).Unsynchronised().Frame("TT2", utf16).Frame("PIC", QByteArray(300, '\xFF'))
          .Build(),
      Id3v2Builder(3).Frame("TIT2", utf16, compressed).Frame("COMM", comment, all23)
          .Text("TYER", "2001").Padding(20).Build(),
      Id3v2Builder(3).Unsynchronised().ExtendedHeader(QByteArray::fromHex("0000000a80000000000fffffffff"))
          .Frame("TIT2", utf16).Frame("APIC", QByteArray(500, '\xFF')).Frame("COMM", comment)
          .Build(),
      Id3v2Builder(4).ExtendedHeader(QByteArray::fromHex("0000000c01200501020304ff"))
          .Frame("TIT2", utf16, all24).Frame("COMM", comment, compressed).Padding(30).Build(),
      Id3v2Builder(4).Unsynchronised().Frame("APIC", QByteArray(400, '\xFF'))
          .Frame("TIT2", testing::TextBody(3, "title")).Build(),
  };
  std::uint64_t seed = 999;
  for (const QByteArray& tag : tags) {
    const QByteArray file = tag + QByteArray(200, '\xFF') + testing::Id3v1Trailer({});
    Mutate(file, ++seed, 600, "built tag");
  }
  // Exact, so one read that stops early fails it. The 6 is the number of entries in tags and must
  // change with them.
  EXPECT_EQ(reads_, 6 * 600);
}

}  // namespace
}  // namespace norvik
