// Search benchmark: a cached new search and a narrow over 100,000 and 1,000,000 rows next to
// grep over the same file; a search of 100,000 matches until an offscreen result view has
// laid them out, next to the bare pass; the memory of a 1,000,000-row cache; the first search
// right after start over 1,000,000 rows, with the event loop's longest stall measured from
// inside by a timer; norvik-cli search as a whole process next to ripgrep.
//
//   bench_search [--rows-small N] [--rows-large N] [--repeat N] [--write-db FILE]
//   (--write-db: only write the large database to FILE, for runs by hand; --repeat: at
//   least 5)
//
// Every figure is the median of interleaved runs (each round runs every piece it is
// compared with once), printed with the fastest and the slowest run: the machine may be
// shared, and the spread tells how much a figure says.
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
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

#include "search/dbcacheloader.h"
#include "search/dbtable.h"
#include "search/resultlistmodel.h"
#include "search/searchpass.h"
#include "search/textfold.h"
#include "support/dbgen.h"

namespace {

using norvik::DbCache;
using norvik::ResultListModel;
using norvik::SearchContext;
using norvik::SearchCriteria;
using norvik::SearchMode;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A figure over interleaved runs: the median, with the fastest and the slowest run.
struct Spread {
  double median = 0;
  double min = 0;
  double max = 0;
};

Spread SpreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = v[v.size() / 2];
  s.min = v.front();
  s.max = v.back();
  return s;
}

// "12.34 ms (11.90-13.02)": the median and the range of the runs.
QByteArray Ms(const Spread& s) {
  return QByteArray::number(s.median, 'f', 2) + " ms (" + QByteArray::number(s.min, 'f', 2) +
         "-" + QByteArray::number(s.max, 'f', 2) + ")";
}

// One timed piece of an interleaved measurement: setup (untimed), then body (timed).
struct Timed {
  std::function<void()> setup;
  std::function<void()> body;
};

// Runs every piece once per round, repeat rounds, so that a change in the machine's load
// falls on all of them alike; each piece's spread in milliseconds.
std::vector<Spread> Interleaved(int repeat, const std::vector<Timed>& pieces) {
  std::vector<std::vector<double>> times(pieces.size());
  for (int r = 0; r < repeat; ++r) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].setup) pieces[i].setup();
      const auto t0 = Clock::now();
      pieces[i].body();
      times[i].push_back(Ms(Clock::now() - t0));
    }
  }
  std::vector<Spread> spreads;
  for (auto& t : times) spreads.push_back(SpreadOf(std::move(t)));
  return spreads;
}

// Resident set size in bytes, where the system tells it (Linux); 0 elsewhere.
qint64 ResidentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = statm.readAll().split(' ');
  if (parts.size() < 2) return 0;
  return parts[1].toLongLong() * 4096;
}

// grep -c -i -F keyword file, in locale (the inherited one when empty); its count.
QByteArray Grep(const QByteArray& keyword, const QString& file, const QString& locale) {
  QProcess p;
  if (!locale.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    p.setProcessEnvironment(env);
  }
  p.start(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("-F"),
                                   QString::fromUtf8(keyword), file});
  p.waitForFinished(-1);
  return p.readAllStandardOutput().trimmed();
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

// Runs a program with its standard output written to outFile, as a user's redirection
// would; waits for it.
void RunToFile(const QString& program, const QStringList& args, const QString& outFile) {
  QProcess p;
  p.setStandardOutputFile(outFile, QIODevice::Truncate);
  p.start(program, args);
  p.waitForFinished(-1);
}

// The anonymous memory a process holds now (RssAnon), where the system tells it (Linux); -1
// elsewhere.
qint64 AnonymousBytes(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("RssAnon:"))
      return line.mid(8).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return -1;
}

struct BlockedRun {
  qint64 peakAnonymous = -1;  // the most anonymous memory seen, blocked and while drained
  qint64 outputBytes = 0;
};

// Runs the program with its standard output a pipe nobody reads: its anonymous memory is
// sampled until it has stayed the same for half a second (the program waits on the pipe),
// then the pipe is drained in small reads, sampling on.
BlockedRun RunWithOutputBlocked(const QString& program, const QStringList& args) {
  BlockedRun run;
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted()) return run;
  const qint64 pid = p.processId();
  qint64 last = -2;
  auto stableSince = Clock::now();
  const auto started = Clock::now();
  while (p.state() == QProcess::Running && Ms(Clock::now() - stableSince) < 500 &&
         Ms(Clock::now() - started) < 20000) {
    const qint64 now = AnonymousBytes(pid);
    run.peakAnonymous = std::max(run.peakAnonymous, now);
    if (now != last) {
      last = now;
      stableSince = Clock::now();
    }
    QThread::msleep(5);
  }
  while (p.state() == QProcess::Running) {
    p.waitForReadyRead(100);
    run.outputBytes += p.readAllStandardOutput().size();
    run.peakAnonymous = std::max(run.peakAnonymous, AnonymousBytes(pid));
  }
  run.outputBytes += p.readAllStandardOutput().size();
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
    if (args[i] == QLatin1String("--repeat")) opt.repeat = std::max(5, args[i + 1].toInt());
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

    // The cached search, the narrow and grep in both locales, interleaved.
    int rareMatches = 0;
    int narrowLeft = 0;
    const QStringList grepArgs{QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("-F"),
                               QString::fromUtf8(gen.RareKeyword), path};
    const auto grepIn = [&](const QString& locale) {
      return [&, locale] {
        QProcess p;
        if (!locale.isEmpty()) {
          QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
          env.insert(QStringLiteral("LC_ALL"), locale);
          p.setProcessEnvironment(env);
        }
        // (Its count into a pipe: writing to the null device, grep stops at the first match.)
        p.start(QStringLiteral("grep"), grepArgs);
        p.waitForFinished(-1);
        p.readAllStandardOutput();
      };
    };
    const std::vector<Spread> first = Interleaved(
        opt.repeat,
        {{[&] { model.Clear(); },
          [&] {
            norvik::SearchDatabase(SearchMode::NewSearch, rare, context);
            rareMatches = model.RowCount();
          }},
         {[&] {
            model.Clear();
            norvik::SearchDatabase(SearchMode::NewSearch, common, context);
          },
          [&] {
            norvik::SearchDatabase(SearchMode::Narrow, rare, context);
            narrowLeft = model.RowCount();
          }},
         {nullptr, grepIn(QString())},
         {nullptr, grepIn(QStringLiteral("C.UTF-8"))}});
    const Spread& cached = first[0];
    const Spread& narrow = first[1];
    std::printf("cached new search '%s': %s, %d matches\n", qPrintable(rare.Keyword),
                Ms(cached).constData(), rareMatches);
    std::printf("narrow %d rows of '%s' by '%s': %s, %d rows left\n",
                static_cast<int>(made.CommonRows), qPrintable(common.Keyword),
                qPrintable(rare.Keyword), Ms(narrow).constData(), narrowLeft);
    std::printf("grep -c -i -F %s: %s (inherited locale, count %s), %s (C.UTF-8, count %s)\n",
                gen.RareKeyword.constData(), Ms(first[2]).constData(),
                Grep(gen.RareKeyword, path, QString()).constData(), Ms(first[3]).constData(),
                Grep(gen.RareKeyword, path, QStringLiteral("C.UTF-8")).constData());
    const double grepBest = std::min(first[2].median, first[3].median);
    const double speedup = grepBest / cached.median;
    const bool fastEnough = speedup >= 5.0;
    goalsMet = goalsMet && fastEnough;
    std::printf("  cached new search is %.1f x faster than the faster grep (goal >= 5): %s\n",
                speedup, fastEnough ? "met" : "NOT met");
    std::printf("  narrow pass is %.1f x faster than the faster grep\n", grepBest / narrow.median);

    if (rows != opt.large) continue;

    // 100,000 matches: the bare pass, then the same pass as the window runs it, until an
    // offscreen result view has laid out the rows and painted the visible ones.
    model.Clear();
    norvik::SearchDatabase(SearchMode::NewSearch, common, context);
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
    // The bare pass; until the view holds the rows and has laid them out (the paint it
    // asks for not run); until the view has also painted the visible rows, as the event
    // loop does next. Interleaved.
    const std::vector<Spread> shown = Interleaved(
        opt.repeat,
        {{[&] {
            context.Results = &model;
            model.Clear();
          },
          [&] { norvik::SearchDatabase(SearchMode::NewSearch, common, context); }},
         {[&] {
            context.Results = &listModel;
            QCoreApplication::processEvents();
          },
          [&] {
            runSearch();
            view.ForceLayout();
          }},
         {[&] {
            context.Results = &listModel;
            QCoreApplication::processEvents();
          },
          [&] {
            runSearch();
            view.LayOut();
          }}});
    // The layout took place: the scroll range covers every row.
    if (view.verticalScrollBar()->maximum() + view.verticalScrollBar()->pageStep() < shownRows) {
      std::printf("the view did not lay out its rows (scroll range %d)\n",
                  view.verticalScrollBar()->maximum());
      return 1;
    }
    const double bareMs = shown[0].median;
    const double laidOutMs = shown[1].median;
    const double paintedMs = shown[2].median;
    const double laidOutRatio = laidOutMs / bareMs;
    const bool shownOk = laidOutRatio <= 3.0;
    goalsMet = goalsMet && shownOk;
    std::printf("\n%d matches of '%s' in %zu rows (view %dx%d px, %d rows visible):\n"
                "  bare pass %s\n"
                "  RunSearch until the view holds and has laid out the rows %s = %.2f x "
                "(goal <= 3): %s\n"
                "  RunSearch until the visible rows are also painted %s = %.2f x\n",
                shownRows, qPrintable(common.Keyword), rows, view.width(), view.height(),
                view.viewport()->height() / std::max(1, view.sizeHintForRow(0)),
                Ms(shown[0]).constData(), Ms(shown[1]).constData(), laidOutRatio,
                shownOk ? "met" : "NOT met", Ms(shown[2]).constData(), paintedMs / bareMs);
    {
      const std::vector<Spread> qt = Interleaved(
          opt.repeat, {{nullptr, [&] { view.viewport()->repaint(); }},
                       {nullptr, [&] { view.doItemsLayout(); }}});
      std::printf("  of which Qt alone: one paint of the visible rows %s, one layout of all "
                  "rows %s\n", Ms(qt[0]).constData(), Ms(qt[1]).constData());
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
  std::vector<std::vector<double>> stalls(std::size(ways));
  std::vector<std::vector<double>> totals(std::size(ways));
  std::vector<int> matches(std::size(ways));
  for (int r = 0; r < opt.repeat; ++r) {
    for (std::size_t w = 0; w < std::size(ways); ++w) {
      const FirstSearch f = RunFirstSearch(largePath, rare, ways[w].how);
      stalls[w].push_back(f.maxStallMs);
      totals[w].push_back(f.totalMs);
      matches[w] = f.matches;
    }
  }
  double loaderStall = 0;
  for (std::size_t w = 0; w < std::size(ways); ++w) {
    const Spread stall = SpreadOf(stalls[w]);
    std::printf("  %s: event loop blocked at most %s, results after %s (%d matches)\n",
                ways[w].what, Ms(stall).constData(), Ms(SpreadOf(totals[w])).constData(),
                matches[w]);
    if (ways[w].how == 2) loaderStall = stall.median;
  }
  {
    const bool ok = loaderStall <= 100.0;
    goalsMet = goalsMet && ok;
    std::printf("  goal: event loop blocked at most 100 ms: %.1f ms, %s\n", loaderStall,
                ok ? "met" : "NOT met");
  }

  // norvik-cli search as a whole process, next to ripgrep on the same file and keyword,
  // both writing their lines to a file.
  const QString cli = QCoreApplication::applicationDirPath() +
                      QStringLiteral("/../bin/norvik-cli") + QStringLiteral(NORVIK_EXECUTABLE_SUFFIX);
  const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
  // ASCII of 3 to 15 letters with matches and without, Japanese, full width, mixed.
  const char* const keywords[] = {
      "love", "sunrise", "karaoke", "xylophone", "paradisex", "zqx", "midnight express",
      "東京", "さくら", "メロディ", "ＬＯＶＥ", "ｶﾗｵｹ", "love 東京", "Ｌove",
  };
  const QString smallPath = dir.filePath(QStringLiteral("mp3db_%1.txt").arg(opt.small));
  const QString mineOut = dir.filePath(QStringLiteral("norvik.out"));
  const QString theirsOut = dir.filePath(QStringLiteral("rg.out"));
  for (const auto& [rows, path, limit] :
       {std::tuple{opt.small, smallPath, 1.5}, std::tuple{opt.large, largePath, 1.3}}) {
    const QString dbPath = path;  // captured below (clang 14 cannot capture a binding)
    std::printf("\n== norvik-cli search over %zu rows against rg -i -F, both writing their "
                "lines to a file (whole processes; %d interleaved rounds)\n",
                rows, opt.repeat);
    if (!QFileInfo::exists(cli)) {
      std::printf("  %s not built: skipped\n", qPrintable(cli));
      break;
    }
    if (rg.isEmpty()) std::printf("  ripgrep (rg) not installed: norvik-cli alone\n");
    if (rows == opt.small && !rg.isEmpty()) {
      // What every search costs before it reads a line, next to ripgrep's own start-up: at
      // this size most of a search is its start-up.
      const QString empty = dir.filePath(QStringLiteral("empty.txt"));
      QFile(empty).open(QIODevice::WriteOnly);
      const std::vector<Spread> t = Interleaved(
          opt.repeat,
          {{nullptr, [&] { RunToFile(cli, {QStringLiteral("search"), QStringLiteral("--db"), empty,
                                           QStringLiteral("love")}, mineOut); }},
           {nullptr, [&] { RunToFile(rg, {QStringLiteral("--version")}, theirsOut); }}});
      std::printf("  start-up: norvik-cli search over an empty database %s, rg --version %s\n",
                  Ms(t[0]).constData(), Ms(t[1]).constData());
    }
    const auto lines = [](const QString& file) {
      QFile f(file);
      return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : -1;
    };
    for (const char* keyword : keywords) {
      const QString k = QString::fromUtf8(keyword);
      const QStringList mine{QStringLiteral("search"), QStringLiteral("--db"), dbPath,
                             QStringLiteral("--"), k};
      // ripgrep writes the same lines for the keyword, or (where ripgrep does not fold width,
      // as for ＬＯＶＥ) for the keyword folded: the anchor writes what the search writes.
      QString theirsKeyword = k;
      if (!rg.isEmpty()) {
        RunToFile(cli, mine, mineOut);
        RunToFile(rg, {QStringLiteral("-i"), QStringLiteral("-F"), QStringLiteral("--"), k, dbPath},
                  theirsOut);
        if (lines(theirsOut) != lines(mineOut)) theirsKeyword = norvik::FoldText(k);
      }
      std::vector<Timed> pieces{{nullptr, [&] { RunToFile(cli, mine, mineOut); }}};
      if (!rg.isEmpty()) {
        pieces.push_back({nullptr, [&] {
                            RunToFile(rg, {QStringLiteral("-i"), QStringLiteral("-F"),
                                           QStringLiteral("--"), theirsKeyword, dbPath},
                                      theirsOut);
                          }});
      }
      const std::vector<Spread> t = Interleaved(opt.repeat, pieces);
      if (rg.isEmpty()) {
        std::printf("  '%s': %s, %lld rows\n", keyword, Ms(t[0]).constData(),
                    static_cast<long long>(lines(mineOut)));
        continue;
      }
      const double ratio = t[0].median / t[1].median;
      const bool ok = ratio <= limit;
      goalsMet = goalsMet && ok;
      const QByteArray given =
          theirsKeyword == k ? QByteArray() : " for '" + theirsKeyword.toUtf8() + "'";
      std::printf("  '%s': norvik-cli %s, %lld rows; rg%s %s, %lld lines; %.2f x "
                  "(goal <= %.1f: %s)\n",
                  keyword, Ms(t[0]).constData(), static_cast<long long>(lines(mineOut)),
                  given.constData(), Ms(t[1]).constData(),
                  static_cast<long long>(lines(theirsOut)), ratio, limit, ok ? "met" : "NOT met");
    }
  }
  std::printf("  (norvik-cli finds more rows where folding makes other forms equal: width, "
              "kana)\n");

  // A search whose every row matches, its output pipe unread: the rows wait in the pipe and
  // the parts ahead of it, whatever the file's size.
  std::printf("\n== norvik-cli search with its output blocked (every row matches; anonymous "
              "memory, the file's pages not counted)\n");
  if (QFileInfo::exists(cli)) {
    const QString hugePath = dir.filePath(QStringLiteral("mp3db_huge.txt"));
    norvik::bench::DbGenOptions gen;
    gen.Rows = opt.large * 3;
    const bool haveHuge = norvik::bench::GenerateDb(hugePath, gen).Ok;
    for (const auto& [rows, dbPath] :
         {std::pair{opt.small, smallPath}, std::pair{opt.large, largePath},
          std::pair{opt.large * 3, haveHuge ? hugePath : QString()}}) {
      if (dbPath.isEmpty()) continue;
      std::vector<double> peaks;
      qint64 bytes = 0;
      for (int r = 0; r < 5; ++r) {
        const BlockedRun run = RunWithOutputBlocked(
            cli, {QStringLiteral("search"), QStringLiteral("--db"), dbPath, QString()});
        peaks.push_back(double(run.peakAnonymous) / 1e6);
        bytes = run.outputBytes;
      }
      const Spread peak = SpreadOf(peaks);
      if (peak.max < 0) {
        std::printf("  %zu rows: the system does not tell a process's anonymous memory\n", rows);
        continue;
      }
      const bool ok = peak.max <= 32.0;
      goalsMet = goalsMet && ok;
      std::printf("  %zu rows (%.0f MB of output): at most %.1f MB anonymous memory (median of "
                  "5 runs; %.1f-%.1f) (goal <= 32 MB in every run: %s)\n",
                  rows, double(bytes) / 1e6, peak.median, peak.min, peak.max,
                  ok ? "met" : "NOT met");
    }
    QFile::remove(hugePath);
  }
  std::printf("\nThe machine may be shared with other work: the ranges show how far a figure "
              "moved between rounds.\n");

  // The verdict is printed, not returned: scripts/bench goes on with the other benchmarks.
  std::printf("\nall goals %s\n", goalsMet ? "met" : "NOT met");
  return 0;
}
