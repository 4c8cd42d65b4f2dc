// The folder walk: every file of a folder tree whose name ends with one of a list of
// extensions, in walk order.
//
// The walk keeps its pending folders on a stack of its own, so the depth of a tree costs
// no call stack.
//
// Order: a folder's own matching files in NTFS name order (NtfsNameLess), then each of its
// sub-folders, depth first, in the same order. NTFS lists a folder in that order itself;
// other file systems (FAT, ext4's hash order) are put in it, so an album comes out the same
// everywhere. Each folder is named in the progress view and followed by one event pass,
// after which the cancel request (WalkContext::Cancel) is read. A folder reached a second
// time through links or junctions is not entered again. A file or folder whose name holds
// a line break or a TAB is left out and reported (Skipped): a database line cannot hold it.
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "common/canceltoken.h"
#include "common/userprompt.h"
#include "db/folderlister.h"
#include "db/progressview.h"
#include "db/trackrecord.h"

namespace norvik {

// A directory call failed while the walk ran (not one of the silently skipped name errors).
struct WalkError {
  int Number = 0;
  QString Description;
  QString Folder;  // the folder being listed, with its final separator
  QString Name;    // the entry the error concerns; empty when the folder itself could not
                   // be opened or listed (also part way: then the folder is named, not the
                   // entry listed last)
};

enum class WalkErrorAnswer {
  Skip,       // go on as if the failed step had not been asked for
  Terminate,  // end the program at once
};

// Decides about one walk error. The window asks the user (AskAboutWalkError); norvik-cli
// reports it and skips.
using WalkErrorHandler = std::function<WalkErrorAnswer(const WalkError&)>;

// Shows the "Err_GetFileList" box (Retry, Cancel) with the error's five lines and returns
// Skip for Retry, Terminate for Cancel.
WalkErrorAnswer AskAboutWalkError(UserPrompt& prompt, const WalkError& error);
// The box's text (its title is dbtexts::WalkErrorTitle()).
QString WalkErrorText(const WalkError& error);

// The order NTFS keeps a folder's names in: each UTF-16 code unit mapped through its simple
// upper-case mapping (QChar::toUpper, one unit to one unit, surrogates unchanged) and the
// results compared unit by unit; names equal so are ordered by their own code units.
bool NtfsNameLess(QStringView a, QStringView b);
// The mapped form NtfsNameLess compares first.
QString NtfsOrderKey(QStringView name);

// A file or folder the walk had to leave out, with its full path as far as it can be shown.
struct SkippedName {
  QString Path;
  UnusableReason Reason = UnusableReason::None;
};

// What one walk needs from its caller.
// The sub-folder check box (サブフォルダも検索): the walk descends into sub-folders unless it
// is clear. The numbers are the settings file's.
enum class SubFolderState { Clear = 0, Ticked = 1, Greyed = 2 };

struct WalkContext {
  FolderLister& Lister;
  ProgressView& View;
  std::function<void()> ProcessEvents;  // lets pending events run once
  WalkErrorHandler OnError;             // null: every error is skipped
  // Filled by the walk: the folders entered so far.
  std::unordered_set<FolderIdentity, FolderIdentityHash> Entered = {};
  // Set when OnError answered Terminate; the walk then returns at once.
  bool Terminated = false;
  // Whether each file's last-modified time is read (a stat call per file). The build
  // uses nothing of it.
  bool ReadModified = true;
  // With 2 or more and MakeLister set, folders are listed ahead of the walk on that many
  // threads (a parallel runner's), each with a lister of its own, while the walk keeps its
  // order, its labels and event passes, its questions (asked when the walk reaches the
  // folder) and its results; a folder the runner's window has no room for is listed when
  // the walk reaches it. Otherwise Lister lists every folder when the walk reaches it.
  int ListingThreads = 0;
  std::function<std::unique_ptr<FolderLister>()> MakeLister = {};
  // The operation's cancel request (the build's), read after each event pass; null: none.
  const CancelToken* Cancel = nullptr;
  // Filled by the walk: the .mp3 files, and the folders it would have entered, that it
  // had to leave out because of their names, in walk order.
  std::vector<SkippedName> Skipped = {};
  // Called on the walk's thread after each folder is taken whole (its questions asked, its
  // files appended), before the next folder is named, with the indexes [first, end) of the
  // files it appended to the list (first == end when it had none). The ranges follow one
  // another: together they cover every file the walk appended, unless a Terminate answer
  // ended it part way through a folder (that folder is not announced). A folder left out
  // (cancel, not listable, entered before) is not announced. The list may grow after the
  // call, so indexes are given, never references; the hook must not change the list.
  std::function<void(std::size_t first, std::size_t end)> OnFolderTaken = {};
};

// Appends to files every file under folder whose name ends with one of extensions
// (compared ignoring case; a file matching two is added twice; a list holding one empty
// entry takes every file), descending into sub-folders unless subFolders is Clear. Returns
// files.size(), or 0 when this call stopped early (cancel, termination, a folder that could
// not be listed).
qint64 GetFileList(const QString& folder, std::vector<FileEntry>& files,
                   const QStringList& extensions, SubFolderState subFolders, WalkContext& context);

}  // namespace norvik
