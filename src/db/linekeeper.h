// The update's decision for each file: copy the line the last build made for it, or read
// its tags again.
//
// A line is copied when the old index has an entry for the file's identity whose size,
// modification time and change time are the file's, the line's stored path is the file's
// full path as the build would store it, and both of the file's times are earlier than the
// index's own (OldIndex::MayKeep). A renamed, moved or hard-linked file has a new path or
// change time, so it is read. Every other file is read as a full build reads it.
//
// KeptLines decides for the whole list on worker threads once the walk is over, before any
// tag is read (a stat per file, relative to its folder), and the writer copies the kept
// lines from the old database in list order, those that follow one another there in one
// go; only the files to read go through the record pipeline, where
// LineKeeper takes each one's identity, size and times before its tags, for the next index.
#pragma once

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <functional>
#include <vector>

#include "common/canceltoken.h"
#include "db/dbindex.h"
#include "db/filestat.h"
#include "db/trackrecord.h"
#include "tags/tagfile.h"

namespace norvik {

// What the next index needs of one line, and whether it was copied.
struct LineFacts {
  FileStat Stat;               // as it stood before the line was made; unknown when not asked
  std::int64_t PathBytes = 0;  // the line's last field
  bool Reusable = false;       // a later update may copy it (the file was read in full)
};

// The line of a file whose tags are read, on a pipeline worker, with its facts.
class LineKeeper {
 public:
  // What one worker thread holds between files.
  struct Worker {
    StatFolder Folder;
  };

  // The line of entry (whose Path is not empty) and its facts.
  QByteArray Line(const FileEntry& entry, FolderHandle& folder, Worker& worker,
                  LineFacts& facts) const;
};

// Lets go of the paths files still holds (an update's list keeps those of the files whose
// lines were copied), on up to threads threads: freeing 200,000 of them, which the walk's
// threads made, takes one thread about 10 ms.
void ReleasePaths(std::vector<FileEntry>& files, int threads);

// Which files of a walked list keep their old line, and those lines.
class KeptLines {
 public:
  explicit KeptLines(const OldIndex& old) : old_(old) {}

  // Decides for every entry of files on worker threads, each with its own folder handle
  // and reader of the old database, letting events run at the build's pace meanwhile. A
  // file is asked as it stands now (ReadCurrentFileStat: what its listing told is taken
  // where unchanged says its folder has not changed since before the build). False when
  // the build's cancel token stopped it.
  bool Decide(const std::vector<FileEntry>& files, int workers,
              const std::function<void()>& processEvents, const FolderUnchanged& unchanged,
              const CancelToken& cancel);
  // The old index entry whose line files[index] keeps; null when its tags are to be read.
  const HeldEntry* Entry(std::size_t index) const {
    return kept_[index] == 0 ? nullptr : old_.Data() + (kept_[index] - 1);
  }
  // Whether every file of files that makes a line keeps its old one, each in its old
  // place: together the kept lines are the whole old database in its order, which is then
  // what this build would write (as the old index is what it would write beside it).
  bool AllInPlace(const std::vector<FileEntry>& files) const;
  // Appends the old line of kept entry files[index] to out, with those of the kept entries
  // right after it whose old lines follow it in the old database (most lines in all), read
  // from the old database (in list order, so mostly straight on); each line's entry goes to
  // next when it is given. How many lines were appended; 0 (nothing appended) when they
  // cannot be read back.
  std::size_t Take(std::size_t index, std::size_t most, QByteArray& out, IndexWriter* next);

 private:
  const OldIndex& old_;
  std::vector<std::uint32_t> kept_;  // per file: 1 + the old entry's number, or 0
  // The writer's reader of the old database: one block at a time, the lines copied out
  // of it (they come mostly in file order).
  QFile database_;
  QByteArray block_;
  qint64 blockStart_ = 0;
};

}  // namespace norvik
