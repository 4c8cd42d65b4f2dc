// What the update compares to tell an unchanged file: its identity, size and times, one
// source per platform.
//
// POSIX: statx on the worker threads, relative to a descriptor of the file's folder that
// each thread keeps (following a link to the file it names, as the tag reader does), or,
// for a file whose tags are read, statx of the descriptor the tag reader opened; where
// the listing had to stat the entry anyway (a file system that gives no entry types, such
// as a FUSE share), that stat is taken instead of asking again.
// Windows: the folder listing gives all of it (GetFileInformationByHandleEx with
// FileIdBothDirectoryInfo), so nothing is asked per file; the lister fills FileStat in.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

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

// The folder a worker thread stats files in, held open between files of one folder.
class StatFolder {
 public:
  StatFolder() = default;
  ~StatFolder();
  StatFolder(const StatFolder&) = delete;
  StatFolder& operator=(const StatFolder&) = delete;

 private:
  friend bool ReadFileStat(const QString&, const FileStat&, StatFolder&, FileStat&);
  friend bool FileStatOfOpened(const QString&, const FileStat&, const OpenedFileFacts&,
                               StatFolder&, FileStat&);
  // Holds folderName open (POSIX), unless it is the folder held already.
  void Enter(QByteArrayView folderName);
  QByteArray folder_;          // the folder's path as the system spells it
  std::intptr_t native_ = -1;  // its descriptor; -1 when none is open
  bool coarse_ = false;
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

// The same for a file of the program's own (the database, its index), by its path alone.
bool ReadPathStat(const QString& path, FileStat& out);

// Whether the file system that holds path keeps coarse times (as FileStat::CoarseTimes).
bool HasCoarseTimes(const QString& path);
// The same for an open folder: a descriptor on POSIX, a HANDLE on Windows.
bool FolderHasCoarseTimes(std::intptr_t folder);

}  // namespace norvik
