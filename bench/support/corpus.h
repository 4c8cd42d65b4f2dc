// A generated collection of .mp3 files for the benchmarks: N files over a few hundred
// folders, ID3v2.3 tags with UTF-16 text and ID3v2.4 tags with UTF-8 text, a third with a
// 30 KB picture frame, half with an ID3v1 trailer, each with a little audio filler.
// The same count always gives the same bytes.
#pragma once

#include <QString>
#include <QStringList>

namespace norvik::bench {

struct CorpusInfo {
  qint64 Files = 0;
  qint64 Folders = 0;
  qint64 Bytes = 0;
};

// Writes count files below root (created when missing) in about folderCount folders, two
// levels deep. Returns what was written.
CorpusInfo GenerateCorpus(const QString& root, int count, int folderCount = 300);

// The bytes of corpus file number index (0-based), as GenerateCorpus writes them.
QByteArray CorpusFileBytes(int index);

}  // namespace norvik::bench
