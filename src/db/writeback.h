// Early write-back of a file being written, one source per platform.
#pragma once

#include <QtGlobal>

namespace norvik {

// Asks the system to start writing length bytes at offset of the open file handle (a
// QFileDevice::handle()) to the disk now, without waiting for it, so that the sync at the
// end of the build finds little left to do. Nothing where the system has no such call.
void StartWriteBack(int handle, qint64 offset, qint64 length);

}  // namespace norvik
