// The record of one track while the database is built, and one file found by the folder walk.
#pragma once

#include <QDateTime>
#include <QString>

#include <array>

#include "db/filestat.h"

namespace norvik {

// One entry of the database being built. Only Title, Artist, Album, Comment and Path reach
// mp3db.txt; a record whose Path is empty is an empty slot and is never written.
struct TrackRecord {
  QString Path;
  qint16 TagKinds = 0;  // tag-kind bits from DetectTags
  QString Title;
  QString Artist;
  QString Album;
  QString Track;
  QString Year;
  QString Comment;
  // Set by MakeTrackRecord when the file could not be opened or its tags not read (it
  // vanished or changed after the walk found it, or the system refused it): the build
  // leaves such a file out and reports it. Never written.
  bool Unreadable = false;
};

// The build writes records in batches of ten.
inline constexpr int kBatchSize = 10;
using TrackBatch = std::array<TrackRecord, kBatchSize>;

// One file found by the folder walk.
struct FileEntry {
  QString Path;        // the folder as walked, a separator, the file name as listed
  QDateTime Modified;  // last-modified time; invalid when it could not be read
  FileStat Stat = {};  // what the listing told of the file (Windows); unknown elsewhere
};

}  // namespace norvik
