// Lists one folder at a time for the folder walk, over the platform's own directory calls.
//
// POSIX (Linux): getdents64; the entry type comes from d_type, with stat() only for links
// and file systems that do not fill it in; names beginning with "." are hidden.
// POSIX: a name that is not valid UTF-8 is listed as unusable.
// Windows: GetFileInformationByHandleEx with FileIdBothDirectoryInfo; entries with the
// hidden or system attribute are not returned. A link to a folder lists as a folder, a link
// to a file as a file. A name that the ANSI code page cannot represent is listed by its
// short (8.3) name when that one can be represented, else as unusable.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>

#include "db/filestat.h"

namespace norvik {

// A failure of a directory call: the platform's error number and its message. A failure
// that comes from an unusable name (too long, invalid, vanished between the listing and the
// next call) is marked as such; the walk skips those without asking.
struct ListerError {
  int Number = 0;
  QString Description;
  bool UnusableName = false;
  bool PathTooLong = false;  // the path is longer than the system takes (also UnusableName)
};

// Why a file or folder the listing gave cannot go into the database.
enum class UnusableReason {
  None,
  NotUtf8,        // POSIX: the name's bytes are not valid UTF-8, so its text cannot be
                  // turned back into the name
  NotInCodePage,  // Windows: the ANSI code page cannot represent the name, and the volume
                  // gives no short (8.3) name that it can
  PathTooLong,    // the full path is longer than the system takes
  LineBreakOrTab,  // the name holds a line break or a TAB, which a database line cannot
                   // hold (it would be stored as another name)
  Unreadable,     // a file found by the walk that could not be opened or read when its
                  // tags were (it vanished, or its permissions or the disk refused it)
};

// The identity of a folder on its volume (st_dev/st_ino; volume serial/file index), so a
// folder reached twice through links or junctions is recognised.
struct FolderIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Node = 0;
  friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

struct FolderIdentityHash {
  std::size_t operator()(const FolderIdentity& id) const noexcept {
    return static_cast<std::size_t>(id.Node * 0x9E3779B97F4A7C15ULL ^ id.Volume);
  }
};

enum class EntryKind {
  File,
  Folder,
  Unknown,  // its attributes could not be read; the walk takes it as a file
};

struct ListedEntry {
  QString Name;  // for an unusable name, its readable form (POSIX: bytes that are not
                 // UTF-8 as \xNN)
  QString OrderName;  // when not empty, the name the entry is ordered by (Windows: the
                      // long name of an entry listed by its short one)
  EntryKind Kind = EntryKind::File;
  ListerError AttributeError;  // set when Kind is Unknown
  UnusableReason Unusable = UnusableReason::None;  // set: the walk reports it, never uses it
  FileStat Stat = {};  // a file's identity, size and times where the listing gives them (Windows)
};

// Lists one folder at a time; Open again for the next folder.
class FolderLister {
 public:
  virtual ~FolderLister() = default;

  // Opens folder (its path ends with the separator) and gives its identity.
  virtual bool Open(const QString& folder, FolderIdentity& identity, ListerError& error) = 0;
  // The next visible entry in the order the file system lists them (the walk puts them in
  // its own order); "." and ".." are not returned. False at the end (error.Number 0) or when the listing failed (error set).
  // The walk gives the same entry for every call of a folder, with every member but Name
  // set to its default: writing the name into Name's own buffer saves an allocation.
  virtual bool Next(ListedEntry& entry, ListerError& error) = 0;
  // The last-modified time of the entry last returned.
  virtual bool ReadModified(QDateTime& modified, ListerError& error) = 0;
  // Ends the listing of the open folder. Open and the destructor close it too.
  virtual void Close() = 0;
};

// The platform's lister.
std::unique_ptr<FolderLister> MakePlatformLister();

// Whether the system takes path (a file's full path) as a whole.
bool FitsPathLimit(const QString& path);
// What the user can do about names the build had to leave out, on this platform.
QString UnusableNameHint();

// Whether error comes from an unusable name rather than from the file system refusing.
bool IsUnusableNameError(int platformError);
// The platform's message for an error number.
QString PlatformErrorText(int platformError);

}  // namespace norvik
