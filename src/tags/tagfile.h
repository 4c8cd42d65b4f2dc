// One open audio file for the tag readers: reads at an offset through a small window, so
// that detecting the tags, reading the ID3v1 trailer and walking the ID3v2 frames of one
// file take one open and a few reads. A new window is read kWindowSize bytes ahead, or,
// where a reader has said where the bytes it wants end (the ID3v2 tag's end), no further
// than there: after a picture it steps over, the next frame header costs the few bytes
// left in the tag, not a whole window of the audio behind it.
//
// Bytes past the end of the file read as zero bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringEncoder>

#include <cstdint>

namespace norvik {

// The folder of the last file opened through it, held open, so that the next file of the
// same folder is opened relative to it and the system does not resolve the whole path
// again (where the platform opens relative to a folder; elsewhere it holds nothing). One
// per thread; it keeps one folder open until it moves to another folder or is destroyed.
// It also keeps what spelling a name for the system takes (the converter and its buffer),
// so that opening a file of the same folder allocates nothing.
class FolderHandle {
 public:
  FolderHandle();
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

 private:
  friend class TagFile;
  QString path_;               // the folder's path as the caller spells it
  QByteArray folder_;          // as the system spells it
  std::intptr_t native_ = -1;  // its descriptor; -1 when it could not be opened
  QStringEncoder names_;       // text to the system's spelling (QFile::encodeName's)
  QByteArray name_;            // the last file's name as the system spells it
};

// What the system told of a file as it was opened, for a caller that keeps it (the
// update's index): POSIX asks it of the open descriptor (statx), so it is the opened file's
// own, asked before any of its tags are read; on Windows the folder listing tells it and
// Known stays false. Times count nanoseconds since 1970-01-01 UTC.
struct OpenedFileFacts {
  bool Known = false;
  std::uint64_t Device = 0;
  std::uint64_t Node = 0;
  std::int64_t Size = 0;
  std::int64_t Modified = 0;
  std::int64_t Changed = 0;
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
  // What the system told of the file when it was opened (see OpenedFileFacts).
  const OpenedFileFacts& Facts() const { return facts_; }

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

  // New windows read ahead no further than end (but always the bytes asked for); -1: a
  // whole window. The ID3v2 reader sets its tag's end while it walks the frames.
  void SetReadAheadEnd(std::int64_t end) { readAheadEnd_ = end; }

 private:
  // The raw read of the platform; fills dst from offset, zero bytes past the end.
  bool ReadRaw(std::int64_t offset, char* dst, std::int64_t count);
  // Closes native_ (which is open) on the platform.
  void CloseNative();
  // Reads a new window at offset that holds at least need bytes (need <= kWindowSize).
  bool Fill(std::int64_t offset, std::int64_t need);

  // The descriptor (POSIX) or HANDLE (Windows); -1 is "none" on both.
  std::intptr_t native_ = -1;
  std::int64_t size_ = 0;
  OpenedFileFacts facts_;

  // The window: the last block read, and the file's last kTailSize bytes, which the ID3v1
  // trailer and the tag detection both want.
  std::int64_t windowStart_ = -1;
  std::int64_t windowEnd_ = -1;  // the window holds [windowStart_, windowEnd_)
  std::int64_t readAheadEnd_ = -1;
  char window_[kWindowSize];
  char tail_[kTailSize] = {};
  bool tailLoaded_ = false;
};

}  // namespace norvik
