// What the update compares to tell an unchanged file: its identity, size and times, one
// source per platform.
//
// POSIX: statx on the worker threads, relative to a descriptor of the file's folder that
// each thread keeps (following a link to the file it names, as the tag reader does), or,
// for a file whose tags are read, statx of the descriptor the tag reader opened; where
// the listing had to stat the entry anyway (a file system that gives no entry types, such
// as a FUSE share), that stat is taken instead of asking again.
// Windows: the folder listing gives all of it (GetFileInformationByHandleEx with
// FileIdBothDirectoryInfo), so nothing is asked per file: the lister fills FileStat in.
// The update decides once the walk is over: what a listing gave is taken only for a folder
// whose times show no change since the build began (one call per folder); a changed folder
// is listed again (Windows) or its files asked (POSIX).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "tags/tagfile.h"

namespace norvik {

// One file's identity, size and times. Times count nanoseconds since 1970-01-01 UTC, at
// the resolution the file system keeps (100 ns on NTFS, 2 s for FAT's modification time).
struct FileStat {
  std::uint64_t Volume = 0;  // st_dev; the volume serial number on Windows
  std::uint64_t Node = 0;    // st_ino; the file id on Windows
  std::int64_t Size = -1;    // -1: nothing is known of the file
  std::int64_t Modified = 0;
  std::int64_t Changed = 0;  // ctime / NTFS's ChangeTime; 0 where the file system has none
  // The file system keeps its times in whole or even seconds (FAT, exFAT) or is one that
  // does not say (FUSE).
  bool CoarseTimes = false;
  bool Known() const { return Size >= 0; }
};

// Whether a folder, by its times (FileStat's Modified, Changed and CoarseTimes), has not
// changed since before the build began: then no name of it was added, removed or renamed
// while the build ran, and what its listing told of its files still holds.
using FolderUnchanged = std::function<bool(const FileStat& folder)>;

// The folder a worker thread stats files in, held open between files of one folder.
class StatFolder {
 public:
  StatFolder();
  ~StatFolder();
  StatFolder(const StatFolder&) = delete;
  StatFolder& operator=(const StatFolder&) = delete;

  struct Held;  // what the platform keeps of the folder

 private:
  friend bool ReadFileStat(const QString&, const FileStat&, StatFolder&, FileStat&);
  friend bool FileStatOfOpened(const QString&, const FileStat&, const OpenedFileFacts&,
                               StatFolder&, FileStat&);
  friend bool ReadCurrentFileStat(const QString&, const FileStat&, const FolderUnchanged&,
                                  StatFolder&, FileStat&);
  std::unique_ptr<Held> held_;
};

// The identity, size and times of the regular file path names (a link is followed), as
// the build reads it. listed is what the folder listing gave (always on Windows; on POSIX
// where the listing had to stat the entry), taken when it is known.
// False, with out unknown, when the file cannot be asked or is no regular file.
bool ReadFileStat(const QString& path, const FileStat& listed, StatFolder& folder, FileStat& out);

// The same from what the tag reader's open told of the file (TagFile::Facts: the opened
// file's own facts, asked before its tags were read), so that its name is not looked up a
// second time; where the listing gave the facts, they are taken, and where the open told
// nothing (it failed; Windows), ReadFileStat answers.
bool FileStatOfOpened(const QString& path, const FileStat& listed, const OpenedFileFacts& opened,
                      StatFolder& folder, FileStat& out);

// The same as the file stands now, once the walk is over: what the update decides on, so
// that a file deleted or replaced since its folder was listed is not taken for the one
// listed. listed (what the listing gave, where it gave anything) is taken when the file's
// folder is unchanged by that test (asked once per folder); otherwise the file is asked
// again: POSIX: statx; Windows: its folder listed again (one call for many files), a link's
// target through a handle.
bool ReadCurrentFileStat(const QString& path, const FileStat& listed,
                         const FolderUnchanged& unchanged, StatFolder& folder, FileStat& out);

// The same for a file of the program's own (the database, its index), by its path alone.
bool ReadPathStat(const QString& path, FileStat& out);

// Whether the file system that holds path keeps coarse times (as FileStat::CoarseTimes).
bool HasCoarseTimes(const QString& path);
// The same for an open folder: a descriptor on POSIX, a HANDLE on Windows.
bool FolderHasCoarseTimes(std::intptr_t folder);

}  // namespace norvik
