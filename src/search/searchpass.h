// One search pass over the track database: a new search or a narrowing of the rows shown.
//
// The window's RunSearch, with these pieces:
//   1. history: AddToKeywordHistory(...) (keywordhistory.h), for a narrow too
//   2./3. busy pointer; hide the result view and switch its sorting off
//   4. for a new search: results.Clear()
//   5. SearchPassResult r = SearchDatabase(mode, criteria, context), where criteria is the
//      snapshot of the field boxes, 全半同一視, the match-mode buttons and the keyword box's
//      text, and context holds DatabasePath(), RebuildPending, a callable that runs
//      BuildDatabase, the window's DbCache and the result list's ResultListModel
//      then, when r.UnselectRows: clear the view's selection and current index
//   6.-8. hide the progress window; show 絞り込み when results.RowCount() > 0; show the view
#pragma once

#include <QString>

#include <functional>

#include "common/canceltoken.h"
#include "search/dbcacheloader.h"
#include "search/dbtable.h"
#include "search/resultlistmodel.h"
#include "search/searchmatch.h"

namespace norvik {

enum class SearchMode {
  NewSearch = 0,  // append the matching database rows to the result list
  Narrow = 1,     // re-test the rows shown and remove those that no longer match
};

struct SearchContext {
  QString DatabasePath;
  // When on (or when the database file is missing) the pass runs BuildDatabase first.
  bool RebuildPending = false;
  // Runs the database build with the pass's cancel token (BuildSettings::Cancel); may be
  // empty (nothing is built then, as for norvik-cli). A build whose token was set
  // meanwhile ends the pass (BuildCancelled).
  std::function<void(CancelToken& cancel)> BuildDatabase;
  DbCache* Cache = nullptr;
  // Where the window's background load of the database waits; may be null. A new search
  // that finds DbCache empty takes its table (waiting for it) before reading the file.
  DbCacheLoader* Loader = nullptr;
  ResultListModel* Results = nullptr;
  // Called after every block a new search reads from the file (tests change the file there).
  std::function<void()> AfterReadBlock;
};

enum class SearchPassStatus {
  Done,           // rows were matched
  BuildCancelled, // the user cancelled the build the pass started: nothing was searched
  NotOpened,      // the database file could not be opened (or is no regular file): the
                  // pass ended there
  Changed,        // the database file shrank or was written to while it was read: no
                  // rows were added (DatabaseChangedMessage() tells the user)
};

// What the window says when a search found the database file changing under it.
inline QString DatabaseChangedMessage() {
  return QStringLiteral("検索中にデータベースファイルが変更されました。もう一度検索してください。");
}

struct SearchPassResult {
  SearchPassStatus Status = SearchPassStatus::Done;
  // Whether the caller unselects the result list's rows now (not after a failed pass).
  bool UnselectRows = false;
  // Whether this pass built the database (and so discarded the cache).
  bool Rebuilt = false;
};

// Runs one pass, with a cancel token of its own (a Cancel before it belongs to no pass). A
// new search appends in database order,
// from DbCache when it holds rows, else from the table the loader has ready for the file as
// it is now, else from the file (filling DbCache, malformed lines skipped); a narrow keeps
// the order of the rows shown. Never empties the result list.
SearchPassResult SearchDatabase(SearchMode mode, const SearchCriteria& criteria,
                                SearchContext& context);

}  // namespace norvik
