// The update's decision for each file: copy the line the last build made for it, or read
// its tags again. Made on the pipeline's worker threads.
//
// A line is copied when the old index has an entry for the file's identity whose size,
// modification time and change time are the file's, the line's stored path is the file's
// full path as the build would store it, and both of the file's times are earlier than the
// index's own (OldIndex::MayKeep). A renamed, moved or hard-linked file has a new path or
// change time, so it is read. Every other file is read as a full build reads it. Either way
// the file's identity, size and times are taken before its tags are, for the next index.
#pragma once

#include <QByteArray>

#include <cstdint>

#include "db/dbindex.h"
#include "db/filestat.h"
#include "db/trackrecord.h"
#include "tags/tagfile.h"

namespace norvik {

// What the next index needs of one line, and whether it was copied.
struct LineFacts {
  FileStat Stat;               // as it stood before the line was made; unknown when not asked
  std::int64_t PathBytes = 0;  // the line's last field
  bool Kept = false;           // copied from the old database
  bool Reusable = false;       // a later update may copy it (the file was read in full)
};

class LineKeeper {
 public:
  // old: the last build's index, or null when every file is to be read (the facts are
  // still taken).
  explicit LineKeeper(const OldIndex* old) : old_(old) {}

  // What one worker thread holds between files.
  struct Worker {
    StatFolder Folder;
    TagFile Database;  // the old database, opened at the first line copied
    bool DatabaseTried = false;
  };

  // The line of entry (whose Path is not empty) and its facts.
  QByteArray Line(const FileEntry& entry, FolderHandle& folder, Worker& worker,
                  LineFacts& facts) const;

 private:
  // The old line of entry when it can be copied; empty otherwise.
  QByteArray Kept(const FileStat& stat, const QByteArray& pathField, Worker& worker) const;

  const OldIndex* old_;
};

}  // namespace norvik
