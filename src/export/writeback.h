// Starting the write-back of a file's written pages early, one source per platform.
//
// A file that must reach the disk before it replaces another (QSaveFile syncs it at commit)
// is written faster when the system starts writing its pages while later ones are still
// being produced: the sync at the end then waits for the last pages only.
#pragma once

#include <QtGlobal>

namespace norvik {

// Asks the system to start writing bytes [offset, offset + length) of the open file fd to
// the disk, without waiting. Does nothing where the system has no such request.
void StartWriteback(int fd, qint64 offset, qint64 length);

}  // namespace norvik
