// One open audio file for the tag readers: reads at an offset through a small window, so
// that detecting the tags, reading the ID3v1 trailer and walking the ID3v2 frames of one
// file take one open and a few large reads.
//
// Bytes past the end of the file read as zero bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace norvik {

// The folder of the last file opened through it, held open, so that the next file of the
// same folder is opened relative to it and the system does not resolve the whole path
// again (where the platform opens relative to a folder; elsewhere it holds nothing). One
// per thread; it keeps one folder open until it moves to another folder or is destroyed.
class FolderHandle {
 public:
  FolderHandle() = default;
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

 private:
  friend class TagFile;
  QByteArray folder_;          // the folder's path as the system spells it
  std::intptr_t native_ = -1;  // its descriptor; -1 when it could not be opened
};

class TagFile {
 public:
  TagFile() = default;
  ~TagFile() { Close(); }
  TagFile(const TagFile&) = delete;
  TagFile& operator=(const TagFile&) = delete;

  // Opens path for reading (shared with other readers and writers). False when the file
  // cannot be opened or is not a regular file. With folder, a file in the folder it holds
  // is opened relative to it (the file the full path names), and folder moves to the
  // file's folder.
  bool Open(const QString& path, FolderHandle* folder = nullptr);
  void Close();
  bool IsOpen() const { return native_ != -1; }

  // The file's length in bytes when it was opened.
  std::int64_t Size() const { return size_; }

  // Copies count bytes at offset into dst; bytes past the end are zero. False when the file
  // system refuses the read (dst is then unspecified).
  bool ReadAt(std::int64_t offset, char* dst, std::int64_t count);

  // Sets out to a view of count bytes at offset (0 <= count <= kWindowSize), valid until
  // the next call on this object. False when the read failed.
  bool View(std::int64_t offset, std::int64_t count, QByteArrayView& out);

  // Sets out to a view of between 1 and maxCount bytes at offset (what the window holds
  // from there, or a new window), valid until the next call. False when the read failed.
  bool ViewSome(std::int64_t offset, std::int64_t maxCount, QByteArrayView& out);

  static constexpr std::int64_t kWindowSize = 8192;
  static constexpr std::int64_t kTailSize = 128;

 private:
  // The raw read of the platform; fills dst from offset, zero bytes past the end.
  bool ReadRaw(std::int64_t offset, char* dst, std::int64_t count);
  // Closes native_ (which is open) on the platform.
  void CloseNative();
  bool Fill(std::int64_t offset);

  // The descriptor (POSIX) or HANDLE (Windows); -1 is "none" on both.
  std::intptr_t native_ = -1;
  std::int64_t size_ = 0;

  // The window: the last block read, and the file's last kTailSize bytes, which the ID3v1
  // trailer and the tag detection both want.
  std::int64_t windowStart_ = -1;
  char window_[kWindowSize];
  char tail_[kTailSize] = {};
  bool tailLoaded_ = false;
};

}  // namespace norvik
