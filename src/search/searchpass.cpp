// One search pass: rebuild when needed, take the rows from the cache, the file or the list,
// and fill or narrow the result list.
#include "search/searchpass.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include "common/canceltoken.h"

namespace norvik {
namespace {

void Narrow(const RowMatcher& matcher, ResultListModel& results) {
  const int n = results.RowCount();
  std::vector<bool> keep(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    keep[static_cast<std::size_t>(i)] = matcher.RowMatches(results.TableOf(i), results.TableRowOf(i));
  }
  results.KeepRows(keep);
}

}  // namespace

SearchPassResult SearchDatabase(SearchMode mode, const SearchCriteria& criteria,
                                SearchContext& context) {
  // The pass's own cancel request: the build it starts runs with it, so the window's Cancel
  // sets it there.
  CancelToken cancel;
  const RowMatcher matcher(criteria);
  SearchPassResult result;

  if (!QFileInfo::exists(context.DatabasePath) || context.RebuildPending) {
    if (context.BuildDatabase) {
      context.BuildDatabase(cancel);
      result.Rebuilt = true;
    }
    if (context.Cache != nullptr) context.Cache->Discard();
  }
  if (cancel.Cancelled()) {
    result.Status = SearchPassStatus::BuildCancelled;
    result.UnselectRows = true;
    return result;
  }

  // The file is opened in every mode, also when the rows come from the cache or the list.
  // Only a regular file: a folder cannot be read and a FIFO would block.
  QFile file(context.DatabasePath);
  if (!QFileInfo(context.DatabasePath).isFile() || !file.open(QIODevice::ReadOnly)) {
    result.Status = SearchPassStatus::NotOpened;
    return result;
  }

  if (mode == SearchMode::Narrow) {
    if (context.Results != nullptr) Narrow(matcher, *context.Results);
  } else {
    std::shared_ptr<const DbTable> table;
    if (context.Cache != nullptr && !context.Cache->IsEmpty()) table = context.Cache->Table();
    if (!table) {
      if (context.Loader != nullptr) table = context.Loader->TakeTable(context.DatabasePath);
      DbLoadStatus status = DbLoadStatus::Loaded;
      if (!table) {
        DbLoadOptions options;
        options.AfterBlock = context.AfterReadBlock;
        table = LoadDbTable(context.DatabasePath, options, &status);
      }
      if (status == DbLoadStatus::Changed) {
        // Neither a cut row nor rows of two versions of the file are listed; the cache
        // stays empty, so the next search reads the file again.
        result.Status = SearchPassStatus::Changed;
        return result;
      }
      if (!table) {
        table = ReadDbTable(file, static_cast<std::size_t>(std::max<qint64>(0, file.size())));
      }
      if (context.Cache != nullptr) context.Cache->Set(table);
    }
    if (context.Results != nullptr) {
      context.Results->AppendTableRows(table, matcher.MatchingRows(*table));
    }
  }
  file.close();
  result.UnselectRows = true;
  return result;
}

}  // namespace norvik
