// The benchmark corpus generator.
#include "support/corpus.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace norvik::bench {
namespace {

// Builds tagged MP3 files byte by byte, each from its number alone, and writes a tree of them.
// CorpusFileBytes gathers the frames in their own buffer first, because the tag header in front
// must state their total size; audio filler and, for some files, an ID3v1 trailer follow. The
// frame helpers append to the caller's buffer and take the tag version as a flag, since it decides
// both the text encoding and the size format. GenerateCorpus creates the folders before it deals
// the files out to them in turn.
const char* const kArtists[] = {"山田太郎", "Blue Lagoon", "鈴木花子", "The Nightingales",
                                "佐藤健一", "オーケストラ東京", "Mia & The Band", "高橋みなみ"};
const char* const kAlbums[] = {"夏の記憶", "Greatest Hits", "ベスト・コレクション", "Live 1999",
                               "風の歌", "Silver Lining"};

void Put32(QByteArray& out, quint32 v) {
  out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}
// Seven bits go in each byte and the top bit stays clear, so v must be below 2^28. A size of 30734
// becomes 00 01 70 0E here, but 00 00 78 0E in Put32.
void PutSyncsafe(QByteArray& out, quint32 v) {
  out.append(char((v >> 21) & 0x7F)).append(char((v >> 14) & 0x7F));
  out.append(char((v >> 7) & 0x7F)).append(char(v & 0x7F));
}

// Encoded text for a frame: v2.3 UTF-16 with a byte-order mark, v2.4 UTF-8.
QByteArray Encoded(const QString& text, bool v24, bool terminate) {
  QByteArray out;
  if (v24) {
    out = text.toUtf8();
    if (terminate) out.append('\0');
  } else {
    out.append('\xFF').append('\xFE');
    for (QChar c : text) out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    if (terminate) out.append(2, '\0');
  }
  return out;
}

void AddFrame(QByteArray& tag, const char* id, const QByteArray& body, bool v24) {
  tag.append(id, 4);
  if (v24) PutSyncsafe(tag, quint32(body.size()));
  else Put32(tag, quint32(body.size()));
  tag.append(2, '\0');
  tag += body;
}

void AddText(QByteArray& tag, const char* id, const QString& text, bool v24) {
  QByteArray body(1, v24 ? '\x03' : '\x01');
  body += Encoded(text, v24, false);
  AddFrame(tag, id, body, v24);
}

QByteArray Id3v1(const QByteArray& title, const QByteArray& artist, int track) {
  QByteArray t = "TAG";
  // The padded fields must bring the trailer to exactly 128 bytes, as readers look for it at that
  // distance from the end; the true argument cuts longer text.
  t += title.leftJustified(30, '\0', true);
  t += artist.leftJustified(30, '\0', true);
  t += QByteArray("Album v1").leftJustified(30, '\0', true);
  t += "2001";
  t += QByteArray("comment v1").leftJustified(28, '\0', true);
  t.append('\0').append(char(track & 0xFF)).append('\x0C');
  return t;
}

}  // namespace

QByteArray CorpusFileBytes(int index) {
  // The version alternates by file and the trailer by pairs, so both versions occur with and
  // without it: files 0 and 1 have one, 2 and 3 do not.
  const bool v24 = index % 2 == 1;
  const bool picture = index % 3 == 0;
  const bool v1 = (index / 2) % 2 == 0;
  const QString artist = QString::fromUtf8(kArtists[index % 8]);
  const QString album = QString::fromUtf8(kAlbums[(index / 8) % 6]);
  const QString title = QStringLiteral("曲 %1 タイトル Track").arg(index);

  QByteArray frames;
  AddText(frames, "TIT2", title, v24);
  AddText(frames, "TPE1", artist, v24);
  AddText(frames, "TALB", album, v24);
  AddText(frames, "TRCK", QStringLiteral("%1/12").arg(index % 12 + 1), v24);
  AddText(frames, v24 ? "TDRC" : "TYER", QString::number(1980 + index % 40), v24);
  if (index % 5 == 0) AddText(frames, "TCOM", QStringLiteral("作曲者 %1").arg(index % 17), v24);
  {
    QByteArray body(1, v24 ? '\x03' : '\x01');
    body += "jpn";
    // An empty description still needs its terminator, or readers would take the comment text for
    // the description.
    body += Encoded(QString(), v24, true);
    body += Encoded(QStringLiteral("コメント %1\r\nsecond line").arg(index), v24, false);
    AddFrame(frames, "COMM", body, v24);
  }
  if (picture) {
    QByteArray body(1, '\0');
    body += "image/jpeg";
    body.append('\0').append('\x03').append('\0');
    QByteArray jpeg(30 * 1024, '\0');
    quint32 x = 0x12345678u + quint32(index);
    for (char& c : jpeg) {
      x = x * 1664525u + 1013904223u;
      c = char(x >> 24);
    }
    jpeg[0] = '\xFF';
    jpeg[1] = '\xD8';
    body += jpeg;
    AddFrame(frames, "APIC", body, v24);
  }
  frames.append(256, '\0');  // padding

  QByteArray file = "ID3";
  file.append(v24 ? '\x04' : '\x03').append('\0').append('\0');
  // The size counts the frames and the padding, but not the ten-byte header itself.
  PutSyncsafe(file, quint32(frames.size()));
  file += frames;
  // A little audio: MPEG frame headers and filler.
  const int audio = 1024 + (index % 7) * 512;
  for (int i = 0; i < audio; i += 4) file.append("\xFF\xFB\x90\x64", 4);
  if (v1) file += Id3v1("v1 title " + QByteArray::number(index), "v1 artist", index % 12 + 1);
  return file;
}

CorpusInfo GenerateCorpus(const QString& root, int count, int folderCount) {
  CorpusInfo info;
  QDir dir(root);
  dir.mkpath(QStringLiteral("."));
  // A near-square tree, rounded up: 300 folders give 17 at the top with 18 each, so 306. Both
  // levels are at least 1, which keeps i % folders valid.
  const int top = qMax(1, int(std::lround(std::sqrt(double(folderCount)))));
  const int perTop = qMax(1, (folderCount + top - 1) / top);
  const int folders = top * perTop;
  QStringList folderPaths;
  for (int a = 0; a < top; ++a) {
    for (int b = 0; b < perTop; ++b) {
      const QString rel = QStringLiteral("アーティスト%1/Album %2").arg(a, 2, 10, QLatin1Char('0')).arg(b, 2, 10, QLatin1Char('0'));
      dir.mkpath(rel);
      folderPaths << dir.filePath(rel);
    }
  }
  info.Folders = folders;
  for (int i = 0; i < count; ++i) {
    const QByteArray bytes = CorpusFileBytes(i);
    QFile f(folderPaths.at(i % folders) + QStringLiteral("/%1 曲名.mp3").arg(i, 6, 10, QLatin1Char('0')));
    // A file that cannot be opened or fully written is left out of the totals.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) continue;
    ++info.Files;
    info.Bytes += bytes.size();
  }
  return info;
}

}  // namespace norvik::bench
