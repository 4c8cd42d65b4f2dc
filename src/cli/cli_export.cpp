// norvik-cli export: the whole database as a CSV or tab-separated file, as the window's
// CSV書き出し writes it.
#include <QFile>
#include <QFileInfo>

#include "cli/commands.h"
#include "db/dbfile.h"
#include "db/filecontrol.h"
#include "export/csvwriter.h"
#include "search/dbtable.h"

namespace norvik::cli {
namespace {

// Parses the export options into CSV settings, opens the database, reads it into a table and
// writes that table to the target file. All arguments are checked before a file is touched, so a
// usage error leaves the disk alone. The exit status is 2 for bad usage or a missing database, 1
// when the target exists without --force or cannot be written, and 0 on success.
int UsageError(const QString& message) { return cli::UsageError(QStringLiteral("export"), message); }

// The keys of --fields and the export fields they stand for.
QString FieldNameOfKey(const QString& key) {
  if (key == QLatin1String("filename")) return csvfields::FileName();
  if (key == QLatin1String("title")) return csvfields::Title();
  if (key == QLatin1String("artist")) return csvfields::Artist();
  if (key == QLatin1String("album")) return csvfields::Album();
  if (key == QLatin1String("comment")) return csvfields::Comment();
  if (key == QLatin1String("path")) return csvfields::FullPath();
  return QString();
}

bool ParseFields(const QString& list, CsvSettings& settings) {
  // The list replaces the default columns instead of adding to them. ItemNames and ItemChecks are
  // parallel, so each key appends to both; the columns keep the order given, and a repeated key is
  // listed twice.
  settings.ItemNames.clear();
  settings.ItemChecks.clear();
  for (const QString& key : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString name = FieldNameOfKey(key.trimmed());
    if (name.isEmpty()) return false;
    settings.ItemNames.append(name);
    settings.ItemChecks.append(1);
  }
  // Empty parts are skipped, so "title,,artist" gives two columns, while "," gives none and is
  // refused here.
  return !settings.ItemNames.isEmpty();
}

}  // namespace

int RunExport(const CommandLine& line) {
  CsvSettings settings = DefaultCsvSettings();
  if (line.Has("--comma")) settings.Separator = kCsvCommaSeparator;
  if (line.Has("--no-quote")) settings.Quote = 0;
  const bool header = !line.Has("--no-header");
  const bool force = line.Has("--force");
  if (line.Has("--fields") && !ParseFields(line.Value("--fields"), settings))
    return UsageError(QStringLiteral("bad field list '%1'").arg(line.Value("--fields")));
  const QString target = line.Operands().first();
  if (target.isEmpty()) return UsageError(QStringLiteral("no output file given"));
  const QString dbPath = DatabaseToReadOf(line);
  QFile db(dbPath);
  if (!QFileInfo(dbPath).isFile()) {
    Err(QStringLiteral("norvik-cli export: database not found: %1\n").arg(dbPath));
    return kExitUsage;
  }
  if (!db.open(QIODevice::ReadOnly)) {
    // There, but refused (permissions, the disk): the system's cause.
    Err(QStringLiteral("norvik-cli export: cannot read %1: %2\n").arg(dbPath, db.errorString()));
    return kExitUsage;
  }

  const QFileInfo info(target);
  if (info.exists() && !force) {
    Err(QStringLiteral("norvik-cli export: %1 exists; --force replaces it\n").arg(target));
    return kExitFailed;
  }

  qint64 longLines = 0;
  const std::shared_ptr<const DbTable> table =
      ReadDbTable(db, static_cast<std::size_t>(db.size()), &longLines);
  if (longLines > 0) {
    Err(QStringLiteral("norvik-cli export: %1 line(s) of %2 longer than %3 MiB left out\n")
            .arg(longLines)
            .arg(dbPath)
            .arg(kMaxDbLineBytes >> 20));
  }
  const CsvWriteResult result = WriteCsvFile(target, settings, header, table.get());
  if (!result.Ok()) {
    Err(QStringLiteral("norvik-cli export: cannot write %1: %2; nothing was replaced\n")
            .arg(target, result.ErrorString));
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace norvik::cli
