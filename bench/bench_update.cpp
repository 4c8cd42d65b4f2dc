// The update against a full build of the same tree, in one run.
//
//   bench_update [N] [--runs R] [--share-files M] [--dir DIR] [--keep] [--no-cold]
//
// N files (default 200,000; bench/support/corpus) are generated and built in full; then 1 %
// of them get other tags, 0.5 % are deleted and 0.5 % added. Each round (R rounds, default
// 5, interleaved) times, on the build's default workers with the hidden progress window:
//  - a full build of the changed tree (the anchor);
//  - the update of the changed tree from the index of the first build;
//  - the update of the unchanged tree from an index of the changed one, which writes
//    nothing (checked: its database and index are the same files afterwards).
// Each figure is the median of the rounds with the fastest and the slowest. The walk alone
// and a stat of every file on the workers are timed as well, for the shares of the update.
// Cold-cache rounds drop the page cache before each build (root only). Peak memory of a
// full build and of the update, in child processes. Then the same changes over M files
// (default 20,000; 0 skips it) behind ../shared/tools/slowfs.py, a FUSE share with 0.2 ms
// per metadata request, 2 ms per open and 1 ms per read (root, /dev/fuse, python3-fusepy),
// with how fast the share answers a stat of every file on 64 threads (the floor of a walk).
// The machine may be shared with other builds: the figures are noisy.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "db/build.h"
#include "db/dbindex.h"
#include "db/filestat.h"
#include "db/folderwalk.h"
#include "db/recordpipeline.h"
#include "support/buildrun.h"
#include "support/corpus.h"
#include "support/peakmemory.h"

namespace {

using namespace norvik;
using bench::Spread;

struct Run {
  double Seconds = 0;
  BuildTally Tally;
};

Run TimedBuild(const QString& root, const QString& db, bool full) {
  bench::HiddenWindow view;
  bench::SilentPrompt prompt;
  BuildSettings s = bench::BenchBuildSettings(root, db, view, prompt);
  s.Full = full;
  Run run;
  s.Tally = &run.Tally;
  QElapsedTimer clock;
  clock.start();
  const BuildOutcome outcome = BuildDatabase(s);
  run.Seconds = clock.nsecsElapsed() / 1e9;
  if (outcome != BuildOutcome::Completed) std::fprintf(stderr, "build did not complete\n");
  return run;
}

// The database and its index of one state, linked (not copied: their times must stay) to
// where the next update finds them.
bool PutState(const QString& from, const QString& to) {
  for (const QString& f : {from, IndexPathFor(from)}) {
    const QString t = f == from ? to : IndexPathFor(to);
    QFile::remove(t);
    std::error_code error;
    std::filesystem::create_hard_link(QFile::encodeName(f).toStdString(),
                                      QFile::encodeName(t).toStdString(), error);
    if (error) {
      std::fprintf(stderr, "cannot link %s: %s\n", qPrintable(f), error.message().c_str());
      return false;
    }
  }
  return true;
}

std::vector<FileEntry> Walk(const QString& root) {
  auto lister = MakePlatformLister();
  NullProgressView view;
  WalkContext context{*lister, view, [] { QCoreApplication::processEvents(); }, nullptr};
  context.ReadModified = false;
  context.ListingThreads = RecordPipeline::DefaultWorkers();
  context.MakeLister = MakePlatformLister;
  std::vector<FileEntry> files;
  GetFileList(root, files, {TrackExtension()}, SubFolderState::Ticked, context);
  return files;
}

// A stat of every file on the build's workers, in runs of files as the update asks them of
// a tree whose folders are unchanged (on a file system without entry types the listing's
// stat is taken then, with one call for its folder).
double StatPass(const std::vector<FileEntry>& files) {
  constexpr std::size_t kRun = 256;
  std::atomic<std::size_t> next{0};
  QElapsedTimer clock;
  clock.start();
  std::vector<std::thread> threads;
  for (int t = 0; t < RecordPipeline::DefaultWorkers(); ++t) {
    threads.emplace_back([&] {
      StatFolder folder;
      FileStat st;
      const FolderUnchanged unchanged = [](const FileStat&) { return true; };
      for (std::size_t begin; (begin = next.fetch_add(kRun)) < files.size();) {
        for (std::size_t i = begin; i < std::min(files.size(), begin + kRun); ++i)
          ReadCurrentFileStat(files[i].Path, files[i].Stat, unchanged, folder, st);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  return clock.nsecsElapsed() / 1e9;
}

// A stat of every file by its path on many threads, once the kernel's cached attributes
// have expired: how fast the file system answers at all, the floor of any walk that asks
// it once for each file.
double AnswerFloor(const std::vector<FileEntry>& files, int threads) {
  QThread::msleep(1500);  // past the attribute cache (FUSE keeps them for a second)
  std::atomic<std::size_t> next{0};
  QElapsedTimer clock;
  clock.start();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      FileStat st;
      for (std::size_t i; (i = next.fetch_add(1)) < files.size();) ReadPathStat(files[i].Path, st);
    });
  }
  for (std::thread& t : pool) t.join();
  return clock.nsecsElapsed() / 1e9;
}

struct ChangeSet {
  qint64 Rewritten = 0;
  qint64 Deleted = 0;
  qint64 Added = 0;
};

// 1 % of the files get other tags (another corpus file's bytes), 0.5 % are deleted, and as
// many are added beside the others.
ChangeSet Change(const QString& root) {
  std::vector<FileEntry> files = Walk(root);
  std::sort(files.begin(), files.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.Path < b.Path; });
  ChangeSet c;
  const int base = 10000000;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const QString& path = files[i].Path;
    if (i % 100 == 7) {
      QFile f(path);
      if (f.open(QIODevice::WriteOnly) && f.write(bench::CorpusFileBytes(base + int(i))) > 0) ++c.Rewritten;
    } else if (i % 200 == 13) {
      if (QFile::remove(path)) ++c.Deleted;
    } else if (i % 200 == 113) {
      QFile f(QFileInfo(path).path() + QStringLiteral("/added %1.mp3").arg(i));
      if (f.open(QIODevice::WriteOnly) && f.write(bench::CorpusFileBytes(base + int(i))) > 0) ++c.Added;
    }
  }
  return c;
}

void Print(const char* what, const Spread& s, const char* extra = "") {
  std::printf("%-38s %8.3f s (min %.3f, max %.3f)%s\n", what, s.Median, s.Min, s.Max, extra);
}

void Goal(const char* what, const Spread& s, const Spread& anchor, double goalPercent) {
  const double percent = 100.0 * s.Median / std::max(1e-9, anchor.Median);
  std::printf("%-38s %8.1f %%   of the full build's %.3f s (goal <= %.0f %%) %s\n", what, percent,
              anchor.Median, goalPercent, percent <= goalPercent ? "met" : "NOT MET");
}

struct Rounds {
  std::vector<double> Full, Changed, Unchanged;
  BuildTally ChangedTally, UnchangedTally;  // of the last round
  QString KeptPerRound;                     // the lines each update kept, round by round
  // Every update of the unchanged tree left its database and index as they were (the same
  // files, not rewritten), and said so.
  bool UnchangedLeftAlone = true;
};

// Whether the file at path is the one at original, as it was: the same file, never
// replaced or written.
bool SameFile(const QString& path, const FileStat& original) {
  FileStat now;
  return ReadPathStat(path, now) && now.Volume == original.Volume && now.Node == original.Node &&
         now.Size == original.Size && now.Modified == original.Modified && now.Changed == original.Changed;
}

// The interleaved rounds over root: a full build, the update of the changes, the update
// of nothing; drop empties the page cache before each.
Rounds Interleaved(const QString& root, const QString& before, const QString& after,
                   const QString& work, int runs, const std::function<void()>& drop) {
  Rounds r;
  const QString full = work + QStringLiteral("/full.txt");
  const QString changed = work + QStringLiteral("/changed.txt");
  const QString same = work + QStringLiteral("/same.txt");
  for (int i = 0; i < runs; ++i) {
    if (drop) drop();
    r.Full.push_back(TimedBuild(root, full, true).Seconds);
    if (!PutState(before, changed) || !PutState(after, same)) break;
    if (drop) drop();
    Run c = TimedBuild(root, changed, false);
    r.Changed.push_back(c.Seconds);
    r.ChangedTally = c.Tally;
    if (drop) drop();
    FileStat database, index;
    ReadPathStat(same, database);
    ReadPathStat(IndexPathFor(same), index);
    Run u = TimedBuild(root, same, false);
    r.Unchanged.push_back(u.Seconds);
    r.UnchangedTally = u.Tally;
    r.UnchangedLeftAlone = r.UnchangedLeftAlone && u.Tally.Unchanged && SameFile(same, database) &&
                           SameFile(IndexPathFor(same), index);
    r.KeptPerRound += QStringLiteral(" %1/%2").arg(c.Tally.Kept).arg(u.Tally.Kept);
  }
  return r;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Report(const char* heading, const Rounds& r, const QString& work, double updateGoal,
            double unchangedGoal) {
  std::printf("-- %s (%zu interleaved rounds)\n", heading, r.Full.size());
  const Spread full = bench::SpreadOf(r.Full);
  const Spread changed = bench::SpreadOf(r.Changed);
  const Spread same = bench::SpreadOf(r.Unchanged);
  char note[160];
  Print("full build (anchor):", full);
  std::snprintf(note, sizeof note, "  %lld read, %lld kept%s",
                static_cast<long long>(r.ChangedTally.Read), static_cast<long long>(r.ChangedTally.Kept),
                r.ChangedTally.Updated ? "" : " (INDEX NOT USED)");
  Print("update after the changes:", changed, note);
  std::snprintf(note, sizeof note, "  %lld read, %lld kept%s",
                static_cast<long long>(r.UnchangedTally.Read), static_cast<long long>(r.UnchangedTally.Kept),
                r.UnchangedTally.Updated ? "" : " (INDEX NOT USED)");
  Print("update of the unchanged tree:", same, note);
  std::printf("%-38s %s (after the changes / unchanged)\n", "lines kept in each round:",
              qPrintable(r.KeptPerRound));
  std::printf("%-38s %s\n", "unchanged update wrote nothing:",
              r.UnchangedLeftAlone ? "yes, database and index left as they were" : "NO");
  if (updateGoal > 0) Goal("update / full build:", changed, full, updateGoal);
  if (unchangedGoal > 0) Goal("unchanged update / full build:", same, full, unchangedGoal);
  const bool equal = ReadAll(work + QStringLiteral("/changed.txt")) == ReadAll(work + QStringLiteral("/full.txt"));
  std::printf("%-38s %s\n", "update's database = full build's:", equal ? "yes, byte for byte" : "NO");
}

// The shares of the update's time: the walk, the stat of every file, and the rest (the
// reading of the changed files, the copies, the writing).
// floorThreads > 0: also how fast the file system answers a stat of every file on that many
// threads (AnswerFloor).
void Shares(const QString& root, int runs, const Spread& update, const Spread& anchor, double goal,
            int floorThreads = 0, const Spread* unchanged = nullptr) {
  std::vector<double> walks, stats;
  std::vector<FileEntry> files;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer clock;
    clock.start();
    files = Walk(root);
    walks.push_back(clock.nsecsElapsed() / 1e9);
    stats.push_back(StatPass(files));
  }
  const Spread walk = bench::SpreadOf(walks);
  const Spread stat = bench::SpreadOf(stats);
  const double rest = std::max(0.0, update.Median - walk.Median - stat.Median);
  const double u = std::max(1e-9, update.Median);
  Print("walk alone:", walk);
  Print("stat of every file, on the workers:", stat);
  std::printf("%-38s walk %.0f %%, stat %.0f %%, reading and writing %.0f %% (%.3f s)\n",
              "shares of the update:", 100 * walk.Median / u, 100 * stat.Median / u, 100 * rest / u, rest);
  if (unchanged != nullptr) {
    // It writes nothing: what is left beside the walk and the stats is the index's load,
    // the decision's look-ups and the end of the build.
    const double v = std::max(1e-9, unchanged->Median);
    const double left = std::max(0.0, unchanged->Median - walk.Median - stat.Median);
    std::printf("%-38s walk %.0f %%, stat %.0f %%, the rest %.0f %% (%.3f s)\n",
                "shares of the unchanged update:", 100 * walk.Median / v, 100 * stat.Median / v,
                100 * left / v, left);
  }
  const double walkPercent = 100.0 * walk.Median / std::max(1e-9, anchor.Median);
  const double floorPercent = 100.0 * (walk.Median + stat.Median) / std::max(1e-9, anchor.Median);
  std::printf("%-38s %8.1f %%   of the full build: what any update asks (the same walk, then a "
              "stat of each file)%s\n",
              "walk and stat alone / full build:", floorPercent,
              floorPercent > goal ? ", above the goal" : "");
  if (walkPercent > goal)
    std::printf("%-38s %8.1f %%   of the full build: the walk alone exceeds the %.0f %% goal\n",
                "walk / full build:", walkPercent, goal);
  if (floorThreads > 0) {
    std::vector<double> floors;
    for (int i = 0; i < runs; ++i) floors.push_back(AnswerFloor(files, floorThreads));
    const Spread floor = bench::SpreadOf(floors);
    char what[64];
    std::snprintf(what, sizeof what, "a stat of every file on %d threads:", floorThreads);
    Print(what, floor);
    std::printf("%-38s %8.1f %%   of the full build: the file system's own answer rate, the floor "
                "of a walk that asks each file once%s\n",
                "that stat / full build:", 100.0 * floor.Median / std::max(1e-9, anchor.Median),
                100.0 * floor.Median / std::max(1e-9, anchor.Median) > goal ? " (above the goal)" : "");
  }
}

int PeakChild(const QString& root, const QString& db, bool full) {
  const Run run = TimedBuild(root, db, full);
  std::printf("%.1f %lld %lld\n", bench::PeakResidentMegabytes(), static_cast<long long>(run.Tally.Read),
              static_cast<long long>(run.Tally.Kept));
  return 0;
}

bool PeakOf(const QString& root, const QString& db, bool full, QList<QByteArray>& out) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--peak-child"), root, db, full ? QStringLiteral("full") : QStringLiteral("update")});
  if (!child.waitForFinished(600000)) return false;
  out = child.readAllStandardOutput().trimmed().split(' ');
  return out.size() == 3;
}

// A slowfs.py share of source at mountPoint, for as long as it lives.
class SlowShare {
 public:
  SlowShare(const QString& source, const QString& mountPoint) : mountPoint_(mountPoint) {
    QDir().mkpath(mountPoint);
    // Debian's Python, which has python3-fusepy (the first python3 on the path may not).
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    process_.start(python, {QStringLiteral(NORVIK_SLOWFS), source, mountPoint,
                                                QStringLiteral("0.2"), QStringLiteral("2"), QStringLiteral("1")});
    if (!process_.waitForStarted(10000)) return;
    // Mounted once the share lists the source's folders.
    const int wanted = int(QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    for (int i = 0; i < 600 && process_.state() == QProcess::Running; ++i) {
      if (int(QDir(mountPoint).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size()) == wanted && wanted > 0) {
        mounted_ = true;
        return;
      }
      QThread::msleep(50);
    }
  }
  ~SlowShare() {
    QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), mountPoint_});
    if (!process_.waitForFinished(10000)) {
      process_.kill();  // this share's own process, by its id
      process_.waitForFinished();
    }
  }
  bool Mounted() const { return mounted_; }

 private:
  QString mountPoint_;
  QProcess process_;
  bool mounted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it is measured
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.value(0) == QLatin1String("--peak-child"))
    return PeakChild(args.value(1), args.value(2), args.value(3) == QLatin1String("full"));

  int files = 200000;
  int shareFiles = 20000;
  int runs = 5;
  QString base;
  bool keep = false;
  bool cold = true;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--share-files")) shareFiles = args.value(++i).toInt();
    else if (args[i] == QLatin1String("--runs")) runs = std::max(1, args.value(++i).toInt());
    else if (args[i] == QLatin1String("--dir")) base = args.value(++i);
    else if (args[i] == QLatin1String("--keep")) keep = true;
    else if (args[i] == QLatin1String("--no-cold")) cold = false;
    else if (args[i] == QLatin1String("--peak-files")) ++i;  // bench_build's, from scripts/bench
    else if (!args[i].startsWith(QLatin1String("--"))) files = args[i].toInt();
  }
  QTemporaryDir temp(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/norvik-bench-update-XXXXXX")
                                    : base + QStringLiteral("/norvik-bench-update-XXXXXX"));
  if (!temp.isValid()) {
    std::fprintf(stderr, "bench_update: cannot make a folder (%s)\n", qPrintable(temp.errorString()));
    return 1;
  }
  temp.setAutoRemove(!keep);
  std::printf("The machine may be shared with other builds: figures are noisy.\n");

  // The changed tree, and the states its updates start from.
  const auto prepare = [&](const QString& name, int count, const QString& root, const QString& buildRoot) {
    QElapsedTimer clock;
    clock.start();
    const bench::CorpusInfo info = bench::GenerateCorpus(root, count);
    const QString states = temp.filePath(name);
    QDir().mkpath(states + QStringLiteral("/before"));
    QDir().mkpath(states + QStringLiteral("/after"));
    QDir().mkpath(states + QStringLiteral("/work"));
    QThread::msleep(50);  // past the generation's clock tick
    TimedBuild(buildRoot, states + QStringLiteral("/before/mp3db.txt"), true);
    return std::make_pair(info, states);
  };

  const QString root = temp.filePath(QStringLiteral("tree"));
  const auto [info, states] = prepare(QStringLiteral("local"), files, root, root);
  const ChangeSet changes = Change(root);
  QThread::msleep(50);  // past the changes' clock tick, as a user builds a while after editing
  TimedBuild(root, states + QStringLiteral("/after/mp3db.txt"), true);
  const QString before = states + QStringLiteral("/before/mp3db.txt");
  const QString after = states + QStringLiteral("/after/mp3db.txt");
  const QString work = states + QStringLiteral("/work");
  std::printf("corpus: %lld files, %lld folders, %.1f MB; changes: %lld rewritten, %lld deleted, %lld added; "
              "%d cores, the build on %d workers\n",
              static_cast<long long>(info.Files), static_cast<long long>(info.Folders), info.Bytes / 1e6,
              static_cast<long long>(changes.Rewritten), static_cast<long long>(changes.Deleted),
              static_cast<long long>(changes.Added), QThread::idealThreadCount(), RecordPipeline::DefaultWorkers());

  TimedBuild(root, work + QStringLiteral("/full.txt"), true);  // warms the cache
  const Rounds warm = Interleaved(root, before, after, work, runs, nullptr);
  Report("warm cache", warm, work, 25, 20);
  const Spread warmUnchanged = bench::SpreadOf(warm.Unchanged);
  Shares(root, runs, bench::SpreadOf(warm.Changed), bench::SpreadOf(warm.Full), 25, 0, &warmUnchanged);

  if (!cold) {
    std::printf("-- cold cache: not measured (--no-cold)\n");
  } else if (!bench::DropPageCache()) {
    std::printf("-- cold cache: not measured (dropping the page cache needs root on Linux)\n");
  } else {
    const Rounds coldRounds = Interleaved(root, before, after, work, runs, [] { bench::DropPageCache(); });
    Report("cold cache, page cache dropped before each build", coldRounds, work, 30, 0);
  }

  {
    QList<QByteArray> full, update;
    const QString peakWork = work + QStringLiteral("/peak.txt");
    QFile::remove(peakWork);
    if (!PeakOf(root, work + QStringLiteral("/peakfull.txt"), true, full) || !PutState(before, peakWork) ||
        !PeakOf(root, peakWork, false, update)) {
      std::printf("peak: a child did not finish\n");
    } else {
      const double indexMb = QFileInfo(IndexPathFor(before)).size() / 1048576.0;
      const double goal = full[0].toDouble() + indexMb;
      std::printf("%-38s %8.1f MB (%s read)\n", "peak memory, full build (anchor):", full[0].toDouble(),
                  full[1].constData());
      std::printf("%-38s %8.1f MB (%s read, %s kept; goal <= %.1f MB: the full build's + the "
                  "index's %.1f MB) %s\n",
                  "peak memory, update:", update[0].toDouble(), update[1].constData(), update[2].constData(),
                  goal, indexMb, update[0].toDouble() <= goal ? "met" : "NOT MET");
    }
  }

  if (shareFiles <= 0) return 0;
  const bool fuse = QFileInfo::exists(QStringLiteral("/dev/fuse")) &&
                    !QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty() &&
                    QFileInfo::exists(QStringLiteral(NORVIK_SLOWFS));
  if (!fuse) {
    std::printf("-- simulated share: not measured (needs /dev/fuse, fuse3, python3-fusepy and %s)\n",
                NORVIK_SLOWFS);
    return 0;
  }
  const QString source = temp.filePath(QStringLiteral("share-source"));
  const QString mount = temp.filePath(QStringLiteral("share"));
  bench::GenerateCorpus(source, shareFiles);
  // A share may keep coarse times: its files are taken as unchanged only when their times
  // are 2 s older than the index, as they are when a user builds a while after copying.
  QThread::msleep(3000);
  std::vector<double> slowWalk;
  {
    SlowShare share(source, mount);
    if (!share.Mounted()) {
      std::printf("-- simulated share: not measured (slowfs.py did not mount)\n");
      return 0;
    }
    const QString shareStates = temp.filePath(QStringLiteral("shared"));
    for (const char* d : {"/before", "/after", "/work"}) QDir().mkpath(shareStates + QString::fromLatin1(d));
    TimedBuild(mount, shareStates + QStringLiteral("/before/mp3db.txt"), true);
    const ChangeSet shareChanges = Change(source);
    QThread::msleep(3000);  // past the share's attribute cache and the 2 s of coarse times
    TimedBuild(mount, shareStates + QStringLiteral("/after/mp3db.txt"), true);
    std::printf("share: %d files; changes: %lld rewritten, %lld deleted, %lld added\n", shareFiles,
                static_cast<long long>(shareChanges.Rewritten), static_cast<long long>(shareChanges.Deleted),
                static_cast<long long>(shareChanges.Added));
    const Rounds slow = Interleaved(mount, shareStates + QStringLiteral("/before/mp3db.txt"),
                                    shareStates + QStringLiteral("/after/mp3db.txt"),
                                    shareStates + QStringLiteral("/work"), runs, nullptr);
    Report("simulated share (slowfs.py: 0.2 ms metadata, 2 ms open, 1 ms read)", slow,
           shareStates + QStringLiteral("/work"), 10, 0);
    Shares(mount, runs, bench::SpreadOf(slow.Changed), bench::SpreadOf(slow.Full), 10, 64);
  }
  return 0;
}
