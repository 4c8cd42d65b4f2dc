// Early write-back of a file being written, one source per platform.
//
// A file that must reach the disk before it replaces another (QSaveFile syncs it at commit)
// is written faster when the system starts writing its pages while later ones are still
// being produced: the sync at the end then waits for the last pages only.
#pragma once

#include <QtGlobal>

namespace norvik {

// Asks the system to start writing length bytes at offset of the open file handle (a
// QFileDevice::handle()) to the disk now, without waiting for it. Nothing where the system
// has no such call, or for a handle below 0.
void StartWriteBack(int handle, qint64 offset, qint64 length);

// Starts the write-back of each step of bytes once it has been written.
class WriteBackPacer {
 public:
  explicit WriteBackPacer(qint64 step) : step_(step) {}
  // The file now holds end bytes.
  void Written(int handle, qint64 end) {
    if (end - from_ < step_) return;
    StartWriteBack(handle, from_, end - from_);
    from_ = end;
  }

 private:
  qint64 step_;
  qint64 from_ = 0;  // where the bytes not yet handed to the disk begin
};

}  // namespace norvik
