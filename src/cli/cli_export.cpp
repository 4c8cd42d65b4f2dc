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
  settings.ItemNames.clear();
  settings.ItemChecks.clear();
  for (const QString& key : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString name = FieldNameOfKey(key.trimmed());
    if (name.isEmpty()) return false;
    settings.ItemNames.append(name);
    settings.ItemChecks.append(1);
  }
  return !settings.ItemNames.isEmpty();
}

}  // namespace

int RunExport(const QStringList& args) {
  CsvSettings settings = DefaultCsvSettings();
  bool header = true;
  bool force = false;
  QString dbPath;
  QString target;
  bool haveTarget = false;
  bool optionsEnded = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args.at(i);
    if (!optionsEnded && arg.startsWith(QLatin1String("--"))) {
      if (arg == QLatin1String("--")) {
        optionsEnded = true;
      } else if (arg == QLatin1String("--comma")) {
        settings.Separator = kCsvCommaSeparator;
      } else if (arg == QLatin1String("--no-quote")) {
        settings.Quote = 0;
      } else if (arg == QLatin1String("--no-header")) {
        header = false;
      } else if (arg == QLatin1String("--force")) {
        force = true;
      } else {
        QString name = arg;
        QString value;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq > 0) {
          name = arg.left(eq);
          value = arg.mid(eq + 1);
        }
        if (name != QLatin1String("--fields") && name != QLatin1String("--db"))
          return UsageError(QStringLiteral("unknown option '%1'").arg(arg));
        if (eq <= 0) {
          if (i + 1 >= args.size()) return UsageError(QStringLiteral("%1 needs a value").arg(name));
          value = args.at(++i);
        }
        if (name == QLatin1String("--fields")) {
          if (!ParseFields(value, settings))
            return UsageError(QStringLiteral("bad field list '%1'").arg(value));
        } else {
          dbPath = value;
        }
      }
      continue;
    }
    if (haveTarget) return UsageError(QStringLiteral("more than one output file"));
    target = arg;
    haveTarget = true;
  }
  if (!haveTarget || target.isEmpty()) return UsageError(QStringLiteral("no output file given"));

  if (dbPath.isEmpty()) dbPath = DatabasePath();
  QFile db(dbPath);
  if (!QFileInfo(dbPath).isFile()) {
    Err(QStringLiteral("norvik-cli export: database not found: %1\n").arg(dbPath));
    return 2;
  }
  if (!db.open(QIODevice::ReadOnly)) {
    // There, but refused (permissions, the disk): the system's cause.
    Err(QStringLiteral("norvik-cli export: cannot read %1: %2\n").arg(dbPath, db.errorString()));
    return 2;
  }

  const QFileInfo info(target);
  if (info.exists() && !force) {
    Err(QStringLiteral("norvik-cli export: %1 exists; --force replaces it\n").arg(target));
    return 1;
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
    return 1;
  }
  return 0;
}

}  // namespace norvik::cli
