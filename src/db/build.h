// The database build: walks a folder tree, reads the tags of every .mp3 file found and
// rewrites mp3db.txt, in batches of ten, showing its progress and stopping on Cancel. The
// window program and norvik-cli run the same code.
//
// Update: every completed build also writes an index beside the database (mp3db.idx,
// db/dbindex.h). The next build of the same folder and sub-folder switch, over the same
// database, walks as ever but copies the old line of each file that has not changed since
// (db/linekeeper.h) and reads the tags of the others only; what it writes is byte for byte
// what reading every file would write. An update in which every file keeps its line, in
// the old order, writes nothing at all: the database and its index stay as they are (the
// index's time stays the one every kept file was found earlier than). Without a usable index (none, damaged, another
// folder, the database changed since, another version or code page) it reads every file,
// without saying so. The index is loaded and the old database checked on a thread of its
// own while the walk runs. In the tag phase the label names the files being read; the bar
// counts every file.
//
// How the main window uses it:
//
//   BuildSettings s;
//   s.Folder = <the folder tree's folder>; s.SubFolders = <サブフォルダも検索's state>;
//   s.DatabasePath = DatabasePath();       s.View = &BuildProgressWindow::Instance();
//   s.ProcessEvents = [] { QCoreApplication::processEvents(); };
//   s.Prompt = &prompt;                    s.DiscardCache = [this] { <drop DbCache> };
//   // menu command "データベース作成": asks, keeps the pointer busy, builds
//   if (auto outcome = RunBuildCommand(s, [this](bool busy) { <busy pointer on/off> },
//                                      [this] { repaint(); }))
//     if (*outcome == BuildOutcome::Completed) rebuildPending_ = false;
//   // from the search, without asking:
//   if (BuildDatabase(s) == BuildOutcome::Completed) rebuildPending_ = false;
//
// The database is replaced only when a build has completed: the lines go to a temporary
// file beside it (QSaveFile), which is flushed, synced and renamed over mp3db.txt at the
// end, and the index after it the same way. A cancelled or failed build removes its
// temporary files and leaves mp3db.txt and its index as they were, or absent when they
// were absent. A database path that exists but is no regular file (a folder, a device, a
// FIFO), and a database whose folder is missing or not writable, are refused with the
// open-failure box before the walk begins (CheckDatabasePlace); such a file is never
// replaced.
//
// For the whole build a lock file beside the database (mp3db.txt.lock, QLockFile) is held,
// so a second process (the window and norvik-cli on one program folder, or two norvik-cli
// runs) is refused at once with dbtexts::BuildLockedMessage(); a lock left by a process that died is
// taken over. Once it holds the lock, a build removes the temporary files that killed
// builds left beside the database (its name, a dot and six letters: mp3db.txt.XXXXXX),
// which file systems without unnamed temporary files keep.
//
// While a build runs, pending events are processed once per folder, and in the tag phase
// for the first file and then at most every EventIntervalMs (the label and the bar are set
// then too), so the main window handles input meanwhile and Cancel is seen within that
// time; the build's cancel token (BuildSettings::Cancel) itself is read before every file.
// Every command that opens the database (search, narrowing, another build, CSV export)
// must be refused then: IsBuildRunning() tells, and
// BuildActivity::Instance() signals RunningChanged(bool) at the start and end of each build
// so the window can disable those controls. A build asked for while one runs is refused
// (BuildOutcome::AlreadyRunning) and changes nothing.
//
// Walk errors: by default the "Err_GetFileList" box asks Retry/Cancel through s.Prompt;
// Cancel ends the program at once (std::_Exit) without writing the settings. Tests set
// s.Terminate to record that instead; s.OnWalkError replaces the box (norvik-cli reports
// and skips); s.Lister replaces the file system lister.
#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "common/canceltoken.h"
#include "common/userprompt.h"
#include "db/dbtexts.h"
#include "db/folderlister.h"
#include "db/folderwalk.h"
#include "db/progressview.h"

namespace norvik {

// The box after a build that had to leave files out: for the names it could not keep and
// for the files it could not read, each the count and the first ten paths; then what can
// be done about the names. The build's other texts are in db/dbtexts.h.
QString SkippedNamesMessage(const std::vector<SkippedName>& skipped);

// What keeps a build from writing the database at a path, as far as it can be seen before
// the walk.
enum class DatabasePlaceProblem {
  None,
  FolderMissing,      // its folder does not exist
  NotAFolder,         // what should be its folder is a file
  FolderNotWritable,  // the system refuses new files in its folder
  NotARegularFile,    // the path names a folder, a device, a FIFO, ...
  FileNotWritable,    // the database exists and the system refuses to write it (QSaveFile
                      // would not replace it)
};
DatabasePlaceProblem CheckDatabasePlace(const QString& databasePath);

// The extension the build looks for.
inline QString TrackExtension() { return QStringLiteral(".mp3"); }

enum class BuildOutcome {
  Completed,        // every file found was handled; the caller clears RebuildPending
  CancelledInWalk,  // mp3db.txt untouched
  CancelledInTags,  // mp3db.txt untouched; the new file was discarded
  OpenFailed,       // the new file could not be opened, or the database path is no regular
                    // file; the box was shown; mp3db.txt untouched
  WriteFailed,      // a write failed, or an update could not read the old database back;
                    // its box was shown; mp3db.txt untouched
  AlreadyRunning,   // another build of this process was running; nothing was done
  Locked,           // another process builds into the same database; the box was shown,
                    // nothing else was done
  Terminated,       // the walk's error box was answered Cancel and Terminate returned
};

// The tag phase's pace of event passes: a hundred a second keep the window painting and
// Cancel prompt, and cost nothing next to one pass per file (about a microsecond each).
inline constexpr int kBuildEventIntervalMs = 10;

// What a completed build did.
struct BuildTally {
  qint64 Read = 0;       // files whose tags were read
  qint64 Kept = 0;       // lines copied from the last build's database
  qint64 Lines = 0;      // lines of the database it completed
  bool Updated = false;  // the last build's index was used
  // An update that found every file unchanged, each in its old line's place: the database
  // and its index were left as they were (they are what a full build would write), and
  // nothing went to OnBytesWritten.
  bool Unchanged = false;
};

struct BuildSettings {
  QString Folder;          // the folder tree to walk
  SubFolderState SubFolders = SubFolderState::Ticked;  // the sub-folder check box
  QString DatabasePath;    // where mp3db.txt is written
  ProgressView* View = nullptr;         // null: nothing is shown
  std::function<void()> ProcessEvents;  // lets pending events run once; may be null
  UserPrompt* Prompt = nullptr;         // message boxes; null shows nothing
  std::function<void()> DiscardCache;   // drops the search's copy of the database
  WalkErrorHandler OnWalkError;         // null: AskAboutWalkError through Prompt
  std::function<void()> Terminate;      // null: ends the process at once
  FolderLister* Lister = nullptr;       // null: the platform's lister
  // Called after each batch is written, with the exact bytes appended to the database file.
  // An update that finds nothing changed writes nothing (BuildTally::Unchanged), so it is
  // not called then: the database on disk is the one already there.
  std::function<void(QByteArrayView bytes)> OnBytesWritten;
  // Threads that read tags (and list folders) ahead of the writer; 0: the default,
  // RecordPipeline::DefaultWorkers(). 1 reads each file on the calling thread when it is
  // written. The database is the same whatever the number.
  int Workers = 0;
  // The least time between two event passes of the tag phase; 0: one for every file.
  int EventIntervalMs = kBuildEventIntervalMs;
  // Reads the tags of every file, whatever the index says (norvik-cli build --full).
  bool Full = false;
  // Filled by a completed build (left as it was otherwise).
  BuildTally* Tally = nullptr;
  // Called once after a completed build that had to leave files or folders out because of
  // their names (not UTF-8, not in the code page, a path too long, a line break or TAB) or
  // because a file could not be opened or read when its tags were (Unreadable, after the
  // names); null: one box through Prompt (SkippedNamesMessage).
  std::function<void(const std::vector<SkippedName>& skipped)> OnSkippedNames;
  // The build's cancel request, read as described at the top; null: a token of the build's
  // own. Either way it is the running build's token while the build runs (buildcancel.h),
  // so the window's Cancel sets it. norvik-cli gives the one its Ctrl+C handler sets from
  // the command's start (a request made before the build began is not lost); the search
  // pass gives its own, to see that the build it started was cancelled.
  CancelToken* Cancel = nullptr;
};

// Rebuilds the database as described at the top.
BuildOutcome BuildDatabase(const BuildSettings& settings);

// The menu command "データベース作成": setBusy(true), asks dbtexts::BuildCommandQuestion()
// (OK, Cancel; with settings.Full dbtexts::RebuildCommandQuestion() under
// dbtexts::RebuildCommandTitle()); on OK repaint() and BuildDatabase; setBusy(false) in any
// case. Returns the build's outcome, or nothing when the answer was Cancel. Either hook may
// be null. While a build runs it does nothing and returns AlreadyRunning.
std::optional<BuildOutcome> RunBuildCommand(const BuildSettings& settings,
                                            const std::function<void(bool busy)>& setBusy,
                                            const std::function<void()>& repaint);

// Whether a build is running now (it lets events run, so other commands can be reached).
bool IsBuildRunning();

// Signals the start and end of every build on the user-interface thread.
class BuildActivity final : public QObject {
  Q_OBJECT

 public:
  static BuildActivity& Instance();

 signals:
  void RunningChanged(bool running);

 private:
  BuildActivity() = default;
};

}  // namespace norvik
