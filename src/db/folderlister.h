// Lists one folder at a time for the folder walk, over the platform's own directory calls.
//
// POSIX: opendir/readdir; the entry type comes from d_type, with stat() only for links and
// file systems that do not fill it in; names beginning with "." are hidden.
// Windows: FindFirstFileW/FindNextFileW; entries with the hidden or system attribute are
// not returned. A link to a folder lists as a folder, a link to a file as a file.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>

namespace norvik {

// A failure of a directory call: the platform's error number and its message. A failure
// that comes from an unusable name (too long, invalid, vanished between the listing and the
// next call) is marked as such; the walk skips those without asking.
struct ListerError {
  int Number = 0;
  QString Description;
  bool UnusableName = false;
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
  QString Name;
  EntryKind Kind = EntryKind::File;
  ListerError AttributeError;  // set when Kind is Unknown
};

// Lists one folder at a time; Open again for the next folder.
class FolderLister {
 public:
  virtual ~FolderLister() = default;

  // Opens folder (its path ends with the separator) and gives its identity.
  virtual bool Open(const QString& folder, FolderIdentity& identity, ListerError& error) = 0;
  // The next visible entry in the order the file system lists them; "." and ".." are not
  // returned. False at the end (error.Number 0) or when the listing failed (error set).
  virtual bool Next(ListedEntry& entry, ListerError& error) = 0;
  // The last-modified time of the entry last returned.
  virtual bool ReadModified(QDateTime& modified, ListerError& error) = 0;
  // Ends the listing of the open folder. Open and the destructor close it too.
  virtual void Close() = 0;
};

// The platform's lister.
std::unique_ptr<FolderLister> MakePlatformLister();

// Whether error comes from an unusable name rather than from the file system refusing.
bool IsUnusableNameError(int platformError);
// The platform's message for an error number.
QString PlatformErrorText(int platformError);

}  // namespace norvik
