// Export benchmark: the CSV export of a cached database of 1,000,000 rows with the dialog's
// load state (all six fields, quoted, TAB, header) next to cp of the database file, in the
// same run; the memory the export takes on top of the cache, next to the cache's own.
//
//   bench_export [--rows N] [--repeat N]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "export/csvwriter.h"
#include "search/dbtable.h"
#include "support/dbgen.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A field of /proc/self/status in bytes (VmRSS, VmHWM); 0 where the system does not tell.
qint64 StatusBytes(const char* key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(key)) {
      const QByteArray rest = line.mid(static_cast<qsizetype>(qstrlen(key))).trimmed();
      const QByteArray kb = rest.split(' ').value(0);
      return kb.toLongLong() * 1024;
    }
  }
  return 0;
}

// Starts the peak resident set (VmHWM) again from the current one; false where it cannot.
bool ResetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// A device that takes every byte and keeps none: the formatting alone.
class NullDevice final : public QIODevice {
 public:
  NullDevice() { open(QIODevice::WriteOnly); }
  qint64 bytes = 0;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char*, qint64 len) override {
    bytes += len;
    return len;
  }
};

double Mb(qint64 bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::size_t rows = 1000000;
  int repeat = 3;
  const QStringList args = QCoreApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--rows") && i + 1 < args.size()) {
      rows = args[++i].toULongLong();
    } else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size()) {
      repeat = std::max(1, args[++i].toInt());
    }
    // Other options belong to the other benchmarks that scripts/bench runs with the same line.
  }

  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  const QString db = dir.filePath(QStringLiteral("mp3db.txt"));
  const QString copy = dir.filePath(QStringLiteral("copy.txt"));
  const QString out = dir.filePath(QStringLiteral("export.csv"));
  norvik::bench::DbGenOptions options;
  options.Rows = rows;
  const norvik::bench::DbGenResult gen = norvik::bench::GenerateDb(db, options);
  if (!gen.Ok) {
    std::printf("cannot write %s\n", qPrintable(db));
    return 1;
  }

  // The cache, as the first search fills it.
  const qint64 rssBeforeCache = StatusBytes("VmRSS:");
  norvik::DbCache cache;
  {
    QFile f(db);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    cache.Set(norvik::ReadDbTable(f, static_cast<std::size_t>(f.size())));
  }
  const std::shared_ptr<const norvik::DbTable> table = cache.Table();
  const qint64 cacheBytes = static_cast<qint64>(table->MemoryBytes());
  const qint64 rssWithCache = StatusBytes("VmRSS:");
  std::printf("%zu rows: database %.1f MB; cache %.1f MB in its buffers (resident set grew "
              "%.1f MB)\n",
              table->RowCount(), Mb(gen.Bytes), Mb(cacheBytes), Mb(rssWithCache - rssBeforeCache));

  // cp of the database file: a plain copy (no reflink), the target removed before each run.
  std::vector<double> cpTimes;
  for (int i = 0; i < repeat; ++i) {
    QFile::remove(copy);
    QProcess cp;
    const auto t0 = Clock::now();
    cp.start(QStringLiteral("cp"), {QStringLiteral("--reflink=never"), db, copy});
    if (!cp.waitForFinished(600000) || cp.exitCode() != 0) {
      std::printf("cp failed: %s\n", cp.readAllStandardError().constData());
      return 1;
    }
    cpTimes.push_back(Ms(Clock::now() - t0));
  }
  const double cpMs = Median(cpTimes);

  // The same copy made as durable as the export (QSaveFile syncs the file before it replaces
  // the target): cp, then sync of the copy.
  std::vector<double> cpSyncTimes;
  for (int i = 0; i < repeat; ++i) {
    QFile::remove(copy);
    const auto t0 = Clock::now();
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("--reflink=never"), db, copy});
    QProcess sync;
    if (!cp.waitForFinished(600000) || cp.exitCode() != 0) return 1;
    sync.start(QStringLiteral("sync"), {copy});
    if (!sync.waitForFinished(600000) || sync.exitCode() != 0) return 1;
    cpSyncTimes.push_back(Ms(Clock::now() - t0));
  }
  const double cpSyncMs = Median(cpSyncTimes);

  // The export with the dialog's load state, the target removed before each run.
  const norvik::CsvSettings settings = norvik::DefaultCsvSettings();
  std::vector<double> exportTimes;
  qint64 peakExtra = 0;
  bool peakKnown = true;
  for (int i = 0; i < repeat; ++i) {
    QFile::remove(out);
    peakKnown = ResetPeak() && peakKnown;
    const qint64 rssBefore = StatusBytes("VmRSS:");
    const auto t0 = Clock::now();
    const norvik::CsvWriteResult r = norvik::WriteCsvFile(out, settings, true, table.get());
    exportTimes.push_back(Ms(Clock::now() - t0));
    peakExtra = std::max(peakExtra, StatusBytes("VmHWM:") - rssBefore);
    if (!r.Ok() || r.Rows != table->RowCount()) {
      std::printf("export failed: %s\n", qPrintable(r.ErrorString));
      return 1;
    }
  }
  const double exportMs = Median(exportTimes);
  std::vector<double> formatTimes;
  for (int i = 0; i < repeat; ++i) {
    NullDevice null;
    const auto t0 = Clock::now();
    norvik::WriteCsv(null, settings, true, table.get());
    formatTimes.push_back(Ms(Clock::now() - t0));
  }
  const double formatMs = Median(formatTimes);
  // The lines written to a plain file, without the sync: what cp does.
  std::vector<double> plainTimes;
  for (int i = 0; i < repeat; ++i) {
    QFile::remove(out);
    QFile plain(out);
    if (!plain.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return 1;
    const auto t0 = Clock::now();
    norvik::WriteCsv(plain, settings, true, table.get());
    plain.close();
    plainTimes.push_back(Ms(Clock::now() - t0));
  }
  const double plainMs = Median(plainTimes);
  const qint64 outBytes = QFileInfo(out).size();

  std::printf("cp --reflink=never of the database (%.1f MB): %.1f ms (median of %d)\n",
              Mb(gen.Bytes), cpMs, repeat);
  std::printf("export, default settings (%.1f MB written, %.2f x the database): %.1f ms (median of "
              "%d), %.0f MB/s\n",
              Mb(outBytes), static_cast<double>(outBytes) / static_cast<double>(gen.Bytes),
              exportMs, repeat, Mb(outBytes) / (exportMs / 1000.0));
  std::printf("  of which the lines alone (formatted to a null device): %.1f ms\n", formatMs);
  std::printf("  the same lines to a plain file without the sync (as cp writes): %.1f ms = "
              "%.2f x cp\n",
              plainMs, plainMs / cpMs);
  std::printf("  cp followed by sync of the copy (as durable as the export): %.1f ms; export / that "
              "= %.2f\n",
              cpSyncMs, exportMs / cpSyncMs);
  const double ratio = exportMs / cpMs;
  const bool timeOk = ratio <= 3.0;
  std::printf("  export / cp = %.2f (goal <= 3): %s%s\n", ratio, timeOk ? "met" : "NOT met",
              timeOk ? ""
                     : " (the export syncs its file before it replaces the target; cp does not)");
  bool memoryOk = true;
  if (peakKnown) {
    memoryOk = peakExtra <= cacheBytes;
    std::printf("  peak memory of the export above the cache: %.1f MB, the cache's own %.1f MB "
                "(goal: not above it): %s\n",
                Mb(peakExtra), Mb(cacheBytes), memoryOk ? "met" : "NOT met");
  } else {
    std::printf("  peak memory: the system does not report it here\n");
  }
  // The verdict is printed, not returned: scripts/bench goes on with the other benchmarks.
  std::printf("\nall goals %s\n", timeOk && memoryOk ? "met" : "NOT met");
  return 0;
}
