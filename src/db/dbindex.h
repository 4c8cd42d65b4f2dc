// The update index: a file beside the database that says, for each of its lines, which file
// it was made from and how that file stood then, so that the next build can copy the line of
// a file that has not changed instead of reading its tags again.
//
// The file (mp3db.idx beside mp3db.txt; binary, little-endian):
//   header   "NRVKIDX1", the format version, kLineMakerVersion, the code page rule
//            (CodePageRule()), the folder and the sub-folder switch of the build, the entry
//            size, then the database's size, modification time and CRC-32 and the number of
//            entries;
//   entries  one IndexEntry per database line, in line order;
//   trailer  the CRC-32 of everything before it.
// It is written through a temporary file renamed over the old index once the database has
// been replaced, so a crash leaves the old index, which then no longer matches the database.
// Its modification time is set to the time its temporary file was made, at the start of the
// build: a file whose times are not earlier than that may have changed while it was read,
// within the same tick of its file system's clock, and is read again at the next update.
#pragma once

#include <QDateTime>
#include <QSaveFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/canceltoken.h"
#include "db/filestat.h"

namespace norvik {

inline constexpr std::uint32_t kIndexFormatVersion = 1;

// The index that belongs to databasePath: mp3db.txt gives mp3db.idx; a name that does not
// end in ".txt" gets ".idx" appended.
QString IndexPathFor(const QString& databasePath);

// One database line: the file it was made from (its identity, size and times as read
// before its tags were) and where the line lies in the database.
struct IndexEntry {
  std::uint64_t Volume;
  std::uint64_t Node;
  std::int64_t Size;  // kNotReusable: the line is never copied (the file could not be
                      // asked or read in full)
  std::int64_t Modified;
  std::int64_t Changed;
  std::uint64_t LineOffset;  // where the line begins in the database
  std::uint32_t LineBytes;   // with its CR LF
  std::uint32_t PathBytes;   // its last field (the path, as the line stores it)
};
static_assert(sizeof(IndexEntry) == 56, "the entry is stored as it is laid out");
inline constexpr std::int64_t kNotReusable = -1;

// What a build walks; an index of another walk is not used.
struct IndexScope {
  QString Folder;
  bool SubFolders = true;
};

// Whether both times of stat are earlier than stamp, a modification time as the index's
// file system stored it: 2 s earlier where either side keeps coarse times (stampCoarse, or
// stat's CoarseTimes, or a time in whole seconds).
bool TimesEarlierThan(const FileStat& stat, std::int64_t stamp, bool stampCoarse);

// The CRC-32 of a whole file, read in large blocks; false when it cannot be read or cancel
// (where given) was set meanwhile.
bool FileChecksum(const QString& path, std::uint32_t& crc, const CancelToken* cancel = nullptr);

// One line of the old index as it is held in memory: an IndexEntry without its volume
// (the index's volumes are few: each entry holds the number of its own in the index's
// table) and without its path's length (the line's last field, after its last TAB), laid
// out without padding: 44 bytes a line instead of 56.
#pragma pack(push, 4)
struct HeldEntry {
  std::uint64_t Node;
  std::int64_t Size;
  std::int64_t Modified;
  std::int64_t Changed;
  std::uint64_t Place;  // the line's offset (its low 48 bits) and its volume's number (its high 16)
  std::uint32_t LineBytes;
  std::uint64_t LineOffset() const { return Place & ((std::uint64_t(1) << 48) - 1); }
  std::uint32_t VolumeNumber() const { return std::uint32_t(Place >> 48); }
};
#pragma pack(pop)
static_assert(sizeof(HeldEntry) == 44, "held without padding");

// The index of the last build, once it has been found to belong to the database on disk.
class OldIndex {
 public:
  // The index beside databasePath when its header matches this program (format, line maker
  // and code page rule), scope, and the database as it is on disk (size, modification time
  // and CRC-32, which reads the database once); else nothing, and the build reads every
  // file. Gives up, with nothing, when cancel (the build's) is set.
  static std::unique_ptr<OldIndex> Load(const QString& databasePath, const IndexScope& scope,
                                        const CancelToken* cancel = nullptr);

  // The entries made from the file with this identity (more than one for hard links).
  std::pair<const HeldEntry*, const HeldEntry*> Find(std::uint64_t volume,
                                                     std::uint64_t node) const;
  // The entry as the index file holds it, given its path's length.
  IndexEntry Stored(const HeldEntry& entry, std::uint32_t pathBytes) const;
  // Whether a file standing as stat may be taken as unchanged at all: both its times are
  // earlier than the index's own time (2 s earlier where either side keeps coarse times).
  bool MayKeep(const FileStat& stat) const;
  const QString& DatabasePath() const { return databasePath_; }
  std::size_t Entries() const { return entries_.size(); }
  const HeldEntry* Data() const { return entries_.data(); }

 private:
  QString databasePath_;
  std::vector<HeldEntry> entries_;      // ordered by identity, then line
  std::vector<std::uint64_t> volumes_;  // by number
  std::int64_t stamp_ = 0;              // the index file's modification time
  bool coarse_ = false;                 // its file system keeps coarse times
};

// The new index, written while the database is.
class IndexWriter {
 public:
  // Makes the temporary file beside the database and writes the header's first part. False
  // (and nothing is written later) when it cannot.
  bool Open(const QString& databasePath, const IndexScope& scope);
  // The entry of the next database line (lineBytes with its CR LF, pathBytes its path field).
  void Add(const FileStat& stat, bool reusable, std::int64_t lineBytes, std::int64_t pathBytes);
  // The entry of the next database line, copied with its facts from the old database (as
  // OldIndex::Stored gives it).
  void AddKept(const IndexEntry& old);
  // Once the database has been replaced: its size, time and CRC-32 go into the header and
  // the index replaces the old one. False when it could not (nothing is shown: the old
  // index stays and no longer matches, so the next build reads every file).
  bool Commit(const QString& databasePath);
  // Removes the temporary file; the old index stays.
  void Discard();
  // Whether stat's times are earlier than the index's own (TimesEarlierThan), that is than
  // this build's start; false when the index could not be opened.
  bool EarlierThanStart(const FileStat& stat) const;

 private:
  bool Flush();

  std::unique_ptr<QSaveFile> file_;
  QDateTime stamp_;             // when the temporary file was made, by its file system
  bool coarse_ = false;         // its file system keeps coarse times
  qint64 factsAt_ = 0;          // where the database's facts begin in the header
  QByteArray header_;           // the header as written so far (its facts still zero)
  QByteArray pending_;          // entries not yet written
  std::uint32_t entriesCrc_ = 0;
  std::uint64_t entriesBytes_ = 0;
  std::uint64_t count_ = 0;
  std::uint64_t offset_ = 0;    // where the next line begins
  bool failed_ = false;
};

}  // namespace norvik
