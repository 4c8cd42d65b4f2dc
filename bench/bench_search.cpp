// Search benchmark: a cached new search and a narrow over 100,000 and 1,000,000 rows next to
// grep over the same file; a search of 100,000 matches until an offscreen result view has
// laid them out, next to the bare pass; the memory of a 1,000,000-row cache; the first search
// right after start over 1,000,000 rows, with the event loop's longest stall measured from
// inside by a timer; norvik-cli search as a whole process next to ripgrep.
//
//   bench_search [--rows-small N] [--rows-large N] [--repeat N] [--write-db FILE]
//   (--write-db: only write the large database to FILE, for runs by hand)
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <vector>

#include "db/cancelflag.h"
#include "search/dbcacheloader.h"
#include "search/dbtable.h"
#include "search/resultlistmodel.h"
#include "search/searchpass.h"
#include "support/dbgen.h"

namespace {

using norvik::DbCache;
using norvik::ResultListModel;
using norvik::SearchContext;
using norvik::SearchCriteria;
using norvik::SearchMode;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs setup (untimed) and body (timed) repeat times; the median in milliseconds.
double TimeMedian(int repeat, const std::function<void()>& setup, const std::function<void()>& body) {
  std::vector<double> times;
  for (int i = 0; i < repeat; ++i) {
    if (setup) setup();
    const auto t0 = Clock::now();
    body();
    times.push_back(Ms(Clock::now() - t0));
  }
  return Median(times);
}

// Resident set size in bytes, where the system tells it (Linux); 0 elsewhere.
qint64 ResidentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = statm.readAll().split(' ');
  if (parts.size() < 2) return 0;
  return parts[1].toLongLong() * 4096;
}

struct GrepRun {
  double ms = 0;
  QByteArray count;
};

GrepRun Grep(const QByteArray& keyword, const QString& file, const QString& locale, int repeat) {
  std::vector<double> times;
  GrepRun run;
  for (int i = 0; i < repeat; ++i) {
    QProcess p;
    if (!locale.isEmpty()) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("LC_ALL"), locale);
      p.setProcessEnvironment(env);
    }
    const auto t0 = Clock::now();
    p.start(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("-F"),
                                     QString::fromUtf8(keyword), file});
    p.waitForFinished(-1);
    times.push_back(Ms(Clock::now() - t0));
    run.count = p.readAllStandardOutput().trimmed();
  }
  run.ms = Median(times);
  return run;
}

class LaidOutView : public QTreeView {
 public:
  // Lets the pending events run (the posted layout and the paint that showing the view
  // asks for, as the event loop would after RunSearch) and forces any layout still due.
  void LayOut() {
    QCoreApplication::processEvents();
    executeDelayedItemsLayout();
  }
  void ForceLayout() { executeDelayedItemsLayout(); }
};

// Measures, from inside the event loop, the longest time between two runs of a 1 ms timer:
// how long the loop was kept from handling events (painting, input).
class LoopProbe {
 public:
  LoopProbe() {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    maxGap_ = 0;
    last_ = Clock::now();
    timer_.start();
  }
  double Stop() {
    Tick();
    timer_.stop();
    return maxGap_;
  }

 private:
  void Tick() {
    const auto now = Clock::now();
    maxGap_ = std::max(maxGap_, Ms(now - last_));
    last_ = now;
  }
  QTimer timer_;
  Clock::time_point last_;
  double maxGap_ = 0;
};

struct FirstSearch {
  double maxStallMs = 0;  // the event loop's longest stall
  double totalMs = 0;     // from start until the results are in the list
  int matches = 0;
};

// The first search right after start with the saved database reused, as the window runs
// it: at start the loader begins (how == 2), or nothing does and the pass reads the file on
// the user-interface thread in one thread as before (how == 0) or in parts (how == 1); the
// search is asked for at once, the list filled, the view shown.
FirstSearch RunFirstSearch(const QString& path, const SearchCriteria& criteria, int how) {
  DbCache cache;
  norvik::DbCacheLoader loader;
  ResultListModel model;
  QTreeView view;
  view.setUniformRowHeights(true);
  view.setRootIsDecorated(false);
  view.setModel(&model);
  view.resize(1200, 600);
  view.show();
  QCoreApplication::processEvents();
  LoopProbe probe;
  FirstSearch result;
  QEventLoop loop;
  const auto t0 = Clock::now();
  probe.Start();
  QTimer::singleShot(0, [&] {
    if (how == 2) loader.LoadFile(path);  // the window's start, the database reused
    QTimer::singleShot(0, [&] {           // the user's first search
      view.hide();
      model.Clear();
      SearchContext context;
      context.DatabasePath = path;
      context.Cache = &cache;
      context.Results = &model;
      if (how == 2) context.Loader = &loader;
      if (how == 0) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
          cache.Set(norvik::ReadDbTable(file, static_cast<std::size_t>(file.size())));
        }
      }
      norvik::SearchDatabase(SearchMode::NewSearch, criteria, context);
      view.show();
      result.totalMs = Ms(Clock::now() - t0);
      result.matches = model.RowCount();
      QTimer::singleShot(20, &loop, &QEventLoop::quit);  // the probe sees the loop go on
    });
  });
  loop.exec();
  result.maxStallMs = probe.Stop();
  return result;
}

struct ProcessRun {
  double ms = 0;
  QByteArray out;
};

// Runs a program repeat times with its output going nowhere; the median, and the output of
// one more run.
ProcessRun RunProcess(const QString& program, const QStringList& args, int repeat) {
  std::vector<double> times;
  for (int i = 0; i < repeat; ++i) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    const auto t0 = Clock::now();
    p.start(program, args);
    p.waitForFinished(-1);
    times.push_back(Ms(Clock::now() - t0));
  }
  ProcessRun run;
  run.ms = Median(times);
  QProcess p;
  p.start(program, args);
  p.waitForFinished(-1);
  run.out = p.readAllStandardOutput();
  return run;
}

struct Options {
  std::size_t small = 100000;
  std::size_t large = 1000000;
  int repeat = 7;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Options opt;
  const QStringList args = QCoreApplication::arguments();
  for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--rows-small")) opt.small = args[i + 1].toULongLong();
    if (args[i] == QLatin1String("--rows-large")) opt.large = args[i + 1].toULongLong();
    if (args[i] == QLatin1String("--repeat")) opt.repeat = std::max(1, args[i + 1].toInt());
    if (args[i] == QLatin1String("--write-db")) {
      norvik::bench::DbGenOptions gen;
      gen.Rows = opt.large;
      return norvik::bench::GenerateDb(args[i + 1], gen).Ok ? 0 : 1;
    }
  }
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  const QByteArray lcAll = qgetenv("LC_ALL");
  const QByteArray lang = qgetenv("LANG");
  std::printf("grep runs in the inherited locale (LC_ALL=%s LANG=%s) and in C.UTF-8\n",
              lcAll.isEmpty() ? "(unset)" : lcAll.constData(),
              lang.isEmpty() ? "(unset)" : lang.constData());

  SearchCriteria rare;  // partial, text comparison, the four tag fields
  rare.Keyword = QStringLiteral("sunrise");
  SearchCriteria common = rare;
  common.Keyword = QStringLiteral("karaoke");

  bool goalsMet = true;
  for (std::size_t rows : {opt.small, opt.large}) {
    const QString path = dir.filePath(QStringLiteral("mp3db_%1.txt").arg(rows));
    norvik::bench::DbGenOptions gen;
    gen.Rows = rows;
    const auto g0 = Clock::now();
    const norvik::bench::DbGenResult made = norvik::bench::GenerateDb(path, gen);
    if (!made.Ok) {
      std::printf("cannot write %s\n", qPrintable(path));
      return 1;
    }
    std::printf("\n== %zu rows: %.1f MB database, %zu rows hold '%s' (%.2f %%), %zu hold '%s' "
                "(generated in %.0f ms)\n",
                rows, made.Bytes / 1e6, made.RareRows, gen.RareKeyword.constData(),
                100.0 * double(made.RareRows) / double(rows), made.CommonRows,
                gen.CommonKeyword.constData(), Ms(Clock::now() - g0));

    DbCache cache;
    ResultListModel model;
    SearchContext context;
    context.DatabasePath = path;
    context.Cache = &cache;
    context.Results = &model;

    // First pass: reads and splits the file, folds every field, fills the cache.
    const qint64 rssBefore = ResidentBytes();
    const auto f0 = Clock::now();
    norvik::SearchDatabase(SearchMode::NewSearch, rare, context);
    const double firstMs = Ms(Clock::now() - f0);
    const qint64 rssAfter = ResidentBytes();
    std::printf("first pass from the file (fills the cache): %.1f ms, %d matches\n", firstMs,
                model.RowCount());
    const std::size_t cacheBytes = cache.Table()->MemoryBytes();
    const double cacheRatio = double(cacheBytes) / double(made.Bytes);
    std::printf("cache: %.1f MB in its buffers = %.2f x the file; resident set grew %.1f MB "
                "= %.2f x the file\n",
                cacheBytes / 1e6, cacheRatio, (rssAfter - rssBefore) / 1e6,
                double(rssAfter - rssBefore) / double(made.Bytes));
    if (rows == opt.large) {
      const bool ok = cacheRatio <= 3.0;
      goalsMet = goalsMet && ok;
      std::printf("  goal: cache memory <= 3 x file size: %s\n", ok ? "met" : "NOT met");
    }

    const double cachedMs = TimeMedian(
        opt.repeat, [&] { model.Clear(); },
        [&] { norvik::SearchDatabase(SearchMode::NewSearch, rare, context); });
    const int rareMatches = model.RowCount();
    std::printf("cached new search '%s': %.2f ms, %d matches\n", qPrintable(rare.Keyword),
                cachedMs, rareMatches);

    const double narrowMs = TimeMedian(
        opt.repeat,
        [&] {
          model.Clear();
          norvik::SearchDatabase(SearchMode::NewSearch, common, context);
        },
        [&] { norvik::SearchDatabase(SearchMode::Narrow, rare, context); });
    std::printf("narrow %d rows of '%s' by '%s': %.2f ms, %d rows left\n",
                static_cast<int>(made.CommonRows), qPrintable(common.Keyword),
                qPrintable(rare.Keyword), narrowMs, model.RowCount());

    const GrepRun grepEnv = Grep(gen.RareKeyword, path, QString(), 3);
    const GrepRun grepUtf8 = Grep(gen.RareKeyword, path, QStringLiteral("C.UTF-8"), 3);
    const double grepBest = std::min(grepEnv.ms, grepUtf8.ms);
    std::printf("grep -c -i -F %s: %.1f ms (inherited locale, count %s), %.1f ms (C.UTF-8, count "
                "%s)\n",
                gen.RareKeyword.constData(), grepEnv.ms, grepEnv.count.constData(), grepUtf8.ms,
                grepUtf8.count.constData());
    const double speedup = grepBest / cachedMs;
    const bool fastEnough = speedup >= 5.0;
    goalsMet = goalsMet && fastEnough;
    std::printf("  cached new search is %.1f x faster than the faster grep (goal >= 5): %s\n",
                speedup, fastEnough ? "met" : "NOT met");
    std::printf("  narrow pass is %.1f x faster than the faster grep\n", grepBest / narrowMs);

    if (rows != opt.large) continue;

    // 100,000 matches: the bare pass, then the same pass as the window runs it, until an
    // offscreen result view has laid out the rows and painted the visible ones.
    const double bareMs = TimeMedian(
        opt.repeat, [&] { model.Clear(); },
        [&] { norvik::SearchDatabase(SearchMode::NewSearch, common, context); });
    const int shownRows = model.RowCount();
    ResultListModel listModel;
    context.Results = &listModel;
    LaidOutView view;
    view.setUniformRowHeights(true);
    view.setRootIsDecorated(false);
    view.setItemsExpandable(false);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setModel(&listModel);
    view.resize(1200, 600);
    view.show();
    view.LayOut();
    // RunSearch as the window runs it: busy view hidden and unsorted, list emptied, the
    // pass, no row selected, the view shown again.
    const auto runSearch = [&] {
      view.hide();
      view.setSortingEnabled(false);
      listModel.Clear();
      const norvik::SearchPassResult r =
          norvik::SearchDatabase(SearchMode::NewSearch, common, context);
      if (r.UnselectRows) view.selectionModel()->clear();
      view.show();
    };
    // Until the view holds the rows and has laid them out (the paint it asks for not run).
    const double laidOutMs = TimeMedian(
        opt.repeat, [&] { QCoreApplication::processEvents(); },
        [&] {
          runSearch();
          view.ForceLayout();
        });
    // The layout took place: the scroll range covers every row.
    if (view.verticalScrollBar()->maximum() + view.verticalScrollBar()->pageStep() < shownRows) {
      std::printf("the view did not lay out its rows (scroll range %d)\n",
                  view.verticalScrollBar()->maximum());
      return 1;
    }
    // Until the view has also painted the visible rows, as the event loop does next.
    const double paintedMs = TimeMedian(
        opt.repeat, [&] { QCoreApplication::processEvents(); },
        [&] {
          runSearch();
          view.LayOut();
        });
    const double laidOutRatio = laidOutMs / bareMs;
    const bool shownOk = laidOutRatio <= 3.0;
    goalsMet = goalsMet && shownOk;
    std::printf("\n%d matches of '%s' in %zu rows (view %dx%d px, %d rows visible):\n"
                "  bare pass %.2f ms\n"
                "  RunSearch until the view holds and has laid out the rows %.2f ms = %.2f x "
                "(goal <= 3): %s\n"
                "  RunSearch until the visible rows are also painted %.2f ms = %.2f x\n",
                shownRows, qPrintable(common.Keyword), rows, view.width(), view.height(),
                view.viewport()->height() / std::max(1, view.sizeHintForRow(0)), bareMs,
                laidOutMs, laidOutRatio, shownOk ? "met" : "NOT met", paintedMs,
                paintedMs / bareMs);
    {
      const auto t0 = Clock::now();
      view.viewport()->repaint();
      const auto t1 = Clock::now();
      view.doItemsLayout();
      const auto t2 = Clock::now();
      std::printf("  of which Qt alone: one paint of the visible rows %.2f ms, one layout of all "
                  "rows %.2f ms\n", Ms(t1 - t0), Ms(t2 - t1));
    }
    context.Results = &model;
  }
  const QString largePath = dir.filePath(QStringLiteral("mp3db_%1.txt").arg(opt.large));
  SearchCriteria japanese = rare;
  japanese.Keyword = QStringLiteral("東京");

  // The first search right after start: before, the pass read the whole file on the
  // user-interface thread; now a background load is under way when the search comes.
  std::printf("\n== first search right after start over %zu rows, database reused "
              "(event loop probed by a 1 ms timer)\n", opt.large);
  const struct {
    int how;
    const char* what;
  } ways[] = {{0, "file read in the pass on one thread (as before)"},
              {1, "file read in the pass in parts (when no load was started)"},
              {2, "background load started at start, the pass waits for it"}};
  double loaderStall = 0;
  for (const auto& way : ways) {
    std::vector<double> stalls;
    std::vector<double> totals;
    int matches = 0;
    for (int i = 0; i < std::max(1, opt.repeat / 2); ++i) {
      const FirstSearch f = RunFirstSearch(largePath, rare, way.how);
      stalls.push_back(f.maxStallMs);
      totals.push_back(f.totalMs);
      matches = f.matches;
    }
    std::printf("  %s: event loop blocked at most %.1f ms, results after %.1f ms (%d matches)\n",
                way.what, Median(stalls), Median(totals), matches);
    if (way.how == 2) loaderStall = Median(stalls);
  }
  {
    const bool ok = loaderStall <= 100.0;
    goalsMet = goalsMet && ok;
    std::printf("  goal: event loop blocked at most 100 ms: %.1f ms, %s\n", loaderStall,
                ok ? "met" : "NOT met");
  }

  // norvik-cli search as a whole process, next to ripgrep on the same file and keyword.
  const QString cli = QCoreApplication::applicationDirPath() +
                      QStringLiteral("/../bin/norvik-cli") + QStringLiteral(NORVIK_EXECUTABLE_SUFFIX);
  const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
  std::printf("\n== norvik-cli search over %zu rows (whole process, output to the null device)\n",
              opt.large);
  if (!QFileInfo::exists(cli)) {
    std::printf("  %s not built: skipped\n", qPrintable(cli));
  } else {
    for (const char* keyword : {"love", "sunrise", "東京", "さくら"}) {
      const QString k = QString::fromUtf8(keyword);
      const ProcessRun mine = RunProcess(cli, {QStringLiteral("search"), k, QStringLiteral("--db"),
                                               largePath}, opt.repeat);
      const int rows = static_cast<int>(mine.out.count('\n'));
      if (rg.isEmpty()) {
        std::printf("  '%s': %.1f ms, %d rows; ripgrep (rg) not installed: anchor skipped\n",
                    keyword, mine.ms, rows);
        continue;
      }
      const ProcessRun theirs = RunProcess(
          rg, {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("-F"), k, largePath},
          opt.repeat);
      const double ratio = mine.ms / theirs.ms;
      // The goal is set for one ASCII and one Japanese keyword; the others are shown.
      const bool goal = std::strcmp(keyword, "love") == 0 || std::strcmp(keyword, "東京") == 0;
      const bool ok = ratio <= 2.0;
      if (goal) goalsMet = goalsMet && ok;
      std::printf("  '%s': norvik-cli %.1f ms (%d rows), rg -c -i -F %.1f ms (count %s) = %.2f x%s\n",
                  keyword, mine.ms, rows, theirs.ms, theirs.out.trimmed().constData(), ratio,
                  goal ? (ok ? " (goal <= 2: met)" : " (goal <= 2: NOT met)") : "");
    }
  }

  // The verdict is printed, not returned: scripts/bench goes on with the other benchmarks.
  std::printf("\nall goals %s\n", goalsMet ? "met" : "NOT met");
  return 0;
}
