// Synthetic collection databases for the benchmarks.
#include "support/dbgen.h"

#include <QFile>

#include <array>
#include <cstdio>
#include <random>
#include <string>

namespace norvik::bench {
namespace {

// Words the fields are made of; none of them holds a planted keyword.
constexpr std::array kLatinWords = {
    "love",  "night", "blue",   "song",  "heart", "dream", "star",  "rain",   "summer",
    "winter", "road", "city",   "light", "dance", "fire",  "moon",  "river",  "story",
    "time",  "world", "forever", "angel", "sky",  "ocean", "wind",  "memory", "Live",
    "Remix", "Version", "Mix",  "Part",  "Best",  "Tokyo", "Osaka", "Radio",  "Edit"};
constexpr std::array kJapaneseWords = {
    "愛",   "夜",     "空",     "青い",   "夢",     "星",   "雨",     "夏",     "冬",
    "道",   "街",     "光",     "踊り",   "炎",     "月",   "川",     "物語",   "時間",
    "世界", "永遠",   "天使",   "海",     "風",     "記憶", "さくら", "ひかり", "こころ",
    "トウキョウ", "メロディー", "ラブソング", "ｶﾗｵｹ版", "ﾗｲﾌﾞ", "東京", "大阪", "ふたり"};
// Half of the entries are empty, so about half of the rows start out without a comment.
constexpr std::array kComments = {"", "", "", "", "", "", "Track from the album", "ライブ録音",
                                  "Remastered 2009", "ﾎﾞｰﾅｽﾄﾗｯｸ", "http://example.org/",
                                  "Ripped with EAC"};

// One generator supplies every random choice, so a seed fixes the whole database; adding, dropping
// or reordering a draw changes all that follows it.
class Writer {
 public:
  explicit Writer(std::uint32_t seed) : rng_(seed) {}

  // Gives 0 to n - 1; n must not be 0. The plain remainder keeps the values the same with every
  // standard library, which std::uniform_int_distribution does not promise.
  std::uint32_t Next(std::uint32_t n) { return rng_() % n; }

  void Words(std::string& out, int count) {
    // The script is drawn once per call, so a field never mixes the two lists; Japanese words are
    // joined without spaces.
    const bool japanese = Next(100) < 45;
    for (int i = 0; i < count; ++i) {
      if (!japanese && i > 0) out += ' ';
      out += japanese ? kJapaneseWords[Next(kJapaneseWords.size())]
                      : kLatinWords[Next(kLatinWords.size())];
    }
  }

 private:
  std::mt19937 rng_;
};

// The keyword in one of its spellings: as given, capitalised, in capitals, or full-width.
std::string Spelling(const QByteArray& keyword, std::uint32_t variant) {
  std::string s = keyword.toStdString();
  switch (variant % 4) {
    case 1:
      if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 32);
      return s;
    case 2:
      for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
      return s;
    case 3: {
      // Variants 7, 11 and 15 fall back to the spelling as given, which makes that one the most
      // frequent, at seven in sixteen.
      if (variant % 16 != 3) return s;  // full-width in one spelling in sixteen
      std::string wide;
      for (unsigned char c : s) {
        // Printable ASCII moves to its full-width form by a fixed offset and then takes three
        // UTF-8 bytes: 's' (0x73) becomes U+FF53, written EF BD 93. A space stays as it is.
        const char32_t cp = (c >= 0x21 && c <= 0x7E) ? 0xFEE0 + c : c;
        if (cp < 0x80) {
          wide += static_cast<char>(cp);
        } else {
          wide += static_cast<char>(0xE0 | (cp >> 12));
          wide += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          wide += static_cast<char>(0x80 | (cp & 0x3F));
        }
      }
      return wide;
    }
    default:
      return s;
  }
}

}  // namespace

DbGenResult GenerateDb(const QString& path, const DbGenOptions& options) {
  DbGenResult result;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return result;
  Writer w(options.Seed);
  // Shares become whole intervals, rounded down: 0.25 gives 4. They must be above 0 and at most 1,
  // since an interval of 0 would be a division by zero in the remainders below.
  const auto rareEvery = static_cast<std::uint32_t>(1.0 / options.RareShare);
  const auto commonEvery = static_cast<std::size_t>(1.0 / options.CommonShare);

  std::string artist;
  std::string album;
  std::string block;
  block.reserve(1 << 20);
  int trackNo = 0;
  int albumTracks = 0;
  bool artistHasRare = false;
  bool albumHasRare = false;
  for (std::size_t row = 0; row < options.Rows; ++row) {
    // Both counters start at 0, so the first row opens an album before any field is used.
    if (trackNo >= albumTracks) {
      // A new album, often of a new artist.
      if (artist.empty() || w.Next(3) == 0) {
        artist.clear();
        // The flag is cleared only together with the artist's name, because a planted name can run
        // on over several albums.
        artistHasRare = false;
        w.Words(artist, 1 + static_cast<int>(w.Next(2)));
      }
      album.clear();
      albumHasRare = false;
      w.Words(album, 1 + static_cast<int>(w.Next(3)));
      trackNo = 0;
      albumTracks = 8 + static_cast<int>(w.Next(10));
    }
    ++trackNo;
    std::string title;
    w.Words(title, 1 + static_cast<int>(w.Next(4)));
    std::string comment = kComments[w.Next(kComments.size())];

    bool rareInTitleOrComment = false;
    // An artist or album keeps the keyword for its later tracks: about three rows per plant.
    if (w.Next(rareEvery * 3) == 0) {
      const std::string planted = Spelling(options.RareKeyword, w.Next(1 << 16));
      // Of sixteen values one goes to the artist, one to the album, eight to the title and six to
      // the comment.
      const std::uint32_t where = w.Next(16);
      if (where == 0) {
        artist += ' ' + planted;
        artistHasRare = true;
      } else if (where == 1) {
        album = planted + ' ' + album;
        albumHasRare = true;
      } else if (where < 10) {
        title += ' ' + planted;
        rareInTitleOrComment = true;
      } else {
        comment = planted;
        rareInTitleOrComment = true;
      }
    }
    // This comes after the planting, which may replace the comment, so a row can hold both
    // keywords. It draws no random number: with an interval of 10, rows 0, 10 and 20 get it.
    if (row % commonEvery == 0) comment = options.CommonKeyword.toStdString() + " " + comment;

    // A row counts once however many of its fields hold the keyword, and the path repeats title,
    // artist and album anyway.
    const bool rare = rareInTitleOrComment || artistHasRare || albumHasRare;
    if (rare) ++result.RareRows;
    if (row % commonEvery == 0) ++result.CommonRows;

    char number[16];
    std::snprintf(number, sizeof number, "%02d", trackNo);
    block += title + '\t' + artist + '\t' + album + '\t' + comment + '\t';
    block += "/home/user/Music/" + artist + '/' + album + '/' + number + ' ' + title + ".mp3\r\n";
    // Rows are written in blocks of nearly 1 MiB; stopping 4096 bytes short leaves room for the
    // next row within the reserved buffer.
    if (block.size() >= (1 << 20) - 4096) {
      if (file.write(block.data(), static_cast<qint64>(block.size())) !=
          static_cast<qint64>(block.size())) {
        return result;
      }
      block.clear();
    }
  }
  // Writes the last, partly filled block; an empty one passes too, as 0 bytes are asked for and
  // written.
  if (file.write(block.data(), static_cast<qint64>(block.size())) !=
      static_cast<qint64>(block.size())) {
    return result;
  }
  // Closing flushes the buffered bytes, so the size read next is that of the finished file.
  file.close();
  result.Bytes = file.size();
  result.Ok = true;
  return result;
}

}  // namespace norvik::bench
