// norvik-cli search: one new-search pass over the database, the matching rows on stdout.
#include <QFileInfo>

#include "cli/commands.h"
#include "db/dbfile.h"
#include "db/filecontrol.h"
#include "search/searchpass.h"

namespace norvik::cli {
namespace {

int UsageError(const QString& message) {
  Err(QStringLiteral("norvik-cli search: ") + message + QLatin1Char('\n') +
      CommandUsage(QStringLiteral("search")));
  return 2;
}

bool ParseMode(const QString& name, int& mode) {
  static const struct {
    const char* name;
    int mode;
  } kModes[] = {{"exact", kMatchExact}, {"prefix", kMatchPrefix},
                {"suffix", kMatchSuffix}, {"partial", kMatchPartial}};
  for (const auto& m : kModes) {
    if (name == QLatin1String(m.name)) {
      mode = m.mode;
      return true;
    }
  }
  return false;
}

bool ParseFields(const QString& list, std::array<bool, kDbFieldCount>& fields) {
  static const char* const kNames[kDbFieldCount] = {"title", "artist", "album", "comment",
                                                    "file"};
  fields.fill(false);
  const QStringList names = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (names.isEmpty()) return false;
  for (const QString& name : names) {
    bool known = false;
    for (int k = 0; k < kDbFieldCount; ++k) {
      if (name.trimmed() == QLatin1String(kNames[k])) {
        fields[k] = true;
        known = true;
      }
    }
    if (!known) return false;
  }
  return true;
}

}  // namespace

int RunSearch(const QStringList& args) {
  SearchCriteria criteria;
  QString dbPath;
  bool haveKeyword = false;
  bool optionsEnded = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args.at(i);
    if (!optionsEnded && arg.startsWith(QLatin1String("--"))) {
      if (arg == QLatin1String("--")) {
        optionsEnded = true;
        continue;
      }
      QString name = arg;
      QString value;
      bool hasValue = false;
      const qsizetype eq = arg.indexOf(QLatin1Char('='));
      if (eq > 0) {
        name = arg.left(eq);
        value = arg.mid(eq + 1);
        hasValue = true;
      }
      if (name == QLatin1String("--exact-compare") && !hasValue) {
        criteria.TextCompare = false;
        continue;
      }
      if (name != QLatin1String("--mode") && name != QLatin1String("--fields") &&
          name != QLatin1String("--db")) {
        return UsageError(QStringLiteral("unknown option '%1'").arg(arg));
      }
      if (!hasValue) {
        if (i + 1 >= args.size()) return UsageError(QStringLiteral("%1 needs a value").arg(name));
        value = args.at(++i);
      }
      if (name == QLatin1String("--mode")) {
        if (!ParseMode(value, criteria.MatchMode)) {
          return UsageError(QStringLiteral("unknown mode '%1'").arg(value));
        }
      } else if (name == QLatin1String("--fields")) {
        if (!ParseFields(value, criteria.Fields)) {
          return UsageError(QStringLiteral("bad field list '%1'").arg(value));
        }
      } else {
        dbPath = value;
      }
      continue;
    }
    if (haveKeyword) return UsageError(QStringLiteral("more than one keyword"));
    criteria.Keyword = arg;
    haveKeyword = true;
  }
  if (!haveKeyword) return UsageError(QStringLiteral("no keyword given"));

  if (dbPath.isEmpty()) dbPath = DatabasePath();
  if (!QFileInfo(dbPath).isFile()) {
    Err(QStringLiteral("norvik-cli search: database not found: %1\n").arg(dbPath));
    return 2;
  }

  DbCache cache;
  ResultListModel results;
  SearchContext context;
  context.DatabasePath = dbPath;
  context.Cache = &cache;
  context.Results = &results;
  const SearchPassResult pass = SearchDatabase(SearchMode::NewSearch, criteria, context);
  if (pass.Status != SearchPassStatus::Done) {
    Err(QStringLiteral("norvik-cli search: cannot read %1\n").arg(dbPath));
    return 2;
  }

  // Fields are written as the database holds them (a TAB inside a field after a
  // backslash, a line break as a space), so every output line is one row and splits back
  // into the same five fields.
  QString chunk;
  for (int row = 0; row < results.RowCount(); ++row) {
    DbFields fields = results.Fields(row);
    for (int k = 0; k < kDbFieldCount; ++k) {
      if (k > 0) chunk += QLatin1Char('\t');
      QString field = ReplaceLineBreaks(fields[k]);
      chunk += CleanField(field);
    }
    chunk += QLatin1Char('\n');
    if (chunk.size() >= 1 << 16) {
      Out(chunk);
      chunk.clear();
    }
  }
  if (!chunk.isEmpty()) Out(chunk);
  return 0;
}

}  // namespace norvik::cli
