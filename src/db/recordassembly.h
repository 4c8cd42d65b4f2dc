// One file's tags become one TrackRecord: ID3v1 first, a non-empty ID3v2 value replaces it
// field by field, lyricist and composer are appended to the artist, the comment is put on
// one line.
#pragma once

#include "db/trackrecord.h"
#include "tags/tagfile.h"

namespace norvik {

// The record for entry.Path. Its Path is left empty (the build sets it). A file that
// cannot be opened or read gives a record with TagKinds 0, empty tag fields and Unreadable
// set. A thread that reads many files passes its folder handle (see TagFile::Open).
// complete, when given, tells whether the record is all the file's tags give: false when
// the file could not be opened or the system refused a read, which another try may not
// repeat (the update reads such a file again). opened, when given, gets what the system
// told of the file as it was opened (TagFile::Facts; unknown when it could not be).
TrackRecord MakeTrackRecord(const FileEntry& entry, FolderHandle* folder = nullptr,
                            bool* complete = nullptr, OpenedFileFacts* opened = nullptr);

// The database line of entry's record, the path set; empty for an entry without a path and
// for a file that cannot be read (left out; the build reports it). The rest as above.
QByteArray MakeDbLine(const FileEntry& entry, FolderHandle* folder = nullptr,
                      bool* complete = nullptr, OpenedFileFacts* opened = nullptr);

}  // namespace norvik
