// norvik-cli search: one new search over the database, the matching rows on stdout as they
// are found. The file is searched as it lies (streamsearch.h), without building a table; the
// rows are the ones the window's search lists.
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

#include "cli/commands.h"
#include "cli/filekind.h"
#include "db/dbfile.h"
#include "player/m3u8.h"
#include "search/dbtable.h"
#include "search/streamsearch.h"

namespace norvik::cli {
namespace {

int UsageError(const QString& message) { return cli::UsageError(QStringLiteral("search"), message); }

bool ParseMode(const QString& name, MatchMode& mode) {
  static const struct {
    const char* name;
    MatchMode mode;
  } kModes[] = {{"exact", MatchMode::Exact}, {"prefix", MatchMode::Prefix},
                {"suffix", MatchMode::Suffix}, {"partial", MatchMode::Partial}};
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

// The keywords of a keyword file: one a line, UTF-8 on every platform (a keyword file is
// typed, not made by the program); a CR before the LF and a byte-order mark at the start are
// not part of it. False (said on standard error) when it cannot be read.
bool ReadKeywordFile(const QString& path, QStringList& keywords) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Err(QStringLiteral("norvik-cli search: cannot read %1: %2\n").arg(path, file.errorString()));
    return false;
  }
  QByteArray text = file.readAll();
  if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
  if (text.endsWith('\n')) text.chop(1);
  keywords.clear();
  if (text.isEmpty()) return true;
  for (QByteArray keywordLine : text.split('\n')) {
    if (keywordLine.endsWith('\r')) keywordLine.chop(1);
    keywords << QString::fromUtf8(keywordLine);
  }
  return true;
}

// Whether the database at dbPath can be searched; why not on standard error. Only a regular
// file is read: a folder cannot be, and a FIFO would block.
bool CanSearch(const QString& dbPath) {
  const QString kind = NonRegularFileKind(dbPath);
  if (!kind.isEmpty()) {
    Err(QStringLiteral("norvik-cli search: %1 is %2, not a database file\n").arg(dbPath, kind));
    return false;
  }
  if (!QFileInfo(dbPath).isFile()) {
    Err(QStringLiteral("norvik-cli search: database not found: %1\n").arg(dbPath));
    return false;
  }
  if (QFile probe(dbPath); !probe.open(QIODevice::ReadOnly)) {
    // There, but refused (permissions, the disk): the system's cause.
    Err(QStringLiteral("norvik-cli search: cannot read %1: %2\n").arg(dbPath, probe.errorString()));
    return false;
  }
  return true;
}

// Matching database lines on standard output as they are, or with m3u8 each row as its
// playlist entry: "Artist - Title" and the path, UTF-8.
void WriteRows(QByteArrayView lines, bool m3u8) {
  if (!m3u8) {
    std::fwrite(lines.data(), 1, static_cast<size_t>(lines.size()), stdout);
    return;
  }
  QByteArray out;
  DbFieldViews views;
  DbFieldsUtf8 storage;
  while (!lines.isEmpty()) {
    qsizetype end = lines.indexOf('\n');
    if (end < 0) end = lines.size();
    QByteArrayView row = lines.first(end);
    lines = lines.sliced(std::min(end + 1, lines.size()));
    if (row.endsWith('\r')) row.chop(1);
    if (row.isEmpty() || !SplitDbLine(row, views, storage, nullptr)) continue;
    out += M3u8Entry({TextOfUtf8Field(views[kDbPath]),
                      PlaylistEntryTitle(TextOfUtf8Field(views[kDbArtist]),
                                         TextOfUtf8Field(views[kDbTitle]))});
  }
  std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
}

}  // namespace

int RunSearch(const CommandLine& line) {
  SearchCriteria criteria;
  const QString keywordsPath = line.Value("--keywords");
  const bool haveKeyword = !line.Operands().isEmpty();
  if (haveKeyword) criteria.Keyword = line.Operands().first();
  criteria.CompareFolded = !line.Has("--exact-compare");
  if (line.Has("--mode") && !ParseMode(line.Value("--mode"), criteria.Match))
    return UsageError(QStringLiteral("unknown mode '%1'").arg(line.Value("--mode")));
  if (line.Has("--fields") && !ParseFields(line.Value("--fields"), criteria.Fields))
    return UsageError(QStringLiteral("bad field list '%1'").arg(line.Value("--fields")));
  if (haveKeyword && line.Has("--keywords"))
    return UsageError(QStringLiteral("a keyword and --keywords together"));
  if (!haveKeyword && !line.Has("--keywords")) return UsageError(QStringLiteral("no keyword given"));
  QStringList keywords{criteria.Keyword};
  if (!keywordsPath.isEmpty() && !ReadKeywordFile(keywordsPath, keywords)) return kExitUsage;
  const QString dbPath = DatabaseToReadOf(line);
  if (!CanSearch(dbPath)) return kExitUsage;

  // Every output line is one row: the fields as the database holds them (a TAB inside a
  // field after a backslash), so it splits back into the same five fields. With a keyword
  // file, each keyword's rows end with an empty line (a row is never empty).
  // With --m3u8 the rows are printed as one M3U8 playlist instead.
  const bool m3u8 = line.Has("--m3u8");
  if (m3u8) std::fputs(kM3u8Header, stdout);
  std::atomic<qint64> longLines{0};
  StreamSearchOptions options;
  options.LongLines = &longLines;
  for (const QString& keyword : keywords) {
    criteria.Keyword = keyword;
    const StreamSearchResult result = StreamSearchFile(
        dbPath, criteria, [m3u8](QByteArrayView lines) { WriteRows(lines, m3u8); }, options);
    if (result == StreamSearchResult::NotRead) {
      Err(QStringLiteral("norvik-cli search: cannot read %1\n").arg(dbPath));
      return kExitUsage;
    }
    if (result == StreamSearchResult::Changed) {
      std::fflush(stdout);
      Err(QStringLiteral("norvik-cli search: %1 shrank or was written to while it was read; "
                         "the rows printed are whole lines read before that\n")
              .arg(dbPath));
      return kExitFailed;
    }
    if (!keywordsPath.isEmpty() && !m3u8) std::fputc('\n', stdout);
    options.LongLines = nullptr;  // the file's long lines are counted once, not per keyword
  }
  if (longLines > 0) {
    std::fflush(stdout);
    Err(QStringLiteral("norvik-cli search: %1 line(s) of %2 longer than %3 MiB left out\n")
            .arg(longLines.load())
            .arg(dbPath)
            .arg(kMaxDbLineBytes >> 20));
  }
  return kExitOk;
}

}  // namespace norvik::cli
