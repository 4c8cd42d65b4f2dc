// The update index: reading, checking and writing it.
#include "db/dbindex.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>
#include <tuple>

#include "common/codepage.h"
#include "common/parallelrunner.h"
#include "db/dbfile.h"

namespace norvik {
namespace {

constexpr char kMagic[8] = {'N', 'R', 'V', 'K', 'I', 'D', 'X', '1'};
// Texts in the header longer than this are a damaged file, not a folder.
constexpr std::uint32_t kMaxHeaderText = 1 << 20;
constexpr qint64 kBlock = qint64(64) << 10;
// A file is summed in parts of at least this size, on at most this many threads.
constexpr qint64 kChecksumPart = qint64(4) << 20;
constexpr qint64 kChecksumThreads = 8;
constexpr std::int64_t kSecond = 1000000000;
// FAT keeps modification times in steps of two seconds.
constexpr std::int64_t kCoarseMargin = 2 * kSecond;

std::uint32_t Crc(std::uint32_t crc, const char* data, std::size_t size) {
  return static_cast<std::uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(data), static_cast<z_size_t>(size)));
}

template <typename T>
void Put(QByteArray& out, T value) {
  char bytes[sizeof(T)];
  qToLittleEndian(value, bytes);
  out.append(bytes, sizeof(T));
}

void PutText(QByteArray& out, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  Put<std::uint32_t>(out, static_cast<std::uint32_t>(utf8.size()));
  out.append(utf8);
}

// Reads the header from a file, field by field, keeping its bytes for the checksum.
class HeaderReader {
 public:
  explicit HeaderReader(QFile& file) : file_(file) {}
  template <typename T>
  bool Get(T& value) {
    char bytes[sizeof(T)];
    if (!Raw(bytes, sizeof(T))) return false;
    value = qFromLittleEndian<T>(bytes);
    return true;
  }
  bool GetText(QString& text) {
    std::uint32_t size = 0;
    if (!Get(size) || size > kMaxHeaderText) return false;
    QByteArray utf8(qsizetype(size), Qt::Uninitialized);
    if (!Raw(utf8.data(), size)) return false;
    text = QString::fromUtf8(utf8);
    return true;
  }
  bool Raw(char* out, std::size_t size) {
    if (file_.read(out, qint64(size)) != qint64(size)) return false;
    crc_ = Crc(crc_, out, size);
    bytes_ += size;
    return true;
  }
  std::uint32_t Checksum() const { return crc_; }
  std::uint64_t Bytes() const { return bytes_; }

 private:
  QFile& file_;
  std::uint32_t crc_ = 0;
  std::uint64_t bytes_ = 0;
};

QByteArray FixedHeader(const IndexScope& scope) {
  QByteArray header(kMagic, sizeof kMagic);
  Put<std::uint32_t>(header, kIndexFormatVersion);
  Put<std::uint32_t>(header, kLineMakerVersion);
  PutText(header, CodePageRule());
  PutText(header, scope.Folder);
  Put<std::uint32_t>(header, scope.SubFolders ? 1 : 0);
  Put<std::uint32_t>(header, sizeof(IndexEntry));
  return header;
}

// The database's facts as the header holds them.
struct DatabaseFacts {
  std::int64_t Size = 0;
  std::int64_t Modified = 0;
  std::uint32_t Crc = 0;
  std::uint64_t Count = 0;
};
constexpr qint64 kFactsBytes = 8 + 8 + 4 + 4 + 8;

QByteArray FactsBytes(const DatabaseFacts& facts) {
  QByteArray out;
  Put<std::int64_t>(out, facts.Size);
  Put<std::int64_t>(out, facts.Modified);
  Put<std::uint32_t>(out, facts.Crc);
  Put<std::uint32_t>(out, 0);
  Put<std::uint64_t>(out, facts.Count);
  return out;
}

// By volume number, node, then line. (A held entry's fields are packed: they are compared
// as values, never bound to references.)
bool ByIdentity(const HeldEntry& a, const HeldEntry& b) {
  const std::uint32_t va = a.VolumeNumber(), vb = b.VolumeNumber();
  if (va != vb) return va < vb;
  const std::uint64_t na = a.Node, nb = b.Node;
  if (na != nb) return na < nb;
  const std::uint64_t pa = a.Place, pb = b.Place;
  return pa < pb;
}

void ToLittleEndian(IndexEntry& e) {
  e.Volume = qToLittleEndian(e.Volume);
  e.Node = qToLittleEndian(e.Node);
  e.Size = qToLittleEndian(e.Size);
  e.Modified = qToLittleEndian(e.Modified);
  e.Changed = qToLittleEndian(e.Changed);
  e.LineOffset = qToLittleEndian(e.LineOffset);
  e.LineBytes = qToLittleEndian(e.LineBytes);
  e.PathBytes = qToLittleEndian(e.PathBytes);
}

void FromLittleEndian(IndexEntry& e) {
  e.Volume = qFromLittleEndian(e.Volume);
  e.Node = qFromLittleEndian(e.Node);
  e.Size = qFromLittleEndian(e.Size);
  e.Modified = qFromLittleEndian(e.Modified);
  e.Changed = qFromLittleEndian(e.Changed);
  e.LineOffset = qFromLittleEndian(e.LineOffset);
  e.LineBytes = qFromLittleEndian(e.LineBytes);
  e.PathBytes = qFromLittleEndian(e.PathBytes);
}

}  // namespace

QString IndexPathFor(const QString& databasePath) {
  const QString suffix = QStringLiteral(".txt");
  if (databasePath.endsWith(suffix, Qt::CaseInsensitive))
    return databasePath.chopped(suffix.size()) + QStringLiteral(".idx");
  return databasePath + QStringLiteral(".idx");
}

bool FileChecksum(const QString& path, std::uint32_t& crc, const CancelToken* cancel) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
  const qint64 size = file.size();
  file.close();
  // A large file in parts read side by side, their sums combined: the database is summed
  // at the start and the end of every update, and one thread would wait on it.
  // (crc32_combine takes a part's length as a long, which has 32 bits on Windows.)
  const int parts = size / kChecksumThreads > 0x7FFFFFFF
                        ? 1
                        : int(std::clamp<qint64>(size / kChecksumPart, 1, kChecksumThreads));
  const qint64 partBytes = (size / parts + kBlock - 1) / kBlock * kBlock;
  struct Part {
    std::uint32_t Crc = 0;
    qint64 Bytes = 0;
    bool Ok = false;
  };
  const auto sum = [&](int k, Part& part) {
    part = Part();
    QFile own(path);
    if (!own.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !own.seek(k * partBytes)) return;
    const qint64 end = k + 1 == parts ? std::numeric_limits<qint64>::max() : (k + 1) * partBytes;
    QByteArray block(kBlock, Qt::Uninitialized);
    for (qint64 at = k * partBytes; at < end;) {
      if (cancel != nullptr && cancel->Cancelled()) return;
      const qint64 got = own.read(block.data(), std::min(kBlock, end - at));
      if (got < 0) return;
      if (got == 0) break;
      part.Crc = Crc(part.Crc, block.constData(), std::size_t(got));
      part.Bytes += got;
      at += got;
    }
    part.Ok = true;
  };
  RunnerOptions options;
  options.Workers = parts > 1 ? parts : 0;  // one part: on this thread
  options.Window = std::size_t(parts);
  ParallelRunner<Part> runner(
      std::size_t(parts),
      [&] { return [&](std::size_t k, Part& part) { sum(int(k), part); }; }, options);
  std::uint32_t all = 0;
  for (std::size_t k = 0; k < std::size_t(parts); ++k) {
    const Part* part = runner.Take(k);
    if (part == nullptr || !part->Ok) return false;
    all = k == 0 ? part->Crc
                 : static_cast<std::uint32_t>(
                       crc32_combine(all, part->Crc, static_cast<z_off_t>(part->Bytes)));
  }
  crc = all;
  return true;
}

std::unique_ptr<OldIndex> OldIndex::Load(const QString& databasePath, const IndexScope& scope,
                                         const CancelToken* cancel) {
  const QString indexPath = IndexPathFor(databasePath);
  FileStat indexStat;
  FileStat databaseStat;
  if (!ReadPathStat(indexPath, indexStat) || !ReadPathStat(databasePath, databaseStat))
    return nullptr;
  QFile file(indexPath);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;

  // The header, up to the database's facts, must be the one this build would write.
  const QByteArray expected = FixedHeader(scope);
  HeaderReader header(file);
  QByteArray fixed(expected.size(), Qt::Uninitialized);
  if (!header.Raw(fixed.data(), std::size_t(fixed.size())) || fixed != expected) return nullptr;
  DatabaseFacts facts;
  std::uint32_t padding = 0;
  if (!header.Get(facts.Size) || !header.Get(facts.Modified) || !header.Get(facts.Crc) ||
      !header.Get(padding) || !header.Get(facts.Count)) {
    return nullptr;
  }
  if (facts.Size != databaseStat.Size || facts.Modified != databaseStat.Modified) return nullptr;
  const qint64 entryBytes = qint64(sizeof(IndexEntry));
  if (facts.Count > std::uint64_t(file.size() / entryBytes) ||
      qint64(header.Bytes()) + qint64(facts.Count) * entryBytes + 4 != file.size()) {
    return nullptr;
  }

  // The entries, read a block at a time and held without their volumes, must tile the
  // database exactly.
  auto index = std::unique_ptr<OldIndex>(new OldIndex);
  index->entries_.reserve(std::size_t(facts.Count));
  std::uint32_t bodyCrc = header.Checksum();
  std::uint64_t offset = 0;
  constexpr std::uint64_t kEntriesPerBlock = 1024;
  std::vector<IndexEntry> block(std::size_t(std::min<std::uint64_t>(kEntriesPerBlock, facts.Count)));
  for (std::uint64_t done = 0; done < facts.Count;) {
    const std::size_t n = std::size_t(std::min<std::uint64_t>(kEntriesPerBlock, facts.Count - done));
    char* bytes = reinterpret_cast<char*>(block.data());
    const qint64 want = qint64(n) * entryBytes;
    if (file.read(bytes, want) != want) return nullptr;
    bodyCrc = Crc(bodyCrc, bytes, std::size_t(want));
    for (std::size_t k = 0; k < n; ++k) {
      IndexEntry& e = block[k];
      FromLittleEndian(e);
      if (e.LineOffset != offset || e.LineBytes < 3 || e.PathBytes > e.LineBytes - 3 ||
          e.LineOffset >> 48 != 0)
        return nullptr;
      offset += e.LineBytes;
      std::size_t volume = 0;
      while (volume < index->volumes_.size() && index->volumes_[volume] != e.Volume) ++volume;
      if (volume == index->volumes_.size()) {
        if (volume == 0xFFFF) return nullptr;  // no collection spans so many volumes
        index->volumes_.push_back(e.Volume);
      }
      index->entries_.push_back(HeldEntry{e.Node, e.Size, e.Modified, e.Changed,
                                          e.LineOffset | (std::uint64_t(volume) << 48),
                                          e.LineBytes});
    }
    done += n;
  }
  char trailer[4];
  if (file.read(trailer, 4) != 4) return nullptr;
  if (bodyCrc != qFromLittleEndian<std::uint32_t>(trailer)) return nullptr;
  file.close();
  if (offset != std::uint64_t(facts.Size)) return nullptr;

  std::uint32_t crc = 0;
  if (!FileChecksum(databasePath, crc, cancel) || crc != facts.Crc) return nullptr;
  // The database may have been replaced while it was read.
  FileStat after;
  if (!ReadPathStat(databasePath, after) || after.Size != databaseStat.Size ||
      after.Modified != databaseStat.Modified || after.Node != databaseStat.Node) {
    return nullptr;
  }

  std::sort(index->entries_.begin(), index->entries_.end(), ByIdentity);
  index->databasePath_ = databasePath;
  index->stamp_ = indexStat.Modified;
  index->coarse_ = indexStat.CoarseTimes;
  return index;
}

std::pair<const HeldEntry*, const HeldEntry*> OldIndex::Find(std::uint64_t volume,
                                                             std::uint64_t node) const {
  const HeldEntry* base = entries_.data();
  const auto number = std::find(volumes_.begin(), volumes_.end(), volume);
  if (number == volumes_.end()) return {base, base};
  const auto key = std::make_pair(std::uint32_t(number - volumes_.begin()), node);
  const auto less = [](const HeldEntry& e, std::pair<std::uint32_t, std::uint64_t> k) {
    const std::uint64_t n = e.Node;
    return std::make_pair(e.VolumeNumber(), n) < k;
  };
  const auto first = std::lower_bound(entries_.begin(), entries_.end(), key, less);
  auto last = first;
  while (last != entries_.end() && last->VolumeNumber() == key.first && last->Node == node) ++last;
  return {base + (first - entries_.begin()), base + (last - entries_.begin())};
}

IndexEntry OldIndex::Stored(const HeldEntry& e, std::uint32_t pathBytes) const {
  return IndexEntry{volumes_[e.VolumeNumber()], e.Node, e.Size, e.Modified, e.Changed,
                    e.LineOffset(), e.LineBytes, pathBytes};
}

bool TimesEarlierThan(const FileStat& stat, std::int64_t stamp, bool stampCoarse) {
  // A time in whole seconds most likely comes from a file system that keeps no more.
  const bool coarse = stampCoarse || stat.CoarseTimes || stat.Modified % kSecond == 0 ||
                      (stat.Changed != 0 && stat.Changed % kSecond == 0);
  const std::int64_t limit = stamp - (coarse ? kCoarseMargin : 0);
  return stat.Modified < limit && stat.Changed < limit;
}

bool OldIndex::MayKeep(const FileStat& stat) const {
  return TimesEarlierThan(stat, stamp_, coarse_);
}

bool IndexWriter::Open(const QString& databasePath, const IndexScope& scope) {
  file_ = std::make_unique<QSaveFile>(IndexPathFor(databasePath));
  file_->setDirectWriteFallback(false);
  if (!file_->open(QIODevice::WriteOnly)) {
    file_.reset();
    return false;
  }
  stamp_ = file_->fileTime(QFileDevice::FileModificationTime);
  coarse_ = HasCoarseTimes(QFileInfo(databasePath).absolutePath());
  header_ = FixedHeader(scope);
  factsAt_ = header_.size();
  header_ += FactsBytes(DatabaseFacts());
  if (!stamp_.isValid() || file_->write(header_) != header_.size()) {
    Discard();
    return false;
  }
  return true;
}

void IndexWriter::Add(const FileStat& stat, bool reusable, std::int64_t lineBytes,
                      std::int64_t pathBytes) {
  if (!file_ || failed_) return;
  const bool fits = lineBytes >= 3 && lineBytes <= 0xFFFFFFFF && pathBytes >= 0 &&
                    pathBytes <= lineBytes - 3;
  // The entry as it is stored: its fields little-endian, in one append.
  IndexEntry e;
  e.Volume = qToLittleEndian(stat.Volume);
  e.Node = qToLittleEndian(stat.Node);
  e.Size = qToLittleEndian(reusable && fits && stat.Known() ? stat.Size : kNotReusable);
  e.Modified = qToLittleEndian(stat.Modified);
  e.Changed = qToLittleEndian(stat.Changed);
  e.LineOffset = qToLittleEndian(offset_);
  e.LineBytes = qToLittleEndian(fits ? std::uint32_t(lineBytes) : std::uint32_t(0));
  e.PathBytes = qToLittleEndian(fits ? std::uint32_t(pathBytes) : std::uint32_t(0));
  pending_.append(reinterpret_cast<const char*>(&e), sizeof e);
  if (!fits) failed_ = true;  // a line the index cannot describe: no index this time
  offset_ += std::uint64_t(lineBytes);
  ++count_;
  if (pending_.size() >= kBlock) Flush();
}

void IndexWriter::AddKept(const IndexEntry& old) {
  if (!file_ || failed_) return;
  IndexEntry e = old;  // read checked: its line fits
  e.LineOffset = offset_;
  ToLittleEndian(e);
  pending_.append(reinterpret_cast<const char*>(&e), sizeof e);
  offset_ += old.LineBytes;
  ++count_;
  if (pending_.size() >= kBlock) Flush();
}

bool IndexWriter::Flush() {
  if (pending_.isEmpty()) return !failed_;
  entriesCrc_ = Crc(entriesCrc_, pending_.constData(), std::size_t(pending_.size()));
  entriesBytes_ += std::uint64_t(pending_.size());
  if (file_->write(pending_) != pending_.size()) failed_ = true;
  pending_.resize(0);
  return !failed_;
}

bool IndexWriter::Commit(const QString& databasePath) {
  if (!file_) return false;
  FileStat database;
  DatabaseFacts facts;
  // crc32_combine takes the length as a long, which has 32 bits on Windows.
  if (failed_ || !Flush() || entriesBytes_ > 0x7FFFFFFF || !ReadPathStat(databasePath, database) ||
      !FileChecksum(databasePath, facts.Crc) || std::uint64_t(database.Size) != offset_) {
    Discard();
    return false;
  }
  facts.Size = database.Size;
  facts.Modified = database.Modified;
  facts.Count = count_;
  const QByteArray factBytes = FactsBytes(facts);
  header_.replace(factsAt_, factBytes.size(), factBytes);
  const std::uint32_t headerCrc = Crc(0, header_.constData(), std::size_t(header_.size()));
  const std::uint32_t all = static_cast<std::uint32_t>(
      crc32_combine(headerCrc, entriesCrc_, static_cast<z_off_t>(entriesBytes_)));
  QByteArray trailer;
  Put<std::uint32_t>(trailer, all);
  const bool written = file_->write(trailer) == trailer.size() && file_->seek(factsAt_) &&
                       file_->write(factBytes) == factBytes.size() && file_->flush();
  // The time later updates compare against: when this build began, not when it ended.
  if (!written || !file_->setFileTime(stamp_, QFileDevice::FileModificationTime)) {
    Discard();
    return false;
  }
  const bool ok = file_->commit();
  file_.reset();
  return ok;
}

bool IndexWriter::EarlierThanStart(const FileStat& stat) const {
  // The stamp is known to the millisecond: a time within it counts as not earlier.
  return file_ && stamp_.isValid() &&
         TimesEarlierThan(stat, stamp_.toMSecsSinceEpoch() * 1000000, coarse_);
}

void IndexWriter::Discard() {
  if (!file_) return;
  file_->cancelWriting();
  file_->commit();  // after cancelWriting: removes the temporary file, keeps the old one
  file_.reset();
}

}  // namespace norvik
